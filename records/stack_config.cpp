/*
 * Builds a ring group from a Desc. The deadly-part indices go into a newly allocated vector, so
 * later edits to the Desc do not reach the group.
 */
#include "records/stack_config.h"

namespace brimtol {

StackConfig::StackConfig() : StackConfig(Desc{}) {}

StackConfig::StackConfig(const Desc& desc)
    : minStackNumber(desc.minStackNumber),
      maxStackNumber(desc.maxStackNumber),
      stackType(desc.stackType),
      stackColor(desc.stackColor),
      firstStackAngle(desc.firstStackAngle),
      rotationChangeAmount(desc.rotationChangeAmount),
      listIndexOfDeadlyPart(std::make_shared<std::vector<int>>(desc.listIndexOfDeadlyPart)) {}

}  // namespace brimtol
