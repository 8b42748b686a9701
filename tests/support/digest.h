#pragma once
// The SHA-256 a test expects of some bytes, worked out straight with OpenSSL so that it does not
// lean on the launcher's own hashing.
#include <string>
#include <string_view>

namespace brisvale::test {

// 64 lower-case hexadecimal digits.
std::string sha256_of(std::string_view bytes);

}  // namespace brisvale::test
