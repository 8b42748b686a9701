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
    // The four-line signature file of `contents`: "ED" (pre-hashed) unless `legacy`, with the
    // trusted comment a release of 0.1.18 is signed with unless another is given.
    std::string sign(const std::string& contents, bool legacy = false,
                     const std::string& trusted_comment = "brisvale-launcher 0.1.18 linux-x86_64") const;

private:
    TempDir dir_;
    std::string public_key_;
};

std::string base64_of(const std::string& bytes);

}  // namespace brisvale::test
