#include "app/web/browser_game.h"

#include <emscripten/emscripten.h>

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "content/scenes/note_card_layout.h"
#include "content/scenes/pause_card_layout.h"
#include "content/sounds/sound_bank.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/input/hold_control.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "gameplay/ingame_manager.h"
#include "gameplay/replay_playback.h"
#include "screens/watch_view_controller.h"
#include "tools/view_name.h"

extern "C" {
// brimtol_page_library.js: the text after "#replay=" in the page's address, which the caller
// frees, or 0 when the address has no such fragment.
char* brimtol_page_shared_run();
// brimtol_page_library.js: takes the fragment off the page's address.
void brimtol_page_forget_shared_run();
}

namespace brimtol {

namespace {

// Ten minutes of frames at 60 per second; later frames still count in the means.
constexpr std::size_t kStatsFrames = 36000;

CommandLine PageOptions() {
    CommandLine options;
    options.headless = false;
    return options;
}

// Where a graphic's middle is on the page's canvas, in CSS pixels from its top left.
nlohmann::ordered_json Place(const engine::Graphic& graphic) {
    const engine::RectTransform* rect = graphic.rectTransform();
    const engine::Canvas* canvas = rect != nullptr ? rect->GetCanvas() : nullptr;
    if (canvas == nullptr) {
        return nullptr;
    }
    const glm::vec2 point = canvas->CanvasToScreen(rect->CanvasRect().Center());
    return {point.x, point.y};
}

// The texts on screen and the buttons (and fields) that take a tap, with where they are.
void AddShownUi(nlohmann::ordered_json& state) {
    nlohmann::ordered_json texts = nlohmann::ordered_json::array();
    nlohmann::ordered_json buttons = nlohmann::ordered_json::array();
    for (const engine::Graphic* graphic : engine::Graphic::ActiveGraphics()) {
        const engine::GameObject& object = graphic->gameObject();
        if (!object.activeInHierarchy()) {
            continue;
        }
        if (const auto* text = dynamic_cast<const engine::Text*>(graphic)) {
            texts.push_back({{"text", text->text()}, {"at", Place(*graphic)}});
        }
        // Named with their parent, since an icon button's face is its child.
        const auto* selectable = object.GetComponent<engine::Selectable>();
        if (selectable != nullptr && selectable->IsInteractable()) {
            const engine::Transform* parent = object.transform().Parent();
            const std::string name = parent != nullptr
                                         ? parent->gameObject().name() + "/" + object.name()
                                         : object.name();
            buttons.push_back({{"name", name}, {"at", Place(*graphic)}});
        }
    }
    state["texts"] = std::move(texts);
    state["buttons"] = std::move(buttons);
}

bool Watching() {
    const ReplayPlayback* playback = ReplayPlayback::Instance();
    return playback != nullptr && playback->Watching();
}

bool LevelInPlay() {
    const IngameManager* manager = IngameManager::Instance();
    return manager != nullptr && manager->IngameState() == IngameState::Ingame_Playing;
}

}  // namespace

BrowserGame::BrowserGame(engine::WebCanvas& canvas)
    : options_(PageOptions()),
      session_(options_, platform_),
      canvas_(canvas),
      input_("#canvas", session_.input()),
      audio_(engine::OpenAudioOutput()),
      loop_(canvas, input_, session_.context(), *audio_, options_.dt),
      work_(kStatsFrames),
      intervals_(kStatsFrames) {
    session_.SetWindowed(true);
    // While paused no frame runs, so no sound is mixed either: it stops and, on resuming,
    // plays on from where it was.
    pause_.onPause = [this] { pauseCard_ = BuildPauseCard(); };
    // A toggled drive does not go on by itself after a pause, as a held one does not.
    pause_.onResume = [this] {
        engine::GameObject::Destroy(pauseCard_);
        pauseCard_ = nullptr;
        engine::HoldControl::Release();
    };
    input_.onPauseKey = [this] { pause_.OnPauseKey(); };
    loop_.pause = &pause_;
    loop_.afterFrame = [this] { AfterFrame(); };
}

BrowserGame::~BrowserGame() = default;

void BrowserGame::Start() {
    QueueSharedRun();
    session_.Begin();
    loop_.Start();
}

// The boot scene goes on to the game scene when a run waits there.
void BrowserGame::QueueSharedRun() {
    char* text = brimtol_page_shared_run();
    if (text == nullptr) {
        return;
    }
    sharedLink_ = true;
    std::string error;
    std::shared_ptr<const Replay> replay = ReplayPlayback::ReadWatchable(text, error);
    std::free(text);
    if (replay == nullptr) {
        engine::Log::Warning("the page's link holds no run to watch: " + error);
        sharedLinkNote_ = kNoRunInLink;
        return;
    }
    const int level = replay->level;
    ReplayPlayback::Queue(std::move(replay), ReplayPlayback::Mode::Watch,
                          WatchViewController::Caption("Shared run", level));
}

void BrowserGame::LeaveSharedLink() {
    brimtol_page_forget_shared_run();
    if (!sharedLinkNote_.empty()) {
        BuildNoteCard(sharedLinkNote_);
    }
    sharedLink_ = false;
    sharedLinkNote_.clear();
}

void BrowserGame::AfterFrame() {
    const engine::Runtime& runtime = session_.runtime();
    const double gameTime = runtime.GameTime() - runtime.DeltaTime();
    session_.AfterFrame();
    if (sharedLink_ && session_.runtime().ActiveSceneName() == "Home") {
        LeaveSharedLink();
    }
    work_.Add(gameTime, loop_.clock().LastWorkSeconds(), loop_.surface().DrawCalls(), 0, 0);
    intervals_.Add(gameTime, loop_.clock().LastStep(), 0, 0, 0);
    if (firstFrameMs_ == 0.0) {
        firstFrameMs_ = emscripten_get_now();
    }
    wakeLock_.KeepScreenOn(LevelInPlay() && !pause_.IsPaused());
    // The page has no threads: the sounds are made after the first frame, one clip a frame, so
    // no frame waits for all of them. Until a clip is made it plays as silence.
    if (!audio_->IsSilent()) {
        SoundBank::Shared().SynthesizeNextClip();
    }
}

std::string BrowserGame::StateJson() const {
    nlohmann::ordered_json state = session_.Summary();
    const IngameManager* manager = IngameManager::Instance();
    state["scene"] = session_.runtime().ActiveSceneName();
    state["view"] = ViewName();
    state["gameState"] = manager != nullptr ? IngameStateName(manager->IngameState()) : "";
    state["gameTime"] = session_.runtime().GameTime();
    state["motion"] = session_.motion() == MotionMode::Reduced ? "reduced" : "full";
    state["watching"] = Watching();
    state["paused"] = pause_.IsPaused();
    state["hidden"] = loop_.PageHidden();
    state["contextLost"] = canvas_.IsContextLost();
    state["pixelRatio"] = canvas_.PixelRatio();
    state["framebuffer"] = {canvas_.FramebufferSize().x, canvas_.FramebufferSize().y};
    state["firstFrameMs"] = firstFrameMs_;
    state["work"] = work_.ToJson()["frameMs"];
    state["interval"] = intervals_.ToJson()["frameMs"];
    AddShownUi(state);
    return state.dump();
}

}  // namespace brimtol
