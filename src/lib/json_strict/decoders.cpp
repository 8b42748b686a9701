// Typed decoders: scalars, sequences, maps and records given as objects or arrays.
#include <fmt/format.h>

#include "lib/json_strict/json_strict.h"
#include "lib/json_strict/unexpected.h"

namespace brisvale::json_strict {

namespace {

// JSON allows no leading plus sign or point, so these bytes are enough to tell a number from the
// other values.
bool starts_number(unsigned char c) { return c == '-' || (c >= '0' && c <= '9'); }

}  // namespace

Decoder<std::string> text() {
    return [](Reader& r) -> JsonResult<std::string> {
        auto c = r.peek_after_blanks();
        if (!c) return Err(r.peek_error("EOF while parsing a value"));
        if (*c != '"') return Err(r.peek_invalid_type("a string"));
        r.eat();
        return r.string_body();
    };
}

Decoder<std::uint64_t> u64() {
    return [](Reader& r) -> JsonResult<std::uint64_t> {
        auto c = r.peek_after_blanks();
        if (!c) return Err(r.peek_error("EOF while parsing a value"));
        if (!starts_number(*c)) return Err(r.peek_invalid_type("u64"));
        // The whole number is parsed first and judged afterwards by the type it was stored as, so
        // that the error can quote the value found.
        auto n = r.any_value();
        if (!n) return Err(std::move(n).error());
        // This test has to come first: is_number_integer is also true for unsigned values, and 7
        // would otherwise be refused as out of range.
        if (n->is_number_unsigned()) return n->get<std::uint64_t>();
        // A negative integer has the right type but a value out of range; a fraction the wrong type.
        if (n->is_number_integer())
            return Err(r.fix_position(
                JsonError{detail::invalid_value(detail::unexpected_signed(n->get<std::int64_t>()), "u64")}));
        return Err(r.fix_position(JsonError{detail::invalid_type(detail::unexpected_float(n->get<double>()), "u64")}));
    };
}

Decoder<bool> boolean() {
    return [](Reader& r) -> JsonResult<bool> {
        auto c = r.peek_after_blanks();
        if (!c) return Err(r.peek_error("EOF while parsing a value"));
        if (*c != 't' && *c != 'f') return Err(r.peek_invalid_type("a boolean"));
        r.eat();
        bool v = *c == 't';
        // The first letter alone picks the literal; ident then has to match what is left of it,
        // "rue" after t or "alse" after f.
        auto st = r.ident(v ? "rue" : "alse");
        if (!st) return Err(std::move(st).error());
        return v;
    };
}

// Calls `element` once for each item, with the reader standing before it; the callback must
// consume exactly that one value. Once enter has succeeded, a failure breaks out of the loop
// instead of returning, so that leave still pairs with enter and the closing bracket is still
// looked for. When an item failed, its error is the one answered and the result of end_seq is
// dropped.
JsonStatus read_seq(Reader& r, std::string_view expecting, const std::function<JsonStatus(Reader&)>& element) {
    auto c = r.peek_after_blanks();
    if (!c) return Err(r.peek_error("EOF while parsing a value"));
    if (*c != '[') return Err(r.peek_invalid_type(expecting));
    if (auto st = r.enter(); !st) return st;
    r.eat();
    JsonStatus visit = ok_unit;
    bool first = true;
    while (true) {
        auto more = r.next_element(first);
        if (!more) {
            visit = Err(std::move(more).error());
            break;
        }
        if (!*more) break;
        visit = element(r);
        if (!visit) break;
    }
    r.leave();
    JsonStatus closing = r.end_seq();
    if (!visit) return Err(r.fix_position(std::move(visit).error()));
    return closing;
}

// The object counterpart of read_seq, with the same pairing of enter and leave and the same
// precedence of errors. `member` receives the key with the colon already read and must consume the
// value. Repeated keys are handed on as they come, so a caller that minds duplicates has to check
// for them itself.
JsonStatus read_map(Reader& r, std::string_view expecting,
                    const std::function<JsonStatus(Reader&, std::string)>& member) {
    auto c = r.peek_after_blanks();
    if (!c) return Err(r.peek_error("EOF while parsing a value"));
    if (*c != '{') return Err(r.peek_invalid_type(expecting));
    if (auto st = r.enter(); !st) return st;
    r.eat();
    JsonStatus visit = ok_unit;
    bool first = true;
    while (true) {
        auto key = r.next_key(first);
        if (!key) {
            visit = Err(std::move(key).error());
            break;
        }
        if (!*key) break;
        visit = r.object_colon();
        if (!visit) break;
        visit = member(r, std::move(**key));
        if (!visit) break;
    }
    r.leave();
    JsonStatus closing = r.end_map();
    if (!visit) return Err(r.fix_position(std::move(visit).error()));
    return closing;
}

Decoder<std::vector<std::string>> text_list() { return list_of(text()); }

// Duplicates merge without an error: ["a","b","a"] gives a set of two. If an item fails, what was
// gathered so far is discarded.
Decoder<std::set<std::string>> text_set() {
    return [](Reader& r) -> JsonResult<std::set<std::string>> {
        std::set<std::string> out;
        auto element = text();
        auto st = read_seq(r, "a sequence", [&](Reader& rr) -> JsonStatus {
            auto v = element(rr);
            if (!v) return Err(std::move(v).error());
            out.insert(std::move(v).value());
            return ok_unit;
        });
        if (!st) return Err(std::move(st).error());
        return out;
    };
}

namespace {

// Reads a record by position: item i belongs to field i. With three fields of which only the last
// is optional, ["x"] reads field 0, finds no item for field 1 and fails with "invalid length 1",
// while two items succeed. Items beyond the last field are not read here; they are left for
// end_seq in read_record.
JsonStatus visit_record_array(Reader& r, const RecordShape& shape,
                              const std::function<JsonStatus(std::size_t, Reader&)>& read_field) {
    const std::size_t n = shape.field_names.size();
    bool first = true;
    for (std::size_t i = 0; i < n; ++i) {
        auto more = r.next_element(first);
        if (!more) return Err(std::move(more).error());
        if (!*more) {
            // Left-off trailing fields take their defaults; a left-off required one is fatal.
            if (!shape.required[i]) continue;
            return Err(JsonError{fmt::format("invalid length {}, expected struct {} with {} element{}", i, shape.name,
                                             n, n == 1 ? "" : "s")});
        }
        if (auto st = read_field(i, r); !st) return st;
    }
    return ok_unit;
}

// Reads a record by name, with the keys in any order. read_field is not called for an optional
// field that is absent, so the caller must have set its default beforehand.
JsonStatus visit_record_object(Reader& r, const RecordShape& shape,
                               const std::function<JsonStatus(std::size_t, Reader&)>& read_field) {
    const std::size_t n = shape.field_names.size();
    std::vector<bool> seen(n, false);
    bool first = true;
    while (true) {
        auto key = r.next_key(first);
        if (!key) return Err(std::move(key).error());
        if (!*key) break;
        // n stands for a key that matches no field.
        std::size_t idx = n;
        for (std::size_t i = 0; i < n; ++i) {
            if (shape.field_names[i] == **key) {
                idx = i;
                break;
            }
        }
        // Refused before the second value is read, so it cannot overwrite the first. Only known
        // fields are tracked; a repeated unknown key is skipped each time.
        if (idx < n && seen[idx]) return Err(JsonError{fmt::format("duplicate field `{}`", shape.field_names[idx])});
        if (auto st = r.object_colon(); !st) return st;
        if (idx == n) {
            // An unknown key is accepted, but its value must still be consumed, or next_key would
            // meet the value instead of a comma or the closing brace.
            if (auto st = r.skip_value(); !st) return st;
            continue;
        }
        seen[idx] = true;
        if (auto st = read_field(idx, r); !st) return st;
    }
    // Runs only after the object has ended, since a field may come last. The first gap in the
    // shape's order is reported: with a and c required, {"b":1} names a.
    for (std::size_t i = 0; i < n; ++i) {
        if (shape.required[i] && !seen[i])
            return Err(JsonError{fmt::format("missing field `{}`", shape.field_names[i])});
    }
    return ok_unit;
}

}  // namespace

// Accepts a record as an array or an object and passes read_field the field's index in
// shape.field_names, whichever form was used. shape.required is indexed in step with field_names,
// so it needs an entry for each name. read_field must consume exactly one value.
JsonStatus read_record(Reader& r, const RecordShape& shape,
                       const std::function<JsonStatus(std::size_t, Reader&)>& read_field) {
    auto c = r.peek_after_blanks();
    if (!c) return Err(r.peek_error("EOF while parsing a value"));
    if (*c != '[' && *c != '{') return Err(r.peek_invalid_type("struct " + shape.name));
    const bool as_array = *c == '[';
    if (auto st = r.enter(); !st) return st;
    r.eat();
    JsonStatus visit = as_array ? visit_record_array(r, shape, read_field) : visit_record_object(r, shape, read_field);
    r.leave();
    // The closing bracket is looked for even after a failure: an error about the whole record
    // (missing field, wrong length) then points just past it.
    JsonStatus closing = as_array ? r.end_seq() : r.end_map();
    if (!visit) return Err(r.fix_position(std::move(visit).error()));
    return closing;
}

}  // namespace brisvale::json_strict
