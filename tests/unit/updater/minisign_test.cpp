/*
 * Checks minisign verification: which signatures and public keys are accepted, and which error
 * kind a refusal carries. Two key pairs made once for the suite act as the launcher's key and a
 * stranger's, and signatures are made on the spot, then altered as text to produce the bad cases.
 * The last tests need no fixture: they try unusable keys and compare the built-in project key with
 * the key file in the source tree.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>

#include "platform/updater/minisign.h"
#include "platform/updater/update_key.h"
#include "test_signer.h"

namespace brisvale::updater {
namespace {

using test::base64_of;
using test::TestSigner;

// The span only borrows the string's bytes, so the string has to outlive it.
std::span<const unsigned char> bytes_of(const std::string& s) {
    return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

// Replaces the trusted comment line while keeping the global signature of the old one.
std::string with_trusted_comment(const std::string& signature, const std::string& comment) {
    // The search starts after the first line because "untrusted comment: " there contains "trusted
    // comment: " as well, and would be found first.
    auto start = signature.find("trusted comment: ", signature.find('\n'));
    auto end = signature.find('\n', start);
    // The rest is taken from the newline on, so the global signature line follows unchanged and no
    // longer fits the new comment.
    return signature.substr(0, start) + "trusted comment: " + comment + signature.substr(end);
}

class MinisignVerify : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        signer_ = new TestSigner();
        other_ = new TestSigner();
    }
    static void TearDownTestSuite() {
        delete signer_;
        delete other_;
    }
    static TestSigner* signer_;
    static TestSigner* other_;
    // The literal is split because "\x7fE" would be read as one longer hex escape. The given
    // length, 24, is 1 byte plus the 23 of the text, so it has to change with the text.
    const std::string package_ = std::string(
                                     "\x7f"
                                     "ELF new launcher build\n",
                                     24) +
                                 std::string(70000, 'x');
};

TestSigner* MinisignVerify::signer_ = nullptr;
TestSigner* MinisignVerify::other_ = nullptr;

TEST_F(MinisignVerify, SignatureTable) {
    const std::string good = signer_->sign(package_);
    const std::string legacy = signer_->sign(package_, /*legacy=*/true);
    struct Case {
        const char* name;
        std::string package;
        std::string signature;
        // Empty means that the signature must verify.
        std::optional<UpdateErrorKind> error;
    };
    // The altered comment leaves the package signature valid, so only the check of the global
    // signature can refuse it. The two-line case is cut just before the trusted comment; the
    // truncated one keeps 19 characters of the signature line, the newline being the 20th, and
    // then goes on with the later lines intact.
    const Case cases[] = {
        {"good pre-hashed", package_, good, std::nullopt},
        {"good pre-hashed, base64 as feeds carry it", package_, base64_of(good), std::nullopt},
        {"good plain (legacy)", package_, legacy, std::nullopt},
        {"good plain, base64", package_, base64_of(legacy), std::nullopt},
        {"other key", package_, other_->sign(package_), UpdateErrorKind::KeyMismatch},
        {"tampered package, pre-hashed", package_ + "!", good, UpdateErrorKind::SignatureInvalid},
        {"tampered package, plain", "X" + package_.substr(1), legacy, UpdateErrorKind::SignatureInvalid},
        {"empty package", "", good, UpdateErrorKind::SignatureInvalid},
        {"tampered trusted comment", package_, with_trusted_comment(good, "timestamp:1\tfile:evil"),
         UpdateErrorKind::CommentInvalid},
        {"malformed: not a signature", package_, "hello", UpdateErrorKind::SignatureMalformed},
        {"malformed: empty", package_, "", UpdateErrorKind::SignatureMalformed},
        {"malformed: two lines", package_, good.substr(0, good.find("trusted comment: ", good.find('\n'))),
         UpdateErrorKind::SignatureMalformed},
        {"malformed: truncated signature line", package_,
         good.substr(0, good.find('\n') + 20) + good.substr(good.find('\n', good.find('\n') + 1)),
         UpdateErrorKind::SignatureMalformed},
    };
    for (const auto& c : cases) {
        auto result = verify_minisign_text(bytes_of(c.package), c.signature, signer_->public_key_base64());
        if (!c.error) {
            EXPECT_TRUE(result) << c.name << ": " << result.error().message();
        } else {
            ASSERT_FALSE(result) << c.name;
            EXPECT_EQ(result.error().kind, *c.error) << c.name << ": " << result.error().message();
        }
    }
}

TEST_F(MinisignVerify, UnknownAlgorithmIsMalformed) {
    std::string sig = signer_->sign(package_);
    // "RUR" starts the base64 of "ED"; "RW" starts "Ed"; "Rm" would be "Fx".
    auto line = sig.find('\n') + 1;
    // Two base64 letters carry 12 bits, so this changes the algorithm mark at the front while the
    // line keeps its length and the key id after it. The refusal therefore comes from the mark,
    // not from a damaged line.
    sig.replace(line, 2, "Rm");
    auto result = verify_minisign_text(bytes_of(package_), sig, signer_->public_key_base64());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, UpdateErrorKind::SignatureMalformed);
}

TEST_F(MinisignVerify, KeyMismatchNamesTheSignaturesKeyId) {
    auto other_key = parse_minisign_public_key(other_->public_key_file());
    ASSERT_TRUE(other_key);
    auto result = verify_minisign_text(bytes_of(package_), other_->sign(package_), signer_->public_key_file());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(),
              "update was signed with another key (key id " + key_id_text(other_key->key_id) + ")");
    // minisign's comment writes the same number without leading zeros (one key in sixteen has one).
    const std::string id = key_id_text(other_key->key_id);
    // Drops leading zeros but keeps at least one digit: "00AB" gives "AB", and "0000" gives "0",
    // because find_first_not_of then answers npos and min falls back to the last position.
    const std::string unpadded = id.substr(std::min(id.find_first_not_of('0'), id.size() - 1));
    const std::string comment = other_->public_key_file().substr(0, other_->public_key_file().find('\n'));
    // The blank in front makes the whole number match, not just the tail of a longer one.
    EXPECT_TRUE(comment.ends_with(" " + unpadded)) << comment << " / " << id;
}

TEST_F(MinisignVerify, PublicKeyIsReadInEveryForm) {
    const std::string file = signer_->public_key_file();
    // The key line is 56 characters: 2 bytes of algorithm, 8 of key id and 32 of key are 42 bytes,
    // and 42 / 3 * 4 = 56 without padding.
    const std::string key_line = file.substr(file.find('\n') + 1, 56);
    for (const std::string& form : {signer_->public_key_base64(), file, key_line}) {
        EXPECT_TRUE(verify_minisign_text(bytes_of(package_), signer_->sign(package_), form)) << form;
    }
}

TEST(MinisignKey, UnusableKeysAreRefused) {
    for (const char* bad : {"", "not a key", "dW50cnVzdGVkIGNvbW1lbnQ6IHgK", "RWQ="}) {
        auto key = parse_minisign_public_key(bad);
        ASSERT_FALSE(key) << bad;
        EXPECT_EQ(key.error().kind, UpdateErrorKind::PublicKeyInvalid) << bad;
    }
}

TEST(MinisignKey, ProjectKeyIsTheCommittedKeyFile) {
    // Four steps up from this file: updater, unit, tests, then the root of the source tree, which
    // has to be present when the test runs. Moving this file to another depth breaks the path.
    const auto root = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path();
    std::ifstream in(root / "src/platform/updater/update_key.pub");
    ASSERT_TRUE(in.good());
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The constant encodes the whole key file, comment line and line ends included, so an edit to
    // the file needs a new constant.
    EXPECT_EQ(base64_of(file), kUpdatePublicKey);
    EXPECT_EQ(kUpdatePublicKey.size(), 152u);
    auto key = parse_minisign_public_key(kUpdatePublicKey);
    ASSERT_TRUE(key);
    // The id decoded from the key also stands in the file's text, which ties its comment to the
    // key.
    EXPECT_NE(file.find(key_id_text(key->key_id)), std::string::npos);
}

}  // namespace
}  // namespace brisvale::updater
