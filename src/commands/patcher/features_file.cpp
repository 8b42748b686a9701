#include "commands/patcher/features_file.h"

#include <locale.h>
#include <unistd.h>
#include <wctype.h>

#include <cerrno>
#include <clocale>
#include <cwctype>

#include "lib/files/whole_file.h"
#include "lib/files/working_names.h"
#include "lib/json.h"
#include "lib/json_strict/json_strict.h"
#include "lib/text/ascii.h"

namespace brisvale::patcher {
namespace {

namespace js = brisvale::json_strict;

const js::RecordSpec<FeaturesFile>& features_spec() {
    static const js::RecordSpec<FeaturesFile> spec{
        "FeaturesFile",
        {js::optional_field("disabled", &FeaturesFile::disabled, js::text_set())},
    };
    return spec;
}

// One code point from UTF-8; invalid bytes pass through as themselves (-1 marks them).
struct Decoded {
    char32_t cp;
    std::size_t len;
};

Decoded decode_utf8(std::string_view s, std::size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    auto cont = [&](std::size_t k) {
        return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
    };
    if (c < 0x80) return {c, 1};
    if ((c & 0xE0) == 0xC0 && cont(1)) return {char32_t(((c & 0x1F) << 6) | (s[i + 1] & 0x3F)), 2};
    if ((c & 0xF0) == 0xE0 && cont(1) && cont(2))
        return {char32_t(((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F)), 3};
    if ((c & 0xF8) == 0xF0 && cont(1) && cont(2) && cont(3))
        return {char32_t(((c & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F)),
                4};
    return {char32_t(0xFFFFFFFF), 1};
}

void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

locale_t utf8_locale() {
    static locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    return loc;
}

bool is_cased_letter(char32_t cp) {
    locale_t loc = utf8_locale();
    if (!loc) return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z');
    return iswalpha_l(wint_t(cp), loc) &&
           (towlower_l(wint_t(cp), loc) != wint_t(cp) || towupper_l(wint_t(cp), loc) != wint_t(cp));
}

}  // namespace

std::filesystem::path features_file_path(const std::filesystem::path& install_dir) {
    return install_dir / kFeaturesFileName;
}

std::set<std::string> read_features_file(const std::filesystem::path& install_dir) {
    // Read on the window's thread by the HD commands: a named pipe there must not hold it. Only a
    // regular file of that name is the list; a link there is nobody's list.
    auto bytes = read_regular_file(features_file_path(install_dir), Links::Refuse);
    if (!bytes) return {};
    auto parsed = js::parse_document(bytes.value(), js::record(features_spec()));
    if (!parsed) return {};
    return std::move(parsed).value().disabled;
}

Result<std::string, std::string> features_file_text(const std::set<std::string>& disabled) {
    std::string out = "{\n  \"disabled\": [";
    try {
        bool first = true;
        for (const auto& entry : disabled) {
            out += first ? "\n    " : ",\n    ";
            first = false;
            out += Json(entry).dump(-1, ' ', false, Json::error_handler_t::strict);
        }
        if (!first) out += "\n  ";
    } catch (const std::exception& e) {
        return Err(std::string(e.what()));
    }
    out += "]\n}";
    return out;
}

Status<FeaturesWriteError> write_features_file(const std::filesystem::path& install_dir,
                                               const std::set<std::string>& disabled) {
    auto text = features_file_text(disabled);
    if (!text) return Err(FeaturesWriteError{FeaturesWriteError::Kind::Serialize, text.error()});

    auto target = features_file_path(install_dir);
    auto temp = target;
    temp += kRewriteMark;
    // The temporary file is ours alone: a link there is not written through, and what is at
    // its name (a link, a pipe) is taken away, never waited on.
    ::unlink(temp.c_str());
    auto written = write_regular_file(temp, text.value(), Links::Refuse);
    if (!written) {
        if (!written.error().kind) ::unlink(temp.c_str());
        return Err(FeaturesWriteError{FeaturesWriteError::Kind::Io, written.error().message()});
    }
    // The rename replaces the name itself, whatever is there; a link there is not followed.
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int e = errno;
        ::unlink(temp.c_str());
        return Err(FeaturesWriteError{FeaturesWriteError::Kind::Io, FileError{target, e}.message()});
    }
    return ok_unit;
}

std::string lowercase_path(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    locale_t loc = utf8_locale();
    std::size_t i = 0;
    while (i < path.size()) {
        unsigned char c = static_cast<unsigned char>(path[i]);
        if (c < 0x80) {
            out.push_back(ascii_lower(char(c)));
            ++i;
            continue;
        }
        Decoded d = decode_utf8(path, i);
        if (d.cp == char32_t(0xFFFFFFFF)) {
            out.append(path.substr(i, d.len));
            i += d.len;
            continue;
        }
        if (d.cp == 0x130) {
            // Capital I with dot above lower-cases to i followed by a combining dot.
            out += "i\xCC\x87";
        } else if (d.cp == 0x3A3) {
            // Capital sigma at the end of a word becomes the final form.
            bool after_letter = false;
            if (!out.empty()) {
                std::size_t k = out.size() - 1;
                while (k > 0 && (static_cast<unsigned char>(out[k]) & 0xC0) == 0x80) --k;
                after_letter = is_cased_letter(decode_utf8(out, k).cp);
            }
            bool before_letter = i + d.len < path.size() && is_cased_letter(decode_utf8(path, i + d.len).cp);
            append_utf8(out, after_letter && !before_letter ? char32_t(0x3C2) : char32_t(0x3C3));
        } else {
            append_utf8(out, loc ? char32_t(towlower_l(wint_t(d.cp), loc)) : d.cp);
        }
        i += d.len;
    }
    return out;
}

}  // namespace brisvale::patcher
