/*
 * Defines the one key that is a std::string rather than a compile-time constant.
 */
#include "records/preference_key.h"

namespace brimtol {

const std::string PreferenceKey::SELECTED_CHARACTER_PPK = "BRIMTOL_CURRENT_CHARACTER_INDEX";

}  // namespace brimtol
