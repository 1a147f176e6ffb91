#pragma once

#include <cstddef>

namespace engine {

// How sharp a page may draw: it starts at the device's pixel ratio (3 on many phones) and is
// lowered a step when the game frames keep coming late, since a phone that cannot fill a 3x
// screen at the target rate plays better at 2x or 1.5x; it never rises again, so the picture
// does not pump. Decided from each game frame's dt, which a slow draw lengthens whether the
// processor or the GPU is slow.
class PixelRatioCap {
  public:
    // Frames judged at a time; if more than half of them are late, the ratio steps down.
    static constexpr std::size_t kWindow = 60;
    // A frame later than this share of the target period is late.
    static constexpr double kLateShare = 1.25;
    // Each step down multiplies the ratio by this, down to 1.
    static constexpr float kStep = 0.75f;

    explicit PixelRatioCap(float deviceRatio);

    // After each game frame: its dt and the target frame period, in seconds.
    void AfterFrame(double dt, double period);
    float Cap() const { return cap_; }

  private:
    float cap_;
    std::size_t frames_ = 0;
    std::size_t late_ = 0;
};

}  // namespace engine
