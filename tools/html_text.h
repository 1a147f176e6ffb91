#pragma once

#include <string>
#include <string_view>

namespace brimtol {

// `text` made safe inside HTML and SVG, in element content and in quoted attribute values alike.
std::string EscapeHtml(std::string_view text);

}  // namespace brimtol
