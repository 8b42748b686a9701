#pragma once
// A full disk for one piece of code: it runs in a child process whose files may not grow past a
// limit, so that a write beyond it fails with EFBIG ("File too large") as a full disk would fail.
#include <cstdint>
#include <functional>
#include <string>

namespace brisvale::test {

// Runs `work` in a forked child with RLIMIT_FSIZE set to `limit` bytes and answers the text it
// returned; when the child ends any other way, a text saying how. The child shares nothing with
// the caller's threads: whatever it needs (a mirror, a folder) must live in the parent already.
std::string run_with_file_size_limit(std::uint64_t limit, const std::function<std::string()>& work);

}  // namespace brisvale::test
