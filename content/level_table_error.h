#pragma once

#include <stdexcept>

namespace brimtol {

// A level table that cannot be used. The message reads "FILE: entry N: FIELD: problem"
// (entry counted from 0, nested fields as "stacks[1].stackType"), or "FILE: problem" when
// the fault is not inside an entry.
class LevelTableError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace brimtol
