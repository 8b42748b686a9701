/*
 * Replaces unwanted bytes in a copy one for one, so a UTF-8 character of three bytes becomes three
 * underscores.
 */
#include "support/case_name.h"

namespace brisvale::test {

std::string case_name(std::string_view label) {
    std::string name(label);
    for (char& c : name) {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!kept) c = '_';
    }
    return name;
}

}  // namespace brisvale::test
