#pragma once
// A full disk, for one piece of work: it runs in a child process whose files may not grow past a
// limit, so that a write beyond it fails (EFBIG, "File too large") as a write to a full disk
// fails, without filling any real disk.
#include <cstdint>
#include <functional>
#include <string>

namespace brisvale::test {

// Runs `body` in a forked child with RLIMIT_FSIZE set to `limit` bytes and answers the text it
// returned; a child that dies or exits early answers "child ended without an answer".
std::string run_with_file_size_limit(std::uint64_t limit, const std::function<std::string()>& body);

// Runs `body` in a forked child that the system kills (SIGXFSZ, no core file) as soon as a file
// it writes would grow past `limit` bytes: a process ended in the middle of a write, with no
// chance to clean up. Answers whether it was killed so.
bool killed_past_file_size(std::uint64_t limit, const std::function<void()>& body);

}  // namespace brisvale::test
