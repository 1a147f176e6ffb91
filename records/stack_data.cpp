/*
 * Stores the values of one generated ring group, each set on its own after default construction.
 */
#include "records/stack_data.h"

#include <utility>

namespace brimtol {

void StackData::SetStackNumber(int stackNumber) {
    this->stackNumber = stackNumber;
}

void StackData::SetStackType(brimtol::StackType stackType) {
    this->stackType = stackType;
}

void StackData::SetStackColor(engine::Color stackColor) {
    this->stackColor = stackColor;
}

// Only the pointer is moved in; the vector stays shared with its other holders, so editing it here
// would change their rings too.
void StackData::SetListIndexOfDeadlyPart(std::shared_ptr<std::vector<int>> listIndexOfDeadlyPart) {
    this->listIndexOfDeadlyPart = std::move(listIndexOfDeadlyPart);
}

void StackData::SetStackAngle(float stackAngle) {
    this->stackAngle = stackAngle;
}

void StackData::SetRotationChangeAmount(float rotationChangeAmount) {
    this->rotationChangeAmount = rotationChangeAmount;
}

}  // namespace brimtol
