#pragma once
// SHA-256 over streams and files, and the file facts the plan and the downloads compare.
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "lib/result.h"

namespace brisvale::patcher {

// An incremental SHA-256 (OpenSSL, which uses the CPU's SHA extensions where present).
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void reset();
    void update(const void* data, std::size_t size);
    // 64 lower-case hexadecimal digits; the state must be reset before it is used again.
    std::string finish_hex();

private:
    struct State;
    std::unique_ptr<State> state_;
};

inline constexpr std::size_t kHashReadSize = 1 << 17;

// Hashes a whole file (a link at `path` followed) with reads of `buffer.size()` bytes. Failures
// are "open {path}: {os text}", "{path} is a named pipe, not a regular file" (or another special
// file, never waited on) and "read {path}: {os text}".
Result<std::string, std::string> hash_file(const std::filesystem::path& path, std::span<char> buffer);

// Adds a file's first `length` bytes to `sha` (a partial download read back), asking
// `keep_going` before each read, so that a cancel is seen while a large file is read. Answers
// true when the bytes are in, false when `keep_going` said stop; fails with a text naming the
// file. The file is a download's own: a link at its name is not followed, a special file not
// waited on.
Result<bool, std::string> hash_prefix(const std::filesystem::path& path, std::uint64_t length, Sha256& sha,
                                      std::span<char> buffer, const std::function<bool()>& keep_going);

// Last-write time in whole milliseconds since 1970 (fractions dropped), 0 before 1970.
std::uint64_t mtime_ms_of(const struct stat& st);

}  // namespace brisvale::patcher
