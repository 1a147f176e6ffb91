#pragma once

#include <string>
#include <vector>

namespace brimtol {

// Another run of this very program, started with an argument vector (no shell) and waited for.
class ChildProcess {
  public:
    struct Result {
        // The exit status, or -1 when it could not start or did not exit by itself.
        int status = -1;
        // What it wrote on stdout and stderr, interleaved as written.
        std::string output;
    };

    // Runs /proc/self/exe with `arguments` (without the program name) in this environment.
    static Result RunSelf(const std::vector<std::string>& arguments);
};

}  // namespace brimtol
