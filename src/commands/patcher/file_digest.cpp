/*
 * Computes SHA-256 digests through OpenSSL, either from bytes fed in piece by piece or from a file
 * read through a caller's buffer. hash_file owns its digest from start to finish, while
 * hash_prefix feeds one the caller passes in and leaves it open, so the bytes that follow the
 * prefix can be added afterwards. File times are also reduced here to one millisecond number for
 * comparison.
 */
#include "commands/patcher/file_digest.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "lib/files/open_regular.h"
#include "lib/files/unique_fd.h"
#include "lib/os_error.h"
#include "lib/sha256_hex.h"

namespace brisvale::patcher {

struct Sha256::State {
    EVP_MD_CTX* ctx = nullptr;
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
    state_->ctx = EVP_MD_CTX_new();
    if (!state_->ctx) throw std::bad_alloc();
    reset();
}

Sha256::~Sha256() { EVP_MD_CTX_free(state_->ctx); }

// Starts a new digest in the same OpenSSL context and drops whatever was fed before, so one object
// can serve several streams in turn.
void Sha256::reset() {
    if (EVP_DigestInit_ex(state_->ctx, EVP_sha256(), nullptr) != 1) throw std::runtime_error("SHA-256 unavailable");
}

void Sha256::update(const void* data, std::size_t size) {
    if (size > 0) EVP_DigestUpdate(state_->ctx, data, size);
}

std::string Sha256::finish_hex() {
    Digest digest{};
    unsigned int length = 0;
    EVP_DigestFinal_ex(state_->ctx, digest.data(), &length);
    return sha256_hex(digest);
}

namespace {

// A signal that interrupts the read before any byte arrives is retried rather than reported. A
// short read is returned as it is, so callers loop until they get 0.
ssize_t read_some(int fd, char* data, std::size_t size) {
    for (;;) {
        ssize_t n = ::read(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        return n;
    }
}

}  // namespace

Result<std::string, std::string> hash_file(const std::filesystem::path& path, std::span<char> buffer) {
    // A game file may be a link the player made; a named pipe put in its place is not waited on.
    auto opened = open_regular(path, O_RDONLY, Links::Follow);
    if (!opened) return Err(opened.error().message("open"));
    const UniqueFd& fd = opened.value();
    ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    Sha256 sha;
    for (;;) {
        ssize_t n = read_some(fd.get(), buffer.data(), buffer.size());
        if (n < 0) return Err("read " + path.string() + ": " + os_error_text(errno));
        if (n == 0) break;
        sha.update(buffer.data(), std::size_t(n));
    }
    return sha.finish_hex();
}

Result<bool, std::string> hash_prefix(const std::filesystem::path& path, std::uint64_t length, Sha256& sha,
                                      std::span<char> buffer, const std::function<bool()>& keep_going) {
    // A download's own partial file: never read through a link, never waited on.
    auto opened = open_regular(path, O_RDONLY, Links::Refuse);
    if (!opened) return Err(opened.error().message());
    const UniqueFd& fd = opened.value();
    std::uint64_t left = length;
    while (left > 0) {
        if (!keep_going()) return false;
        // Capped at what is left, so bytes past the prefix never enter the digest. With length
        // 300000 and a 131072-byte buffer, full reads take 131072, 131072 and then 37856 bytes.
        std::size_t want = left < buffer.size() ? std::size_t(left) : buffer.size();
        ssize_t n = read_some(fd.get(), buffer.data(), want);
        if (n < 0) return Err(os_error_text(errno));
        if (n == 0) break;
        sha.update(buffer.data(), std::size_t(n));
        left -= std::uint64_t(n);
    }
    return true;
}

std::uint64_t mtime_ms_of(const struct stat& st) {
    if (st.st_mtim.tv_sec < 0) return 0;
    // 5 s and 1999999 ns give 5001.
    return std::uint64_t(st.st_mtim.tv_sec) * 1000u + std::uint64_t(st.st_mtim.tv_nsec) / 1000000u;
}

}  // namespace brisvale::patcher
