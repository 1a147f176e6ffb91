#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

// The trigonometry the game's state is computed with, in our own code, so every build computes
// the same bits: the C libraries of the desktop (glibc) and of the browser (musl) round some
// results of sin, cos, atan2 and asin differently in the last place, and the game would slowly
// drift apart between them. Only IEEE additions, multiplications, divisions and square roots are
// used, which every platform rounds alike (with -ffp-contract=off). Results are within a few
// units in the last place of double precision for |x| below 1e6; the float forms round the
// double result once.
namespace portable {

double Sin(double x);
double Cos(double x);
// Of y / x, in (-pi, pi], with the C library's signs for zeros and infinities.
double Atan2(double y, double x);
// NaN outside [-1, 1].
double Asin(double x);

inline float Sin(float x) {
    return static_cast<float>(Sin(static_cast<double>(x)));
}
inline float Cos(float x) {
    return static_cast<float>(Cos(static_cast<double>(x)));
}
inline float Atan2(float y, float x) {
    return static_cast<float>(Atan2(static_cast<double>(y), static_cast<double>(x)));
}
inline float Asin(float x) {
    return static_cast<float>(Asin(static_cast<double>(x)));
}

// glm::angleAxis with the functions above: the turn of `radians` about the unit `axis`.
inline glm::quat AngleAxis(float radians, glm::vec3 axis) {
    const float half = radians * 0.5f;
    return glm::quat(Cos(half), axis * Sin(half));
}

}  // namespace portable

}  // namespace engine
