#pragma once
#include <string>

namespace brisvale::platform {

class FacilityRegistry;
struct FacilityContext;

// "opener.openUrl" {url} -> null: opens an http, https, mailto or tel address in the system's
// default handler; anything else is refused with a clear text. Under --automation the address is
// recorded for the tests instead of being opened.
void register_opener_facility(FacilityRegistry& registry);

// Opens an address the same way (used by the window for outside links); the caller has checked it.
void open_in_system_handler(const std::string& url, const FacilityContext& ctx);

}  // namespace brisvale::platform
