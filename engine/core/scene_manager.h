#pragma once

#include <memory>
#include <string>

namespace engine {

// Progress of a background scene load.
class AsyncOperation {
  public:
    bool isDone() const { return done_; }

  private:
    friend class Runtime;
    bool done_ = false;
};

// Scene loading by name for game code; acts on the current Runtime. A load
// replaces the current scene at the end of the frame (step 7); objects marked
// DontDestroyOnLoad survive.
class SceneManager {
  public:
    static void LoadScene(const std::string& name);
    // The load happens in a later frame; the handle's isDone() turns true then.
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name);
    static const std::string& ActiveSceneName();
};

}  // namespace engine
