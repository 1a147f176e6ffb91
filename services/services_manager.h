#pragma once

#include "engine/core/component.h"

namespace brimtol {

class SoundManager;
class ShareManager;
class LeaderboardManager;

// The registry through which every scene reaches the game's services. The first registry lives
// for the whole run; a later one destroys its own object (and the services on it) at creation.
// Put it on a root object, with its services on that object or below it. The three references
// are wired by the scene setup and checked when it is built, so callers use them as they are.
class ServicesManager : public engine::Component {
  public:
    brimtol::SoundManager* soundManager = nullptr;
    brimtol::ShareManager* shareManager = nullptr;
    brimtol::LeaderboardManager* leaderboardManager = nullptr;

    // The live registry, or nullptr before the first one wakes (or after it was destroyed).
    static ServicesManager* Instance();

    brimtol::SoundManager* SoundManager() const { return soundManager; }
    brimtol::ShareManager* ShareManager() const { return shareManager; }
    brimtol::LeaderboardManager* LeaderboardManager() const { return leaderboardManager; }

    void Awake() override;
    void CheckWiring(engine::Wiring& wiring) const override;
};

}  // namespace brimtol
