#pragma once
// Strict JSON reading for files and replies that must be exact: one value, nothing after it but
// blanks, no byte-order mark, no comments, no trailing commas. Failures carry the position where
// they were found ("expected value at line 1 column 1") in the wording players and maintainers
// already see in the field, so texts stay stable across releases.
//
// Two ways in:
//  - parse_value: any JSON value as a SortedJson tree (objects in byte order of their keys, the
//    later of two equal keys kept), nested at most 127 levels deep by default.
//  - parse_document with a Decoder: typed records declared field by field. A record may be given
//    as an object (any key order; unknown keys skipped with their values; a known key twice is
//    "duplicate field `x`"; the first missing required field in declaration order is
//    "missing field `x`") or as an array of its field values in declaration order.
//
// Positions: line is 1-based; column counts the bytes of that line consumed when the fault was
// seen (0 right after a line feed). Errors found while looking at a character point at that
// character; errors about a whole value point just after it; errors about a whole record point
// just after its closing bracket.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lib/json.h"
#include "lib/result.h"

namespace brisvale::json_strict {

struct JsonError {
    std::string description;  // e.g. "missing field `files`"
    std::size_t line = 0;     // 0 while no position is known yet
    std::size_t column = 0;

    // "missing field `files` at line 1 column 20"; the bare description when no position is known.
    std::string message() const;
    bool operator==(const JsonError&) const = default;
};

template <class T>
using JsonResult = Result<T, JsonError>;
using JsonStatus = Status<JsonError>;

// Arrays and objects may nest 127 levels; the 128th opening bracket fails with
// "recursion limit exceeded".
inline constexpr std::size_t kDefaultDepthLimit = 128;

// Any JSON value. Integers from 0 to 2^64-1 become unsigned numbers, negative integers that fit
// in 64 bits signed ones, everything else a double.
JsonResult<SortedJson> parse_value(std::string_view text, std::size_t depth_limit = kDefaultDepthLimit);

// A cursor over the bytes being read. Decoders use it; callers normally only pass it along.
class Reader {
public:
    explicit Reader(std::string_view text, std::size_t depth_limit = kDefaultDepthLimit);

    // Skips blanks (space, tab, line feed, carriage return) and returns the next byte unread.
    std::optional<unsigned char> peek_after_blanks();
    std::optional<unsigned char> peek() const;
    void eat() { ++index_; }
    std::size_t index() const { return index_; }

    // An error positioned at the next byte (the one just looked at) or after the bytes consumed.
    JsonError peek_error(std::string description) const;
    JsonError error(std::string description) const;
    // Gives an error without position the position after the bytes consumed so far.
    JsonError fix_position(JsonError e) const;
    // "invalid type: <what is here>, expected <expecting>"; consumes a scalar value it names.
    JsonError peek_invalid_type(std::string_view expecting);

    // Reads the rest of a string whose opening quote has been eaten.
    JsonResult<std::string> string_body();
    // Checks the exact letters of `null`, `true`, `false` after their first letter.
    JsonStatus ident(std::string_view rest);
    // Any value, skipped with full syntax checks.
    JsonStatus skip_value();
    // Any value as a tree.
    JsonResult<SortedJson> any_value();
    // After the document's value: only blanks may follow ("trailing characters").
    JsonStatus end();

    // Depth bookkeeping around an opening bracket that is being looked at (not yet eaten).
    JsonStatus enter();
    void leave() { ++remaining_depth_; }

    // Sequence and map walking, after the opening bracket was eaten. `first` starts true.
    // True when an element follows (the cursor is at it); false at the closing bracket (not eaten).
    JsonResult<bool> next_element(bool& first);
    // The next key, or nothing at the closing brace (not eaten).
    JsonResult<std::optional<std::string>> next_key(bool& first);
    JsonStatus object_colon();
    JsonStatus end_seq();
    JsonStatus end_map();

private:
    // The walk shared by next_element and next_key: the character that starts the next member
    // (its comma eaten), or nothing at `close` (not eaten).
    JsonResult<std::optional<unsigned char>> next_member(bool& first, char close, const char* eof_text,
                                                         const char* expected_text);
    // A number at the cursor (sign not yet eaten); with `build` false only its syntax is checked.
    JsonResult<SortedJson> number_value(bool build);
    JsonResult<std::string> string_impl(bool build);
    struct Position {
        std::size_t line;
        std::size_t column;
    };
    Position position_of(std::size_t index) const;

    std::string_view text_;
    std::size_t index_ = 0;
    std::size_t remaining_depth_;
};

template <class T>
using Decoder = std::function<JsonResult<T>(Reader&)>;

// Scalars: a JSON string ("a string"), an integer 0..2^64-1 ("u64"), true/false ("a boolean").
Decoder<std::string> text();
Decoder<std::uint64_t> u64();
Decoder<bool> boolean();

// Walks `[...]` calling `element` for each value; anything else is "invalid type: ..., expected
// <expecting>". Building block of list_of and friends.
JsonStatus read_seq(Reader& r, std::string_view expecting, const std::function<JsonStatus(Reader&)>& element);
// Walks `{...}` calling `member` with each key once the cursor is at its value.
JsonStatus read_map(Reader& r, std::string_view expecting,
                    const std::function<JsonStatus(Reader&, std::string)>& member);

// A JSON array of values ("a sequence").
template <class T>
Decoder<std::vector<T>> list_of(Decoder<T> element) {
    return [element = std::move(element)](Reader& r) -> JsonResult<std::vector<T>> {
        std::vector<T> out;
        auto st = read_seq(r, "a sequence", [&](Reader& rr) -> JsonStatus {
            auto v = element(rr);
            if (!v) return Err(std::move(v).error());
            out.push_back(std::move(v).value());
            return ok_unit;
        });
        if (!st) return Err(std::move(st).error());
        return out;
    };
}
Decoder<std::vector<std::string>> text_list();
// A JSON array of strings kept once each in byte order ("a sequence").
Decoder<std::set<std::string>> text_set();

// A JSON object from key text to value ("a map"); of two equal keys the later one wins.
template <class T>
Decoder<std::unordered_map<std::string, T>> map_of(Decoder<T> value) {
    return [value = std::move(value)](Reader& r) -> JsonResult<std::unordered_map<std::string, T>> {
        std::unordered_map<std::string, T> out;
        auto st = read_map(r, "a map", [&](Reader& rr, std::string key) -> JsonStatus {
            auto v = value(rr);
            if (!v) return Err(std::move(v).error());
            out.insert_or_assign(std::move(key), std::move(v).value());
            return ok_unit;
        });
        if (!st) return Err(std::move(st).error());
        return out;
    };
}

// `null` gives nothing; anything else is read by `inner`.
template <class T>
Decoder<std::optional<T>> nullable(Decoder<T> inner) {
    return [inner = std::move(inner)](Reader& r) -> JsonResult<std::optional<T>> {
        auto c = r.peek_after_blanks();
        if (c && *c == 'n') {
            r.eat();
            auto st = r.ident("ull");
            if (!st) return Err(std::move(st).error());
            return std::optional<T>{};
        }
        auto v = inner(r);
        if (!v) return Err(std::move(v).error());
        return std::optional<T>(std::move(v).value());
    };
}

// Records ---------------------------------------------------------------------------------------

// The names and required flags of a record's fields, in declaration order.
struct RecordShape {
    std::string name;  // "Manifest": expectations read "struct Manifest"
    std::vector<std::string> field_names;
    std::vector<bool> required;
};

// Reads one record as object or array; `read_field(i, r)` reads field i's value at the cursor.
JsonStatus read_record(Reader& r, const RecordShape& shape,
                       const std::function<JsonStatus(std::size_t, Reader&)>& read_field);

template <class R>
struct FieldSpec {
    std::string name;
    bool required;
    std::function<JsonStatus(Reader&, R&)> read;
};

template <class R, class T>
FieldSpec<R> required_field(std::string name, T R::*member, Decoder<T> decoder) {
    return FieldSpec<R>{std::move(name), true, [member, decoder = std::move(decoder)](Reader& r, R& rec) -> JsonStatus {
                            auto v = decoder(r);
                            if (!v) return Err(std::move(v).error());
                            rec.*member = std::move(v).value();
                            return ok_unit;
                        }};
}

// A field that may be left out; the member then keeps the value the record is built with.
template <class R, class T>
FieldSpec<R> optional_field(std::string name, T R::*member, Decoder<T> decoder) {
    auto f = required_field(std::move(name), member, std::move(decoder));
    f.required = false;
    return f;
}

// A record type's fields in declaration order. Usage:
//   const RecordSpec<ManifestFile> spec{"ManifestFile", {required_field("path", &ManifestFile::path, text()), ...}};
//   auto m = parse_document(body, record(spec));
template <class R>
class RecordSpec {
public:
    RecordSpec(std::string name, std::vector<FieldSpec<R>> fields) : fields_(std::move(fields)) {
        shape_.name = std::move(name);
        for (const auto& f : fields_) {
            shape_.field_names.push_back(f.name);
            shape_.required.push_back(f.required);
        }
    }

    JsonResult<R> decode(Reader& r) const {
        R rec{};
        auto st = read_record(r, shape_, [&](std::size_t i, Reader& rr) { return fields_[i].read(rr, rec); });
        if (!st) return Err(std::move(st).error());
        return rec;
    }

private:
    RecordShape shape_;
    std::vector<FieldSpec<R>> fields_;
};

template <class R>
Decoder<R> record(std::shared_ptr<const RecordSpec<R>> spec) {
    return [spec = std::move(spec)](Reader& r) { return spec->decode(r); };
}
template <class R>
Decoder<R> record(const RecordSpec<R>& spec) {
    return record(std::make_shared<const RecordSpec<R>>(spec));
}

// One whole document read by `decoder`, blanks allowed around it, nothing else after it.
template <class T>
JsonResult<T> parse_document(std::string_view text, const Decoder<T>& decoder,
                             std::size_t depth_limit = kDefaultDepthLimit) {
    Reader r(text, depth_limit);
    auto v = decoder(r);
    if (!v) return v;
    auto st = r.end();
    if (!st) return Err(std::move(st).error());
    return v;
}

}  // namespace brisvale::json_strict
