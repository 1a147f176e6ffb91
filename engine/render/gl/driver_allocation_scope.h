#pragma once

namespace engine {

// While one lives, a sanitizer build's leak checker ignores new allocations. The GL
// driver, its compiler and the X libraries keep some of theirs for the life of the
// process; wrap only calls into them, so leaks of our own still show.
class DriverAllocationScope {
  public:
    DriverAllocationScope();
    ~DriverAllocationScope();
    DriverAllocationScope(const DriverAllocationScope&) = delete;
    DriverAllocationScope& operator=(const DriverAllocationScope&) = delete;
};

}  // namespace engine
