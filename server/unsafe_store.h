#pragma once

#include <stdexcept>

namespace server {

// The store could lose uploads it acknowledged in a crash (a Redis without appendonly yes and
// appendfsync always), and the operator did not say to serve on such a store. The message names
// the store and the setting.
class UnsafeStore : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace server
