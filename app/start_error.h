#pragma once

#include <stdexcept>

namespace brimtol {

// A run that cannot start for a reason the command line alone does not show: a scene that
// does not exist, a trace file that cannot be written, a data folder that cannot be used.
// Raised before any saved data is touched; the message names the option or the path.
class StartError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace brimtol
