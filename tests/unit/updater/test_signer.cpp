/*
 * Makes throwaway minisign keys and signatures by running the command-line tool in a temporary
 * directory. The constructor generates the pair and keeps the public-key text, while the secret
 * key stays on disk, where each later signing call reads it.
 */
#include "test_signer.h"

#include <sodium.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace brisvale::test {
namespace {

// Keeps text with spaces as one shell word, which the default trusted comment needs.
std::string quoted(const std::string& s) { return "'" + s + "'"; }

void run(const std::string& command) {
    // The tool's output is discarded, so the exception names the command that failed.
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) throw std::runtime_error("failed: " + command);
}

}  // namespace

TestSigner::TestSigner() {
    const auto pub = (dir_.path() / "test.pub").string();
    const auto sec = (dir_.path() / "test.key").string();
    // -W makes a key without a password, so neither this command nor a later signing waits for a
    // prompt.
    run("minisign -G -W -p " + quoted(pub) + " -s " + quoted(sec));
    public_key_ = dir_.read("test.pub");
}

std::string TestSigner::public_key_base64() const { return base64_of(public_key_); }

std::string TestSigner::sign(const std::string& contents, bool legacy, const std::string& trusted_comment) const {
    const auto file = dir_.write("package.bin", contents);
    const auto sig = (dir_.path() / "package.bin.minisig").string();
    // File names are the same on every call, so an earlier signature is cleared before the new one
    // is written.
    std::filesystem::remove(sig);
    run("minisign -S " + std::string(legacy ? "-l " : "") + "-s " + quoted((dir_.path() / "test.key").string()) +
        " -x " + quoted(sig) + " -t " + quoted(trusted_comment) + " -m " + quoted(file.string()));
    return dir_.read("package.bin.minisig");
}

std::string base64_of(const std::string& bytes) {
    if (sodium_init() < 0) throw std::runtime_error("libsodium");
    // The length includes the terminating zero, which ends the string built from the buffer below.
    std::vector<char> out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL));
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    return std::string(out.data());
}

}  // namespace brisvale::test
