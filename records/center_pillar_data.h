#pragma once

namespace brimtol {

// The pillar's turning ranges for the current attempt. Plain data: every value has a getter
// and a setter and nothing is validated.
class CenterPillarData {
  public:
    // Bounds of a turning speed, in degrees per second.
    float MinRotatingSpeed() const { return minRotatingSpeed; }
    void SetMinRotatingSpeed(float minRotatingSpeed);
    float MaxRotatingSpeed() const { return maxRotatingSpeed; }
    void SetMaxRotatingSpeed(float maxRotatingSpeed);

    // Bounds, in seconds, of how long one direction and speed are kept.
    float MinRotatingTime() const { return minRotatingTime; }
    void SetMinRotatingTime(float minRotatingTime);
    float MaxRotatingTime() const { return maxRotatingTime; }
    void SetMaxRotatingTime(float maxRotatingTime);

  private:
    float minRotatingSpeed = 0.0f;
    float maxRotatingSpeed = 0.0f;
    float minRotatingTime = 0.0f;
    float maxRotatingTime = 0.0f;
};

}  // namespace brimtol
