#pragma once
// One call from the page-side interface, as it arrives (JSON text), the check that it came from
// the app's own page in the top frame, and the reply envelope that goes back.
#include <optional>
#include <string>
#include <string_view>

#include "lib/bridge/command_args.h"
#include "lib/bridge/command_spec.h"
#include "lib/json.h"
#include "lib/result.h"

namespace brisvale::platform {

enum class CallKind { Command, Facility };

struct PageMessage {
    std::string token;
    CallKind kind;
    std::string name;
    CommandPayload payload;  // the arguments, or a bytes payload
};

// Reads {t, kind: "invoke" | "facility", name, args, bytes}; an error text for anything else.
Result<PageMessage, std::string> parse_page_message(std::string_view text);

// A message is taken only when the view shows the app's own origin and the message carries the
// token that only the interface injected into that view's top frame knows: frames of other
// origins, and pages the window was somehow led to, get a refusal instead of an answer.
bool message_from_own_page(std::string_view view_uri, std::string_view message_token, std::string_view token);

inline constexpr std::string_view kRefusedText = "refused: the call did not come from the launcher's own page";

// {"ok":true,"value":...} or {"ok":false,"error":"text"} as JSON text.
std::string reply_envelope(const CommandReply& reply);

std::string command_not_found_text(std::string_view name);
std::string facility_not_found_text(std::string_view name);

// A random token of 32 hexadecimal digits from the system's random source.
std::string new_page_token();

}  // namespace brisvale::platform
