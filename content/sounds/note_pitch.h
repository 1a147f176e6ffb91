#pragma once

#include <cmath>

namespace brimtol {

// The frequency of a note of the equal-tempered scale by its MIDI number (69 = A4 = 440 Hz).
inline double NotePitch(double midiNote) {
    return 440.0 * std::exp2((midiNote - 69.0) / 12.0);
}

}  // namespace brimtol
