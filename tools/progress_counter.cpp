/*
 * Counts finished steps under a mutex and prints the count, with the style chosen once by whether
 * the stream is a terminal.
 */
#include "tools/progress_counter.h"

#include <unistd.h>

namespace brimtol {

ProgressCounter::ProgressCounter(std::FILE* stream, std::string what, int total)
    : stream_(stream),
      what_(std::move(what)),
      total_(total),
      inPlace_(::isatty(::fileno(stream)) != 0) {}

void ProgressCounter::Step() {
    const std::lock_guard<std::mutex> lock(mutex_);
    ++done_;
    if (inPlace_) {
        std::fprintf(stream_, "\r%s: %d/%d", what_.c_str(), done_, total_);
    } else if (done_ * 10 / total_ != (done_ - 1) * 10 / total_) {
        // With a total of 25, step 2 gives 20 / 25 = 0 and step 3 gives 30 / 25 = 1, so the first
        // line comes at 3.
        std::fprintf(stream_, "%s: %d/%d\n", what_.c_str(), done_, total_);
    }
    std::fflush(stream_);
}

void ProgressCounter::Finish() {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (inPlace_ && done_ > 0) {
        std::fputc('\n', stream_);
    }
}

}  // namespace brimtol
