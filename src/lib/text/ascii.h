#pragma once
// Comparisons that fold only the letters A to Z, as file names and fixed labels are compared.
#include <string_view>

namespace brisvale {

// Same length and equal once A to Z are taken as a to z; no other folding.
bool ascii_iequal(std::string_view a, std::string_view b);

}  // namespace brisvale
