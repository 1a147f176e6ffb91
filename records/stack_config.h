#pragma once

#include <memory>
#include <vector>

#include "engine/core/color.h"
#include "records/stack_type.h"

namespace brimtol {

// One group of rings within a level entry, as designed. Read-only once built.
class StackConfig {
  public:
    // What a data loader fills in; an empty Desc{} gives the defaults of a new entry.
    // Every member has an initialiser, so a designated Desc may omit any of them.
    struct Desc {
        int minStackNumber = 20;
        int maxStackNumber = 20;
        brimtol::StackType stackType = brimtol::StackType::STACK_8_PARTS;
        engine::Color stackColor = engine::Color::White();
        float firstStackAngle = 0.0f;
        int rotationChangeAmount = 2;
        std::vector<int> listIndexOfDeadlyPart = {};
    };

    // The defaults of a new entry: twenty white eight-part rings with no deadly part.
    StackConfig();
    // Copies every value of `desc`; the deadly-index list becomes this group's shared list.
    explicit StackConfig(const Desc& desc);

    // Lowest ring count of the group (inclusive).
    int MinStackNumber() const { return minStackNumber; }
    // Ring count bound: exclusive when it differs from MinStackNumber, else the exact count.
    int MaxStackNumber() const { return maxStackNumber; }
    // Kind of ring of every ring in the group.
    brimtol::StackType StackType() const { return stackType; }
    // Colour of the group's normal parts.
    engine::Color StackColor() const { return stackColor; }
    // World yaw, in degrees, of the group's top ring.
    float FirstStackAngle() const { return firstStackAngle; }
    // Yaw added per ring down the group, in whole degrees.
    int RotationChangeAmount() const { return rotationChangeAmount; }
    // Part indices that are deadly in every ring of the group. Never null. The same list
    // object is handed to every generated group (and kept by copies of this config), so a
    // change made through it is seen by all of them.
    std::shared_ptr<std::vector<int>> ListIndexOfDeadlyPart() const {
        return listIndexOfDeadlyPart;
    }

  private:
    int minStackNumber;
    int maxStackNumber;
    brimtol::StackType stackType;
    engine::Color stackColor;
    float firstStackAngle;
    int rotationChangeAmount;
    std::shared_ptr<std::vector<int>> listIndexOfDeadlyPart;
};

}  // namespace brimtol
