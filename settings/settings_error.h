#pragma once

#include <stdexcept>

namespace brimtol {

// Deployment settings that cannot be used. The message reads "FILE: KEY: problem" or
// "environment variable NAME: problem", and never quotes a value: a value in the wrong place may
// be an access code. For the same reason a key is named only when it is letters only.
class SettingsError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace brimtol
