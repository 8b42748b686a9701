#pragma once
// The few WebKitGTK calls whose form differs between the versions we build against, behind named
// functions, so the host's logic carries no version checks.
#include <string_view>

#include <webkit2/webkit2.h>

namespace brisvale::platform::compat {

// Runs script in the page's main world and ignores its result and failures.
void evaluate_script(WebKitWebView* view, std::string_view script);

// A web context whose website data (local storage, caches) lives under `data_dir` and survives a
// restart.
WebKitWebContext* new_persistent_context(const char* data_dir, const char* cache_dir);

}  // namespace brisvale::platform::compat
