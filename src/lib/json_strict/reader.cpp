// The cursor: blanks, literals, numbers, strings, generic values and the walking of brackets,
// with the error texts and positions described in json_strict.h.
#include <locale.h>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "lib/json_strict/json_strict.h"
#include "lib/json_strict/unexpected.h"
#include "lib/text/utf8.h"

namespace brisvale::json_strict {

namespace {

bool is_blank(unsigned char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// Gives -1 for a byte that is no hex digit, so the caller can finish its group of four before it
// reports.
int hex_digit(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Picks one to four bytes by the size of the code point and spreads its bits six at a time from
// the right: U+20AC becomes E2 82 AC. It does not check for surrogates; string_impl refuses or
// combines them before calling.
void push_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Numbers are read in the C locale whatever the process's locale says (GTK sets it from the
// environment, and a decimal comma would misread every fraction).
double parse_double_c(const std::string& text) {
    // Built on the first call and then reused for the life of the process, so it is never freed.
    static locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return strtod_l(text.c_str(), nullptr, c_locale);
}

}  // namespace

Reader::Reader(std::string_view text, std::size_t depth_limit) : text_(text), remaining_depth_(depth_limit) {}

// The cast keeps bytes above 0x7F from turning negative in comparisons, and the optional keeps a
// NUL byte in the text distinct from the end of the text.
std::optional<unsigned char> Reader::peek() const {
    if (index_ >= text_.size()) return std::nullopt;
    return static_cast<unsigned char>(text_[index_]);
}

// The blanks stay consumed even when nothing follows them, so an end-of-text error is placed after
// the trailing blanks.
std::optional<unsigned char> Reader::peek_after_blanks() {
    while (index_ < text_.size() && is_blank(static_cast<unsigned char>(text_[index_]))) ++index_;
    return peek();
}

Reader::Position Reader::position_of(std::size_t i) const {
    auto head = text_.substr(0, i);
    auto last_lf = head.rfind('\n');
    std::size_t start_of_line = last_lf == std::string_view::npos ? 0 : last_lf + 1;
    std::size_t lines = 1;
    for (std::size_t k = 0; k < start_of_line; ++k)
        if (head[k] == '\n') ++lines;
    return {lines, i - start_of_line};
}

JsonError Reader::error(std::string description) const {
    auto p = position_of(index_);
    return JsonError{std::move(description), p.line, p.column};
}

JsonError Reader::peek_error(std::string description) const {
    // Counts the byte being looked at as if it were consumed, so a bad first byte is column 1. At
    // the end of the text there is no such byte, and the clamp makes the result equal to that of
    // error().
    auto p = position_of(std::min(index_ + 1, text_.size()));
    return JsonError{std::move(description), p.line, p.column};
}

// An error that already has a line passes through unchanged, so the position nearest to the fault
// survives when outer code applies this again.
JsonError Reader::fix_position(JsonError e) const {
    if (e.line == 0) {
        auto p = position_of(index_);
        e.line = p.line;
        e.column = p.column;
    }
    return e;
}

// Eats each byte before comparing it, so a mismatch is counted in the column: "nulx" fails at
// column 4. What follows the word is not looked at; "nullx" passes here and fails at whatever
// check comes next.
JsonStatus Reader::ident(std::string_view rest) {
    for (char expected : rest) {
        auto c = peek();
        if (!c) return Err(error("EOF while parsing a value"));
        eat();
        if (*c != static_cast<unsigned char>(expected)) return Err(error("expected ident"));
    }
    return ok_unit;
}

// Follows the JSON number grammar byte by byte and leaves the first byte that cannot continue the
// number unread for the caller. Only after the syntax has passed is the text converted, first as
// an integer, then as a double.
JsonResult<SortedJson> Reader::number_value(bool build) {
    const std::size_t start = index_;
    bool positive = true;
    if (peek() == '-') {
        eat();
        positive = false;
    }
    auto first = peek();
    if (!first) return Err(error("EOF while parsing a value"));
    eat();
    if (*first == '0') {
        // A leading zero must stand alone: "0", "-0" and "0.5" pass, while "01" fails with the
        // position on the 1.
        if (auto c = peek(); c && is_digit(*c)) return Err(peek_error("invalid number"));
    } else if (*first >= '1' && *first <= '9') {
        while (auto c = peek()) {
            if (!is_digit(*c)) break;
            eat();
        }
    } else {
        return Err(error("invalid number"));
    }
    bool fractional = false;
    if (peek() == '.') {
        eat();
        std::size_t digits = 0;
        while (auto c = peek()) {
            if (!is_digit(*c)) break;
            eat();
            ++digits;
        }
        // At least one digit must follow the point. "1.x" is an invalid number, while "1." at the
        // end of the text counts as cut off.
        if (digits == 0) {
            if (peek()) return Err(peek_error("invalid number"));
            return Err(peek_error("EOF while parsing a value"));
        }
        fractional = true;
    }
    if (auto c = peek(); c && (*c == 'e' || *c == 'E')) {
        eat();
        if (auto s = peek(); s && (*s == '+' || *s == '-')) eat();
        auto d = peek();
        if (!d) return Err(error("EOF while parsing a value"));
        eat();
        if (!is_digit(*d)) return Err(error("invalid number"));
        while (auto e = peek()) {
            if (!is_digit(*e)) break;
            eat();
        }
        fractional = true;
    }
    // Leaving before the conversion means a skipped number is not tested for range: 1e999 passes
    // here but fails when it is built. The null returned only signals success.
    if (!build) return SortedJson();

    std::string text(text_.substr(start, index_ - start));
    if (!fractional) {
        std::string_view digits(text);
        if (!positive) digits.remove_prefix(1);
        std::uint64_t magnitude = 0;
        // The largest unsigned 64-bit value, 18446744073709551615, has 20 digits, so anything
        // longer goes straight to the double path.
        bool fits = digits.size() <= 20;
        for (char ch : digits) {
            auto d = static_cast<std::uint64_t>(ch - '0');
            // Tests before multiplying, because unsigned overflow would wrap silently. With
            // magnitude 1844674407370955161 a next digit of 5 still fits, since (max - 5) / 10 is
            // that same number; a 6 lowers the bound by one and the value becomes a double.
            if (!fits || magnitude > (std::numeric_limits<std::uint64_t>::max() - d) / 10) {
                fits = false;
                break;
            }
            magnitude = magnitude * 10 + d;
        }
        if (fits) {
            if (positive) return SortedJson(magnitude);
            // -0 and magnitudes beyond the signed range become doubles, like any other number
            // that no 64-bit integer holds.
            if (magnitude != 0 && magnitude <= (std::uint64_t{1} << 63))
                return SortedJson(static_cast<std::int64_t>(0 - magnitude));
            // Converting first and negating after keeps the sign of "-0" as -0.0, which an integer
            // zero cannot hold.
            return SortedJson(-static_cast<double>(magnitude));
        }
    }
    // Reached by fractions, exponents and integers too large for 64 bits. No end pointer is needed
    // because the grammar above has already accepted every byte of the text.
    double v = parse_double_c(text);
    // The grammar admits no spelling of infinity, so an infinite result can only mean overflow.
    // Values too small for a double are not refused.
    if (std::isinf(v)) return Err(error("number out of range"));
    return SortedJson(v);
}

// Expects the opening quote to be eaten and ends just after the closing one. Plain bytes are
// copied in runs between escapes. With `build` false the returned text is incomplete, and
// skip_value looks only at whether the call succeeded.
JsonResult<std::string> Reader::string_impl(bool build) {
    std::string out;
    while (true) {
        std::size_t run = index_;
        while (index_ < text_.size()) {
            auto c = static_cast<unsigned char>(text_[index_]);
            if (c == '"' || c == '\\' || c < 0x20) break;
            ++index_;
        }
        if (build) out.append(text_.substr(run, index_ - run));
        if (index_ == text_.size()) return Err(error("EOF while parsing a string"));
        auto c = static_cast<unsigned char>(text_[index_]);
        if (c == '"') {
            ++index_;
            // The check covers the finished string, so a bad byte is reported just after the
            // closing quote and not where it stands. A skipped string is not checked for UTF-8.
            if (build && !is_valid_utf8(out)) return Err(error("invalid unicode code point"));
            return out;
        }
        if (c != '\\') {
            // Eaten first so that the column includes it. A raw line feed is therefore reported at
            // column 0 of the following line.
            ++index_;
            return Err(error("control character (\\u0000-\\u001F) found while parsing a string"));
        }
        ++index_;
        if (index_ == text_.size()) return Err(error("EOF while parsing a string"));
        auto esc = static_cast<unsigned char>(text_[index_++]);
        switch (esc) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                auto hex4 = [this]() -> JsonResult<char32_t> {
                    // index_ never exceeds the size here, so the subtraction cannot wrap. Moving
                    // to the end places the error after the last byte of the cut-off escape.
                    if (text_.size() - index_ < 4) {
                        index_ = text_.size();
                        return Err(error("EOF while parsing a string"));
                    }
                    char32_t v = 0;
                    bool ok = true;
                    for (int k = 0; k < 4; ++k) {
                        int h = hex_digit(static_cast<unsigned char>(text_[index_ + k]));
                        // A bad digit does not stop the loop: all four bytes are consumed first,
                        // so the error position falls after the whole group whichever digit was
                        // wrong.
                        if (h < 0) ok = false;
                        v = (v << 4) | static_cast<char32_t>(h < 0 ? 0 : h);
                    }
                    index_ += 4;
                    if (!ok) return Err(error("invalid escape"));
                    return v;
                };
                auto n = hex4();
                if (!n) return Err(std::move(n).error());
                char32_t cp = *n;
                // A skipped string only needs its four digits: whether they form a valid
                // character matters only to a value that is kept.
                if (!build) break;
                // A trailing surrogate is valid only as the second half of a pair, and that half
                // is read further down, so one met here has no partner.
                if (cp >= 0xDC00 && cp <= 0xDFFF) return Err(error("lone leading surrogate in hex escape"));
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    // A leading surrogate must be followed by an escaped trailing one.
                    for (char want : {'\\', 'u'}) {
                        // Each byte is consumed before its result is judged, so the error lands
                        // just after the first one that differs from the expected backslash or u.
                        if (index_ == text_.size()) return Err(error("EOF while parsing a string"));
                        bool match = text_[index_] == want;
                        ++index_;
                        if (!match) return Err(error("unexpected end of hex escape"));
                    }
                    auto n2 = hex4();
                    if (!n2) return Err(std::move(n2).error());
                    if (*n2 < 0xDC00 || *n2 > 0xDFFF) return Err(error("lone leading surrogate in hex escape"));
                    // Each half carries ten bits. For D83D and DE00 the sum is 0x10000 + 0xF400 +
                    // 0x200, which is U+1F600.
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (*n2 - 0xDC00);
                }
                if (build) push_utf8(out, cp);
                break;
            }
            default: return Err(error("invalid escape"));
        }
    }
}

JsonResult<std::string> Reader::string_body() { return string_impl(true); }

// Does not skip blanks, so the cursor must already be at the value. A scalar is read in full to be
// named, and if it is malformed its own syntax error is returned instead of the type error.
JsonError Reader::peek_invalid_type(std::string_view expecting) {
    auto c = peek();
    std::string found;
    if (!c) return peek_error("expected value");
    switch (*c) {
        case 'n': {
            eat();
            if (auto st = ident("ull"); !st) return std::move(st).error();
            found = "null";
            break;
        }
        case 't':
        case 'f': {
            eat();
            bool v = *c == 't';
            if (auto st = ident(v ? "rue" : "alse"); !st) return std::move(st).error();
            found = detail::unexpected_bool(v);
            break;
        }
        case '"': {
            eat();
            auto s = string_impl(true);
            if (!s) return std::move(s).error();
            found = detail::unexpected_string(*s);
            break;
        }
        // Brackets are named without being eaten, so the position stays just before them: a "["
        // that opens the text gives column 0, while a lone 5 gives column 1.
        case '[': found = "sequence"; break;
        case '{': found = "map"; break;
        default: {
            if (*c != '-' && !is_digit(*c)) return peek_error("expected value");
            auto n = number_value(true);
            if (!n) return std::move(n).error();
            // The unsigned test has to come first, because is_number_integer also holds for
            // unsigned numbers.
            if (n->is_number_unsigned())
                found = detail::unexpected_unsigned(n->get<std::uint64_t>());
            else if (n->is_number_integer())
                found = detail::unexpected_signed(n->get<std::int64_t>());
            else
                found = detail::unexpected_float(n->get<double>());
        }
    }
    return fix_position(JsonError{detail::invalid_type(found, expecting)});
}

// Call it before eating the bracket, so the error points at the bracket itself, and pair each
// success with leave(). With a limit of 128 the counter is 1 after 127 open brackets, and the next
// one brings it to 0.
JsonStatus Reader::enter() {
    if (--remaining_depth_ == 0) return Err(peek_error("recursion limit exceeded"));
    return ok_unit;
}

JsonResult<std::optional<unsigned char>> Reader::next_member(bool& first, char close, const char* eof_text,
                                                             const char* expected_text) {
    auto c = peek_after_blanks();
    if (!c) return Err(peek_error(eof_text));
    // Tested before any comma handling, which is what lets empty brackets through and ends the
    // walk after the last member.
    if (*c == close) return std::optional<unsigned char>{};
    // A comma is a separator only after a first member. In "[,1]" the comma is handed back as the
    // start of a member, and the caller then rejects it as a value or a key.
    if (*c == ',' && !first) {
        eat();
        c = peek_after_blanks();
    } else if (first) {
        first = false;
    } else {
        return Err(peek_error(expected_text));
    }
    if (!c) return Err(peek_error("EOF while parsing a value"));
    // Only a comma just eaten can lead here, since a bracket without one was already handled
    // above.
    if (*c == close) return Err(peek_error("trailing comma"));
    return c;
}

JsonResult<bool> Reader::next_element(bool& first) {
    auto c = next_member(first, ']', "EOF while parsing a list", "expected `,` or `]`");
    if (!c) return Err(std::move(c).error());
    return c.value().has_value();
}

// Leaves the cursor just after the key's closing quote, so object_colon must run before the value
// is read.
JsonResult<std::optional<std::string>> Reader::next_key(bool& first) {
    auto c = next_member(first, '}', "EOF while parsing an object", "expected `,` or `}`");
    if (!c) return Err(std::move(c).error());
    if (!c.value()) return std::optional<std::string>{};
    if (*c.value() != '"') return Err(peek_error("key must be a string"));
    eat();
    auto key = string_impl(true);
    if (!key) return Err(std::move(key).error());
    return std::optional<std::string>(std::move(key).value());
}

JsonStatus Reader::object_colon() {
    auto c = peek_after_blanks();
    if (!c) return Err(peek_error("EOF while parsing an object"));
    if (*c != ':') return Err(peek_error("expected `:`"));
    eat();
    return ok_unit;
}

// After a full walk with next_element the cursor is already at the bracket and only the first
// branch applies. The others describe what is left over when a caller stops earlier: ",]" is a
// trailing comma, ",5" is trailing characters at the 5.
JsonStatus Reader::end_seq() {
    auto c = peek_after_blanks();
    if (!c) return Err(peek_error("EOF while parsing a list"));
    if (*c == ']') {
        eat();
        return ok_unit;
    }
    if (*c == ',') {
        eat();
        auto d = peek_after_blanks();
        if (d && *d == ']') return Err(peek_error("trailing comma"));
    }
    return Err(peek_error("trailing characters"));
}

JsonStatus Reader::end_map() {
    auto c = peek_after_blanks();
    if (!c) return Err(peek_error("EOF while parsing an object"));
    if (*c == '}') {
        eat();
        return ok_unit;
    }
    // The comma is not eaten, so the error points at it and not at what follows.
    if (*c == ',') return Err(peek_error("trailing comma"));
    return Err(peek_error("trailing characters"));
}

JsonStatus Reader::end() {
    if (peek_after_blanks()) return Err(peek_error("trailing characters"));
    return ok_unit;
}

// Builds the tree by calling itself for each member, so enter() is also what bounds the use of the
// call stack. Errors are returned at once without restoring the depth, which leaves the reader
// unfit for further use after a failure.
JsonResult<SortedJson> Reader::any_value() {
    auto c = peek_after_blanks();
    if (!c) return Err(peek_error("EOF while parsing a value"));
    switch (*c) {
        case 'n': {
            eat();
            if (auto st = ident("ull"); !st) return Err(std::move(st).error());
            return SortedJson(nullptr);
        }
        case 't':
        case 'f': {
            eat();
            bool v = *c == 't';
            if (auto st = ident(v ? "rue" : "alse"); !st) return Err(std::move(st).error());
            return SortedJson(v);
        }
        case '"': {
            eat();
            auto s = string_impl(true);
            if (!s) return Err(std::move(s).error());
            return SortedJson(std::move(s).value());
        }
        case '[': {
            if (auto st = enter(); !st) return Err(std::move(st).error());
            eat();
            SortedJson arr = SortedJson::array();
            bool first = true;
            while (true) {
                auto more = next_element(first);
                if (!more) return Err(std::move(more).error());
                if (!*more) break;
                auto v = any_value();
                if (!v) return v;
                arr.push_back(std::move(v).value());
            }
            // Gives the level back once the array is done, so the limit counts brackets open at
            // the same time and not their total: "[[],[]]" needs two levels, not three.
            leave();
            if (auto st = end_seq(); !st) return Err(std::move(st).error());
            return arr;
        }
        case '{': {
            if (auto st = enter(); !st) return Err(std::move(st).error());
            eat();
            SortedJson obj = SortedJson::object();
            bool first = true;
            while (true) {
                auto key = next_key(first);
                if (!key) return Err(std::move(key).error());
                // An empty optional means the closing brace was reached; it is still unread and is
                // consumed by end_map below.
                if (!*key) break;
                if (auto st = object_colon(); !st) return Err(std::move(st).error());
                auto v = any_value();
                if (!v) return v;
                obj[std::move(**key)] = std::move(v).value();  // the later of two equal keys wins
            }
            leave();
            if (auto st = end_map(); !st) return Err(std::move(st).error());
            return obj;
        }
        default:
            if (*c == '-' || is_digit(*c)) return number_value(true);
            return Err(peek_error("expected value"));
    }
}

// Skipped values are checked for syntax but build nothing and keep no recursion: an explicit
// stack of open brackets, so that deep nesting inside an ignored key cannot exhaust the stack.
JsonStatus Reader::skip_value() {
    // Holds the brackets still open, innermost last. For {"a":[1]} it grows to two entries, the 1
    // is checked, and the two closing brackets empty it, which ends the call. The depth limit
    // plays no part here, as the stack lives on the heap.
    std::vector<unsigned char> open;
    while (true) {
        auto c = peek_after_blanks();
        if (!c) return Err(peek_error("EOF while parsing a value"));
        bool opened = false;
        switch (*c) {
            case 'n':
                eat();
                if (auto st = ident("ull"); !st) return st;
                break;
            case 't':
                eat();
                if (auto st = ident("rue"); !st) return st;
                break;
            case 'f':
                eat();
                if (auto st = ident("alse"); !st) return st;
                break;
            case '"': {
                eat();
                auto s = string_impl(false);
                if (!s) return Err(std::move(s).error());
                break;
            }
            case '[':
            case '{':
                open.push_back(*c);
                eat();
                opened = true;
                break;
            default: {
                if (*c != '-' && !is_digit(*c)) return Err(peek_error("expected value"));
                auto n = number_value(false);
                if (!n) return Err(std::move(n).error());
            }
        }
        // Nothing open after a value means the value was a scalar standing alone, so the skip is
        // complete.
        if (open.empty()) return ok_unit;
        // Right after an opening bracket a comma is not a separator, but a closing bracket is
        // fine. In "[,1]" the comma therefore falls through to the next turn and fails as
        // "expected value".
        bool accept_comma = !opened;
        // Close every bracket that ends here; stop where the next value or key begins.
        while (true) {
            auto d = peek_after_blanks();
            unsigned char frame = open.back();
            if (!d) return Err(peek_error(frame == '[' ? "EOF while parsing a list" : "EOF while parsing an object"));
            if (*d == ',' && accept_comma) {
                eat();
                // Only the comma is consumed here; the next turn demands a value or key after it.
                // So "[1,]" fails as "expected value" in skipped text, where next_member would say
                // "trailing comma".
                break;
            }
            if ((*d == ']' && frame == '[') || (*d == '}' && frame == '{')) {
                eat();
                open.pop_back();
                if (open.empty()) return ok_unit;
                // A container that has just closed is itself a finished member of the one around
                // it, so a comma or another closing bracket may follow.
                accept_comma = true;
                continue;
            }
            // After a finished member only a comma or the matching bracket is allowed, so "[1}"
            // fails here. Without a finished member the byte must begin the first value or key.
            if (accept_comma) return Err(peek_error(frame == '[' ? "expected `,` or `]`" : "expected `,` or `}`"));
            break;
        }
        // Inside an object the key and colon are consumed here, so the top of the loop finds a
        // value in both kinds of container.
        if (open.back() == '{') {
            auto k = peek_after_blanks();
            if (!k) return Err(peek_error("EOF while parsing an object"));
            if (*k != '"') return Err(peek_error("key must be a string"));
            eat();
            auto s = string_impl(false);
            if (!s) return Err(std::move(s).error());
            if (auto st = object_colon(); !st) return st;
        }
    }
}

JsonResult<SortedJson> parse_value(std::string_view text, std::size_t depth_limit) {
    Reader r(text, depth_limit);
    auto v = r.any_value();
    if (!v) return v;
    if (auto st = r.end(); !st) return Err(std::move(st).error());
    return v;
}

}  // namespace brisvale::json_strict
