#pragma once

#include <string_view>

namespace brimtol {

// The text of content/settings.json as it was when the program was built.
std::string_view EmbeddedSettingsJson();

}  // namespace brimtol
