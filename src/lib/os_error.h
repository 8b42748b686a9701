#pragma once
#include <string>
#include <system_error>

namespace brisvale {

// "No such file or directory (os error 2)": the platform's message for an errno value followed
// by its number, the form every error text that ends in an operating-system error uses.
std::string os_error_text(int errnum);
std::string os_error_text(const std::error_code& ec);

}  // namespace brisvale
