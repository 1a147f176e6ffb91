/*
 * Reads and sets timing values on the current Runtime; a context must exist for each call except
 * FixedDeltaTime(), which reads a compile-time constant.
 */
#include "engine/core/time.h"

#include "engine/core/runtime.h"

namespace engine {

float Time::DeltaTime() {
    return Runtime::Current().DeltaTime();
}
float Time::FixedDeltaTime() {
    return static_cast<float>(Runtime::kFixedDeltaTime);
}
double Time::GameTime() {
    return Runtime::Current().GameTime();
}
std::int64_t Time::FrameCount() {
    return Runtime::Current().FrameCount();
}
int Time::TargetFrameRate() {
    return Runtime::Current().TargetFrameRate();
}
// The value goes to the runtime without a range check.
void Time::SetTargetFrameRate(int framesPerSecond) {
    Runtime::Current().SetTargetFrameRate(framesPerSecond);
}

}  // namespace engine
