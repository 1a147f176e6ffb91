/*
 * Sends each message, under one process-wide mutex, to the current sink, or to stderr when there
 * is none. LogCapture swaps in a sink that fills a buffer, and its destructor puts the previous
 * sink back. Nested captures must therefore end in reverse order of creation.
 */
#include "engine/core/log.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <utility>

namespace engine {

namespace {

std::mutex& Guard() {
    static std::mutex guard;
    return guard;
}

Log::Sink& CurrentSink() {
    static Log::Sink sink;
    return sink;
}

}  // namespace

void Log::Write(Level level, std::string_view message) {
    // Held while the sink runs, so a sink must not log or call SetSink itself: the mutex is not
    // recursive.
    std::lock_guard<std::mutex> lock(Guard());
    if (CurrentSink()) {
        CurrentSink()(level, message);
        return;
    }
    std::fprintf(stderr, "brimtol: %.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
}

Log::Sink Log::SetSink(Sink sink) {
    std::lock_guard<std::mutex> lock(Guard());
    return std::exchange(CurrentSink(), std::move(sink));
}

struct LogCapture::Shared {
    std::mutex guard;
    std::vector<std::string> lines;
};

LogCapture::LogCapture() : shared_(std::make_shared<Shared>()) {
    // The lambda co-owns the buffer, so a copy of the sink can outlive this object.
    previous_ = Log::SetSink([shared = shared_](Log::Level, std::string_view message) {
        std::lock_guard<std::mutex> lock(shared->guard);
        shared->lines.emplace_back(message);
    });
}

LogCapture::~LogCapture() {
    Log::SetSink(std::move(previous_));
}

std::vector<std::string> LogCapture::Lines() const {
    std::lock_guard<std::mutex> lock(shared_->guard);
    return shared_->lines;
}

std::string LogCapture::Text() const {
    std::string text;
    for (const std::string& line : Lines()) {
        text += line + "\n";
    }
    return text;
}

}  // namespace engine
