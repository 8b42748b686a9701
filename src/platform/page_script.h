#pragma once
// The page-side interface (window.brisvale) that the host injects into the top frame before any
// page script runs. See ui/api/brisvale-bridge.d.ts for its shape.
#include <string>
#include <string_view>

#include "platform/render_mode.h"

namespace brisvale::platform {

// Name of the script-message handler the interface posts to.
inline constexpr std::string_view kMessageHandlerName = "brisvale";
// Global function through which the host delivers events to the interface's listeners.
inline constexpr std::string_view kDeliverFunction = "__brisvaleDeliver";

// The script, carrying the per-process `token` that marks messages as coming from it, and the
// test hooks (window.brisvale.__test) when `automation` is set. Painted in `PaintMode::software`,
// it marks the document root data-paint="software" before the page's own scripts and styles
// apply: the style sheet then stands in for the backdrop blurs WebKit does not draw.
std::string page_script(std::string_view token, bool automation, PaintMode paint);

// Script that hands one event to the interface's listeners (JSON texts of name and payload).
std::string event_script(std::string_view event_json, std::string_view payload_json);

}  // namespace brisvale::platform
