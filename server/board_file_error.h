#pragma once

#include <stdexcept>

namespace server {

// A database file the service must not serve: no database at all, one of another program, or a
// damaged one. The message names the file and what is wrong with it.
class BoardFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace server
