/*
 * Turns the page's JSON text into a PageMessage, compares its token with the host's, and writes
 * the reply back as JSON. Parsing checks only the message's form, so a parsed message proves
 * nothing about its sender until message_from_own_page has accepted its token.
 */
#include "platform/page_message.h"

#include <sys/random.h>

#include <cstdio>

#include <openssl/crypto.h>

#include "lib/text/echo_cut.h"
#include "platform/asset_scheme.h"

namespace brisvale::platform {

Result<PageMessage, std::string> parse_page_message(std::string_view text) {
    // With exceptions turned off, broken JSON comes back as a discarded value, which the next line
    // refuses.
    Json message = Json::parse(text, nullptr, false);
    if (message.is_discarded() || !message.is_object()) return Err(std::string("malformed call"));
    auto text_member = [&](const char* key) -> std::optional<std::string> {
        auto it = message.find(key);
        if (it == message.end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    auto token = text_member("t");
    auto kind = text_member("kind");
    auto name = text_member("name");
    // Past this check `kind` has one of two values, so whatever is not "invoke" below is a
    // facility call.
    if (!token || !kind || !name || (*kind != "invoke" && *kind != "facility")) {
        return Err(std::string("malformed call"));
    }
    auto bytes = message.find("bytes");
    const bool is_bytes = bytes != message.end() && bytes->is_boolean() && bytes->get<bool>();
    Json args(nullptr);
    // Moved, not copied: a secret among the arguments keeps one copy, which its command can wipe.
    if (auto it = message.find("args"); it != message.end()) args = std::move(*it);
    // A bytes call drops whatever stood in `args`.
    PageMessage m{*token, *kind == "invoke" ? CallKind::Command : CallKind::Facility, *name,
                  is_bytes ? CommandPayload::bytes() : CommandPayload::json(std::move(args))};
    return m;
}

bool message_from_own_page(std::string_view view_uri, std::string_view message_token, std::string_view token) {
    // An empty host token would otherwise equal an empty message token, and the comparison below
    // needs equal lengths.
    if (!is_app_uri(view_uri) || token.empty() || message_token.size() != token.size()) return false;
    return CRYPTO_memcmp(message_token.data(), token.data(), token.size()) == 0;
}

std::string reply_envelope(const CommandReply& reply) {
    Json envelope = Json::object();
    envelope["ok"] = reply.ok();
    if (reply.ok()) {
        envelope["value"] = reply.value();
    } else {
        envelope["error"] = reply.error();
    }
    // Text that is not valid UTF-8 gets replacement characters here; the default handler would
    // throw.
    return envelope.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string command_not_found_text(std::string_view name) { return "Command " + cut_for_echo(name) + " not found"; }

std::string facility_not_found_text(std::string_view name) { return "Facility " + cut_for_echo(name) + " not found"; }

std::string new_page_token() {
    unsigned char raw[16] = {};
    std::size_t got = 0;
    while (got < sizeof raw) {
        // May deliver fewer bytes than asked, so the loop continues from `got`.
        auto n = getrandom(raw + got, sizeof raw - got, 0);
        if (n > 0) got += static_cast<std::size_t>(n);
    }
    std::string token;
    // Two digits and the terminating null: byte 0x0a gives "0a".
    char hex[3];
    for (unsigned char b : raw) {
        std::snprintf(hex, sizeof hex, "%02x", b);
        token += hex;
    }
    return token;
}

}  // namespace brisvale::platform
