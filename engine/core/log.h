#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The program's messages to its player or operator: one line each, on stderr as
// "brimtol: <text>", or to the sink that a test sets. A message never carries a secret (an
// access code, an address that holds one). Safe from any thread.
class Log {
  public:
    enum class Level { Info, Warning, Error };
    using Sink = std::function<void(Level, std::string_view)>;

    static void Info(std::string_view message) { Write(Level::Info, message); }
    static void Warning(std::string_view message) { Write(Level::Warning, message); }
    static void Error(std::string_view message) { Write(Level::Error, message); }
    static void Write(Level level, std::string_view message);

    // Sends every message to `sink` instead of stderr (an empty sink: stderr again); returns the
    // sink it replaces.
    static Sink SetSink(Sink sink);
};

// The messages written while it lives, as their lines; stderr gets them again afterwards.
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> Lines() const;
    // All lines, each ended by a line feed, as stderr would have shown them without the prefix.
    std::string Text() const;

  private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    Log::Sink previous_;
};

}  // namespace engine
