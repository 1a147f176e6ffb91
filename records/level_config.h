#pragma once

#include <memory>
#include <vector>

#include "engine/core/color.h"
#include "engine/render/sprite.h"
#include "records/stack_config.h"

namespace brimtol {

// One entry of the level table: the design of the levels minLevel <= level < maxLevel.
// Read-only once built.
class LevelConfig {
  public:
    // What a data loader fills in; an empty Desc{} gives the defaults of a new entry.
    // Every member has an initialiser, so a designated Desc may omit any of them.
    struct Desc {
        int minLevel = 0;
        int maxLevel = 10;
        std::shared_ptr<const engine::Sprite> backgroundSprite = nullptr;
        engine::Color playerColor = engine::Color::White();
        engine::Color deadlyPartColor = engine::Color::White();
        engine::Color backgroundTopColor = engine::Color::White();
        float minCenterPillarRotatingSpeed = 30.0f;
        float maxCenterPillarRotatingSpeed = 100.0f;
        float minCenterPillarRotatingTime = 30.0f;
        float maxCenterPillarRotatingTime = 60.0f;
        std::vector<StackConfig> listStackConfig = {};
    };

    // The defaults of a new entry: levels 0 to 9, white, no background and no ring group.
    LevelConfig();
    // Copies every value of `desc`.
    explicit LevelConfig(const Desc& desc);

    // Lowest level number served (inclusive).
    int MinLevel() const { return minLevel; }
    // Level number from which the entry no longer serves (exclusive).
    int MaxLevel() const { return maxLevel; }
    // Background picture of the game scene; null when none was given.
    std::shared_ptr<const engine::Sprite> BackgroundSprite() const { return backgroundSprite; }
    // Colour of the ball.
    engine::Color PlayerColor() const { return playerColor; }
    // Colour of the material shared by all deadly parts.
    engine::Color DeadlyPartColor() const { return deadlyPartColor; }
    // Turning-speed bounds of the pillar, in degrees per second.
    float MinCenterPillarRotatingSpeed() const { return minCenterPillarRotatingSpeed; }
    float MaxCenterPillarRotatingSpeed() const { return maxCenterPillarRotatingSpeed; }
    // Bounds, in seconds, of how long the pillar keeps one direction.
    float MinCenterPillarRotatingTime() const { return minCenterPillarRotatingTime; }
    float MaxCenterPillarRotatingTime() const { return maxCenterPillarRotatingTime; }
    // The ring groups of these levels, top group first.
    const std::vector<StackConfig>& ListStackConfig() const { return listStackConfig; }

  private:
    int minLevel;
    int maxLevel;
    std::shared_ptr<const engine::Sprite> backgroundSprite;
    engine::Color playerColor;
    engine::Color deadlyPartColor;
    // Kept from the level data although nothing reads it.
    [[maybe_unused]] engine::Color backgroundTopColor;
    float minCenterPillarRotatingSpeed;
    float maxCenterPillarRotatingSpeed;
    float minCenterPillarRotatingTime;
    float maxCenterPillarRotatingTime;
    std::vector<StackConfig> listStackConfig;
};

}  // namespace brimtol
