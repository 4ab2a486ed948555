#pragma once

#include <string>

namespace common {

// Cuts the text at its last '.' that stands after the last '/' or '\'; a dot
// in the first position is never taken as an extension.
void StripExtension(std::string& text);

}  // namespace common
