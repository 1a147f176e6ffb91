#pragma once

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>

#include "engine/core/color.h"

// How a colour looks to people with one of the three dichromacies, so a test can check that what
// the game tells by colour can be told without it: the simulation matrices of Machado, Oliveira
// and Fernandes (2009) at full severity, applied in linear light.

namespace brimtol::test {

enum class ColourVision { Typical, Protanopia, Deuteranopia, Tritanopia };

inline constexpr ColourVision kColourVisions[] = {ColourVision::Typical, ColourVision::Protanopia,
                                                  ColourVision::Deuteranopia,
                                                  ColourVision::Tritanopia};

inline const char* NameOf(ColourVision vision) {
    switch (vision) {
        case ColourVision::Typical:
            return "typical";
        case ColourVision::Protanopia:
            return "protanopia";
        case ColourVision::Deuteranopia:
            return "deuteranopia";
        case ColourVision::Tritanopia:
            return "tritanopia";
    }
    return "";
}

inline float ToLinear(float channel) {
    return channel <= 0.04045f ? channel / 12.92f : std::pow((channel + 0.055f) / 1.055f, 2.4f);
}

inline float ToSrgb(float channel) {
    const float c = std::clamp(channel, 0.0f, 1.0f);
    return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

// `colour` as seen with `vision`; alpha is kept.
inline engine::Color SeenWith(ColourVision vision, engine::Color colour) {
    // Rows give the simulated red, green and blue from the linear red, green and blue.
    static const glm::mat3 kProtanopia =
        glm::transpose(glm::mat3(0.152286f, 1.052583f, -0.204868f, 0.114503f, 0.786281f, 0.099216f,
                                 -0.003882f, -0.048116f, 1.051998f));
    static const glm::mat3 kDeuteranopia =
        glm::transpose(glm::mat3(0.367322f, 0.860646f, -0.227968f, 0.280085f, 0.672501f, 0.047413f,
                                 -0.011820f, 0.042940f, 0.968881f));
    static const glm::mat3 kTritanopia =
        glm::transpose(glm::mat3(1.255528f, -0.076749f, -0.178779f, -0.078411f, 0.930809f,
                                 0.147602f, 0.004733f, 0.691367f, 0.303900f));
    const glm::mat3* matrix = vision == ColourVision::Protanopia     ? &kProtanopia
                              : vision == ColourVision::Deuteranopia ? &kDeuteranopia
                              : vision == ColourVision::Tritanopia   ? &kTritanopia
                                                                     : nullptr;
    if (matrix == nullptr) {
        return colour;
    }
    const glm::vec3 seen =
        *matrix * glm::vec3(ToLinear(colour.r), ToLinear(colour.g), ToLinear(colour.b));
    return {ToSrgb(seen.r), ToSrgb(seen.g), ToSrgb(seen.b), colour.a};
}

}  // namespace brimtol::test
