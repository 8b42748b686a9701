#pragma once

namespace brisvale::platform {

class FacilityRegistry;

// "updater.check" {} -> null, or {version, body, date, id} for a newer version on the feed.
// "updater.downloadAndInstall" {id} -> null once the package of that check (the latest check's
// when id is null) is downloaded, verified against the configured public key and has replaced
// the running executable; else the update error's text. Progress goes out as
// kUpdaterProgressEvent. Both run on a thread of their own.
//
// The feed is the configuration's first endpoint. Under --automation only, the variables
// BRISVALE_TEST_UPDATE_FEED (a loopback http(s) address) and BRISVALE_TEST_UPDATE_PUBKEY (a
// minisign public key) replace the feed and the key, so that tests can serve and sign their own
// packages; a page can change neither.
void register_updater_facility(FacilityRegistry& registry);

}  // namespace brisvale::platform
