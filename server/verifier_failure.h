#pragma once

#include <stdexcept>

namespace server {

// The verifier program cannot be run, or says what is no answer. The message names the program.
class VerifierFailure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace server
