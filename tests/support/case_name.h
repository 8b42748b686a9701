#pragma once
// The names of a parameterised suite's cases: each case is named by its table row, so that CTest's
// list and a failure say which row it is rather than an index or the row's bytes.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace brisvale::test {

// `label` as the last part of a test's name: every character other than a letter, a digit or an
// underscore becomes an underscore ("0.1.18-rc.1" gives "0_1_18_rc_1"). GoogleTest stops a suite
// whose generated names are empty or repeat when it registers, so a clash never passes unseen.
std::string case_name(std::string_view label);

// The name generator of INSTANTIATE_TEST_SUITE_P for rows that carry their label in `name`.
struct RowName {
    template <class Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
        return case_name(info.param.name);
    }
};

}  // namespace brisvale::test
