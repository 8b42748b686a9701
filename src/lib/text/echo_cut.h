#pragma once
// Texts from outside (command arguments above all) that an error text or a log line quotes back
// are cut to a bounded length first, so that a huge argument neither comes back whole inside the
// error nor fills the log with one enormous line, and their control characters are escaped, so
// that an argument can neither start a line of its own in the log nor carry a NUL or a terminal
// sequence into an error text.
#include <cstddef>
#include <string>
#include <string_view>

namespace brisvale {

// How many characters of a quoted text are kept.
inline constexpr std::size_t kEchoLimit = 1024;

// `text` itself when it holds at most `limit` characters (UTF-8 sequences count as one; a stray
// byte counts as one); otherwise its first `limit` characters followed by "…(cut, N bytes)", N
// being the byte length of the whole text. A sequence is never split. Nothing is escaped: for
// texts that are then written with debug_quoted, which escapes them itself.
std::string cut_to_limit(std::string_view text, std::size_t limit = kEchoLimit);

// cut_to_limit, with each control character of the kept part (U+0000 to U+001F, U+007F and
// U+0080 to U+009F) written as an escape: \0, \t, \n, \r, else \u{hex} (\u{1b}, \u{7f},
// \u{85}), as debug_quoted writes them. Every other byte, a stray one included, stays as it was,
// so valid UTF-8 stays valid.
std::string cut_for_echo(std::string_view text, std::size_t limit = kEchoLimit);

}  // namespace brisvale
