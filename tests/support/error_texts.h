#pragma once
// Pins an error type's whole table of texts: each kind, carrying a detail with braces in it (a
// detail is never read as a format), must render the text given for it.
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace brisvale::test {

template <class Error, class Kind>
void expect_error_texts(std::initializer_list<std::pair<Kind, const char*>> cases) {
    for (const auto& [kind, text] : cases) {
        EXPECT_EQ((Error{kind, "{x}"}.message()), text) << "kind " << static_cast<int>(kind);
    }
}

}  // namespace brisvale::test
