/*
 * Stores the bounds of the pillar's turning speed and time. Each setter changes one bound alone,
 * so keeping a minimum below its maximum is the caller's job.
 */
#include "records/center_pillar_data.h"

namespace brimtol {

void CenterPillarData::SetMinRotatingSpeed(float minRotatingSpeed) {
    this->minRotatingSpeed = minRotatingSpeed;
}

void CenterPillarData::SetMaxRotatingSpeed(float maxRotatingSpeed) {
    this->maxRotatingSpeed = maxRotatingSpeed;
}

void CenterPillarData::SetMinRotatingTime(float minRotatingTime) {
    this->minRotatingTime = minRotatingTime;
}

void CenterPillarData::SetMaxRotatingTime(float maxRotatingTime) {
    this->maxRotatingTime = maxRotatingTime;
}

}  // namespace brimtol
