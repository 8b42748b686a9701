#pragma once
// Texts from outside (command arguments above all) that an error text or a log line quotes back
// are cut to a bounded length first, so that a huge argument neither comes back whole inside the
// error nor fills the log with one enormous line.
#include <cstddef>
#include <string>
#include <string_view>

namespace brisvale {

// How many characters of a quoted text are kept.
inline constexpr std::size_t kEchoLimit = 1024;

// `text` itself when it holds at most `limit` characters (UTF-8 sequences count as one; a stray
// byte counts as one); otherwise its first `limit` characters followed by "…(cut, N bytes)", N
// being the byte length of the whole text. A sequence is never split.
std::string cut_for_echo(std::string_view text, std::size_t limit = kEchoLimit);

}  // namespace brisvale
