#pragma once

#include <stdexcept>

namespace brimtol {

// A report that cannot be made: an output folder that cannot be written, or a run of the game
// that failed. The message names the folder, or the run and what it said.
class ReportError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace brimtol
