/*
 * Switches LeakSanitizer off when constructed and on again when destroyed; in builds without
 * AddressSanitizer both bodies are empty.
 */
#include "engine/render/gl/driver_allocation_scope.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define BRIMTOL_LEAK_CHECKER 1
#endif

namespace engine {

DriverAllocationScope::DriverAllocationScope() {
#ifdef BRIMTOL_LEAK_CHECKER
    __lsan_disable();
#endif
}

DriverAllocationScope::~DriverAllocationScope() {
#ifdef BRIMTOL_LEAK_CHECKER
    __lsan_enable();
#endif
}

}  // namespace engine
