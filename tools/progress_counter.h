#pragma once

#include <cstdio>
#include <mutex>
#include <string>

namespace brimtol {

// "what: done/total" on a stream for a long run: one line rewritten in place on a terminal,
// otherwise a plain line at every tenth of the way, so a log does not fill up. Safe to call
// from several threads.
class ProgressCounter {
  public:
    ProgressCounter(std::FILE* stream, std::string what, int total);

    // One more done.
    void Step();
    // Ends the counter's line on a terminal.
    void Finish();

  private:
    std::mutex mutex_;
    std::FILE* stream_;
    std::string what_;
    int total_;
    int done_ = 0;
    bool inPlace_;
};

}  // namespace brimtol
