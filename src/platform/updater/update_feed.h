#pragma once
// The update feed: a JSON object {"version", "notes", "pub_date", "platforms": {target: {"url",
// "signature"}}} published beside the web site. Reading it decides whether an update is offered.
#include <optional>
#include <string>
#include <string_view>

#include "lib/result.h"
#include "platform/updater/update_error.h"

namespace brisvale::updater {

// The platform entry this build installs from.
inline constexpr std::string_view kUpdateTarget = "linux-x86_64";

// The trusted comment a package of `version` for `target` is signed with: "brisvale-launcher
// {version} {target}". The signature covers it, so a package signed for one version cannot be
// offered as another (an old, once-signed build offered as a new one).
std::string signed_package_comment(std::string_view version, std::string_view target = kUpdateTarget);

struct UpdateOffer {
    std::string version;
    std::string notes;                    // empty when the feed has none
    std::optional<std::string> pub_date;  // as the feed writes it
    std::string url;
    std::string signature;  // the feed's text: a minisign signature file, plain or base64
};

// Nothing when the feed's version is not newer than `current_version`; the offer for `target`
// when it is. A feed that is not such an object, a version that is not a semantic version, or a
// newer version without a usable entry for `target` is an error.
Result<std::optional<UpdateOffer>, UpdateError> read_update_feed(std::string_view feed_text,
                                                                 std::string_view current_version,
                                                                 std::string_view target = kUpdateTarget);

}  // namespace brisvale::updater
