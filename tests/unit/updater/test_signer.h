#pragma once
// Key pairs and signatures made by the Debian minisign tool for the tests: every test signs with
// keys of its own, never with the project's key.
#include <string>

#include "support/temp_dir.h"

namespace brisvale::test {

class TestSigner {
public:
    TestSigner();
    // The two-line public-key file, and its base64 (the configured form).
    const std::string& public_key_file() const { return public_key_; }
    std::string public_key_base64() const;
    // The four-line signature file of `contents`: "ED" (pre-hashed) unless `legacy`.
    std::string sign(const std::string& contents, bool legacy = false,
                     const std::string& trusted_comment = "timestamp:1765000000\tfile:brisvale-launcher") const;

private:
    TempDir dir_;
    std::string public_key_;
};

std::string base64_of(const std::string& bytes);

}  // namespace brisvale::test
