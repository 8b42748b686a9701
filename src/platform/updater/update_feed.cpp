/*
 * Turns the feed's JSON text into an offer, no offer or an error. The version is judged before the
 * platform entry is looked at, so a feed that offers nothing newer succeeds even if its packages
 * are missing or broken. Nothing is downloaded or verified here; the offer carries the URL and
 * signature text on to the installer.
 */
#include "platform/updater/update_feed.h"

#include "lib/json.h"
#include "platform/updater/semver.h"

namespace brisvale::updater {
namespace {

UpdateError malformed(std::string detail) { return {UpdateErrorKind::FeedMalformed, std::move(detail)}; }

// Gives null both for a missing member and for one that isn't a string. The pointer leads into
// `object`, which must outlive it.
const Json* text_member(const Json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? &*it : nullptr;
}

}  // namespace

// The installer compares this text exactly with the signed comment, so spacing and version
// spelling matter: 1.3.0 gives "brisvale-launcher 1.3.0 linux-x86_64".
std::string signed_package_comment(std::string_view version, std::string_view target) {
    return "brisvale-launcher " + std::string(version) + " " + std::string(target);
}

Result<std::optional<UpdateOffer>, UpdateError> read_update_feed(std::string_view feed_text,
                                                                 std::string_view current_version,
                                                                 std::string_view target) {
    // With exceptions off, a syntax error yields a discarded value, tested next.
    const Json feed = Json::parse(feed_text.begin(), feed_text.end(), nullptr, /*allow_exceptions=*/false);
    if (feed.is_discarded()) return Err(malformed("not JSON"));
    if (!feed.is_object()) return Err(malformed("not a JSON object"));
    const Json* version = text_member(feed, "version");
    if (!version) return Err(malformed("no version text"));
    const auto offered = parse_semver(version->get<std::string>());
    if (!offered) return Err(malformed("version \"" + version->get<std::string>() + "\" is not a semantic version"));
    const auto running = parse_semver(current_version);
    if (!running)
        return Err(malformed("running version \"" + std::string(current_version) + "\" is not a semantic version"));
    // An empty optional is a success that means no update. Equal versions end here too, as do
    // "1.2.0+5" and "1.2.0", whose difference is only build metadata.
    if (compare_semver(*offered, *running) <= 0) return std::optional<UpdateOffer>{};

    auto platforms = feed.find("platforms");
    if (platforms == feed.end() || !platforms->is_object()) return Err(malformed("no platforms object"));
    auto entry = platforms->find(std::string(target));
    // A missing entry means no package for this platform, while an entry without a URL or
    // signature is a malformed feed.
    if (entry == platforms->end() || !entry->is_object()) {
        return Err(UpdateError{UpdateErrorKind::NoPackage, std::string(target)});
    }
    const Json* url = text_member(*entry, "url");
    const Json* signature = text_member(*entry, "signature");
    if (!url || url->get<std::string>().empty()) return Err(malformed("no url for " + std::string(target)));
    if (!signature || signature->get<std::string>().empty()) {
        return Err(malformed("no signature for " + std::string(target)));
    }

    UpdateOffer offer;
    // Kept as the feed spells it, a leading "v" included, because the expected trusted comment is
    // built from this text.
    offer.version = version->get<std::string>();
    // Notes and date are optional: a value of the wrong type counts as absent and doesn't spoil
    // the offer.
    if (const Json* notes = text_member(feed, "notes")) offer.notes = notes->get<std::string>();
    if (const Json* date = text_member(feed, "pub_date")) offer.pub_date = date->get<std::string>();
    offer.url = url->get<std::string>();
    offer.signature = signature->get<std::string>();
    return std::optional<UpdateOffer>{std::move(offer)};
}

}  // namespace brisvale::updater
