#include "tools/progress_counter.h"

#include <unistd.h>

namespace brimtol {

ProgressCounter::ProgressCounter(std::FILE* stream, std::string what, int total)
    : stream(stream),
      what(std::move(what)),
      total(total),
      inPlace(::isatty(::fileno(stream)) != 0) {}

void ProgressCounter::Step() {
    const std::lock_guard<std::mutex> lock(mutex);
    ++done;
    if (inPlace) {
        std::fprintf(stream, "\r%s: %d/%d", what.c_str(), done, total);
    } else if (done * 10 / total != (done - 1) * 10 / total) {
        std::fprintf(stream, "%s: %d/%d\n", what.c_str(), done, total);
    }
    std::fflush(stream);
}

void ProgressCounter::Finish() {
    const std::lock_guard<std::mutex> lock(mutex);
    if (inPlace && done > 0) {
        std::fputc('\n', stream);
    }
}

}  // namespace brimtol
