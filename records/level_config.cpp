/*
 * Builds a level table entry by copying a Desc, with the defaults taken from an empty one so that
 * they are written in one place. The sprite is shared rather than cloned, as are the deadly-part
 * lists inside the copied ring groups.
 */
#include "records/level_config.h"

namespace brimtol {

LevelConfig::LevelConfig() : LevelConfig(Desc{}) {}

LevelConfig::LevelConfig(const Desc& desc)
    : minLevel(desc.minLevel),
      maxLevel(desc.maxLevel),
      backgroundSprite(desc.backgroundSprite),
      playerColor(desc.playerColor),
      deadlyPartColor(desc.deadlyPartColor),
      backgroundTopColor(desc.backgroundTopColor),
      minCenterPillarRotatingSpeed(desc.minCenterPillarRotatingSpeed),
      maxCenterPillarRotatingSpeed(desc.maxCenterPillarRotatingSpeed),
      minCenterPillarRotatingTime(desc.minCenterPillarRotatingTime),
      maxCenterPillarRotatingTime(desc.maxCenterPillarRotatingTime),
      listStackConfig(desc.listStackConfig) {}

}  // namespace brimtol
