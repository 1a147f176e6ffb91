#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

namespace brimtol {

// Scripted taps for headless runs: each presses the pointer at a point of the game's canvas
// before frame F and releases it there before frame F + 1.
class TapScript {
  public:
    struct Tap {
        glm::vec2 point{0.0f};
        std::int64_t frame = 1;
    };

    // Reads "X,Y@F": canvas units (origin at the centre, y up) and a frame number from 1.
    // A malformed value gives nullopt and a message naming it in `error`.
    static std::optional<Tap> Parse(std::string_view text, std::string& error);
    // Window pixels (origin top left) of a canvas point on the main canvas; without a canvas,
    // the pointer's last position.
    static glm::vec2 CanvasToWindow(glm::vec2 canvasPoint);

    void Add(Tap tap) { taps_.push_back(tap); }
    const std::vector<Tap>& Taps() const { return taps_; }
    // Whether a press or release is due before `frame` runs.
    bool Due(std::int64_t frame) const;
    // Queues on engine::Input the presses and releases due before `frame` runs.
    void BeforeFrame(std::int64_t frame) const;

  private:
    std::vector<Tap> taps_;
};

}  // namespace brimtol
