/*
 * Paints a round splash in two stages: the random choices are drawn once from a Scatter, then a
 * function handed to BuildWhiteSprite works out the alpha of each point from them. The order of
 * the Next calls is part of the picture, so moving or adding one changes the shape.
 */
#include "content/art/splash_sprite.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/gtc/constants.hpp>

#include "engine/render/sprite_builder.h"

namespace brimtol {

std::shared_ptr<engine::Sprite> BuildSplashSprite(int size) {
    // The rim wobbles with a few harmonics; droplets lie scattered just outside it.
    struct Harmonic {
        float frequency;
        float amplitude;
        float phase;
    };
    struct Droplet {
        glm::vec2 centre;
        float radius;
    };
    engine::Scatter scatter;
    std::vector<Harmonic> harmonics;
    // Whole frequencies let the rim meet itself where atan2 jumps from pi to -pi.
    for (const float frequency : {3.0f, 5.0f, 8.0f, 13.0f, 21.0f}) {
        // Higher frequencies get smaller waves: a draw of 0.5 gives 0.054 at frequency 3 but about
        // 0.012 at 21.
        harmonics.push_back({frequency, 0.3f * (0.4f + scatter.Next()) / (frequency + 2.0f),
                             scatter.Next() * glm::two_pi<float>()});
    }
    std::vector<Droplet> droplets;
    for (int i = 0; i < 9; ++i) {
        const float angle = scatter.Next() * glm::two_pi<float>();
        const float distance = 0.68f + 0.22f * scatter.Next();
        droplets.push_back({glm::vec2(std::cos(angle), std::sin(angle)) * distance,
                            0.03f + 0.05f * scatter.Next()});
    }
    return engine::BuildWhiteSprite("Splash", size, [&](glm::vec2 p, float pixel) {
        const float angle = std::atan2(p.y, p.x);
        float rim = 0.55f;
        for (const Harmonic& h : harmonics) {
            rim += h.amplitude * std::sin(h.frequency * angle + h.phase);
        }
        const float soft = std::max(pixel, 0.02f);
        float alpha = 1.0f - engine::SmoothStep(rim - soft, rim + soft, glm::length(p));
        for (const Droplet& d : droplets) {
            const float r = glm::length(p - d.centre);
            // The maximum, not the sum, keeps overlapping shapes from exceeding full alpha.
            alpha = std::max(alpha, 1.0f - engine::SmoothStep(d.radius - soft, d.radius + soft, r));
        }
        return alpha;
    });
}

}  // namespace brimtol
