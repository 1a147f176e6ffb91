#pragma once

#include <string_view>

namespace brimtol {

// The text of content/levels.json as it was when the program was built.
std::string_view EmbeddedLevelsJson();

}  // namespace brimtol
