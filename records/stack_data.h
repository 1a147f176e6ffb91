#pragma once

#include <memory>
#include <vector>

#include "engine/core/color.h"
#include "records/stack_type.h"

namespace brimtol {

// One ring group as generated for the current attempt. Plain data: every value has a getter
// and a setter and nothing is validated.
class StackData {
  public:
    // Number of rings in the group.
    int StackNumber() const { return stackNumber; }
    void SetStackNumber(int stackNumber);

    // Kind of ring of every ring in the group.
    brimtol::StackType StackType() const { return stackType; }
    void SetStackType(brimtol::StackType stackType);

    // Colour of the group's normal parts.
    engine::Color StackColor() const { return stackColor; }
    void SetStackColor(engine::Color stackColor);

    // Deadly part indices, shared with the config the group came from (not owned, not
    // copied). Null until set.
    std::shared_ptr<std::vector<int>> ListIndexOfDeadlyPart() const {
        return listIndexOfDeadlyPart;
    }
    void SetListIndexOfDeadlyPart(std::shared_ptr<std::vector<int>> listIndexOfDeadlyPart);

    // World yaw, in degrees, of the group's top ring.
    float StackAngle() const { return stackAngle; }
    void SetStackAngle(float stackAngle);

    // Yaw, in degrees, added per ring down the group.
    float RotationChangeAmount() const { return rotationChangeAmount; }
    void SetRotationChangeAmount(float rotationChangeAmount);

  private:
    int stackNumber = 0;
    brimtol::StackType stackType = brimtol::StackType::STACK_6_PARTS;
    engine::Color stackColor = engine::Color::Clear();
    std::shared_ptr<std::vector<int>> listIndexOfDeadlyPart;
    float stackAngle = 0.0f;
    float rotationChangeAmount = 0.0f;
};

}  // namespace brimtol
