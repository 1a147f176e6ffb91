/*
 * Picks one background sprite by the saved level, which counts as 1 when none is stored; the first
 * matching entry wins.
 */
#include "content/scenes/level_backdrop.h"

#include "engine/core/game_object.h"
#include "engine/platform/preferences.h"
#include "engine/render/sprite_renderer.h"
#include "records/preference_key.h"

namespace brimtol {

void BuildLevelBackdrop(const GameSetup& setup) {
    const int level = engine::Preferences::Current().GetInt(PreferenceKey::SAVED_LEVEL_PPK, 1);
    auto* backdrop =
        engine::GameObject::Create("Background")->AddComponent<engine::SpriteRenderer>();
    backdrop->drawAsBackground = true;
    for (const LevelConfig& config : setup.levels) {
        // The upper bound is exclusive: with entries 1 to 10 and 10 to 20, level 10 takes the
        // second.
        if (config.MinLevel() <= level && level < config.MaxLevel()) {
            backdrop->SetSprite(config.BackgroundSprite());
            return;
        }
    }
    // A level outside every range gets the last entry; an empty list sets no sprite.
    if (!setup.levels.empty()) {
        backdrop->SetSprite(setup.levels.back().BackgroundSprite());
    }
}

}  // namespace brimtol
