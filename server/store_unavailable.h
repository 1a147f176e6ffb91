#pragma once

#include <stdexcept>

namespace server {

// The board store cannot be reached now: its server is down, does not answer in time or refuses
// writes for a while. Nothing was acknowledged; the service answers 503 and tries again later.
// The message names the store, never a code.
class StoreUnavailable : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace server
