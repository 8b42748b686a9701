/*
 * Registers two requests that each do their slow work on a detached thread and reply from there. A
 * check asks the feed, stores the offer it found in a table shared by both handlers and answers
 * with the id it was stored under. An install takes that id back and works from the stored offer,
 * so the page hands over a number and not the package's details. Settings are read from the
 * context before a thread starts, and the thread keeps its own copies.
 */
#include "platform/updater/updater_facility.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "lib/app_config.h"
#include "lib/log/log.h"
#include "platform/facility_registry.h"
#include "platform/updater/replace_executable.h"
#include "platform/updater/updater.h"

namespace brisvale::platform {
namespace {

using updater::UpdateOffer;

// The offers that checks have answered, so that an install takes the package the page was shown.
struct Offers {
    // Guards the three fields below: checks write them from their own threads while an install
    // reads them on the thread that called its handler.
    std::mutex mutex;
    // Entries are not removed, so an older id still leads to the offer that was shown with it.
    std::map<long long, UpdateOffer> by_id;
    long long next_id = 1;
    // Stays 0 until a check finds an offer. Ids start at 1, so 0 matches no entry and an install
    // made too early ends in NoUpdatePending.
    long long latest = 0;
};

// Each prefix includes the ':' or '/' after the address, so a longer host name that merely begins
// with the same digits does not match.
bool is_loopback_http(const std::string& url) {
    for (std::string_view prefix :
         {"http://127.0.0.1:", "http://127.0.0.1/", "https://127.0.0.1:", "https://127.0.0.1/"}) {
        if (url.starts_with(prefix)) return true;
    }
    return false;
}

// An unset variable and an empty one both give an empty string, which the callers take as no
// override.
std::string test_override(const FacilityContext& ctx, const char* name) {
    if (!ctx.test_hooks) return {};
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// An override that is not a loopback address is passed over in favour of the configured endpoint;
// with no endpoint configured the result is empty.
std::string feed_url(const FacilityContext& ctx) {
    const auto url = test_override(ctx, "BRISVALE_TEST_UPDATE_FEED");
    if (!url.empty() && is_loopback_http(url)) return url;
    return ctx.context.updater.endpoints.empty() ? std::string() : ctx.context.updater.endpoints.front();
}

std::string public_key(const FacilityContext& ctx) {
    auto key = test_override(ctx, "BRISVALE_TEST_UPDATE_PUBKEY");
    return key.empty() ? ctx.context.updater.pubkey : key;
}

Json or_null(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

}  // namespace

void register_updater_facility(FacilityRegistry& registry) {
    auto offers = std::make_shared<Offers>();

    registry.add("updater.check", [offers](const Json&, FacilityReply reply, const FacilityContext& ctx) {
        // feed_url runs in the capture list, hence on the calling thread, and ctx itself is not
        // captured because it is a reference that may not outlive this call.
        std::thread([offers, reply = std::move(reply), url = feed_url(ctx)] {
            auto found = updater::check_for_update(url, kAppVersion);
            if (!found) {
                log::warn(log::kLibTarget, "update check failed", {log::display("error", found.error().message())});
                reply(Err(found.error().message()));
                return;
            }
            // A successful check without an offer is answered with null, which the page can tell
            // from an error.
            if (!found->has_value()) {
                reply(Json(nullptr));
                return;
            }
            const UpdateOffer& offer = **found;
            Json answer = Json::object();
            answer["version"] = offer.version;
            answer["body"] = offer.notes;
            answer["date"] = or_null(offer.pub_date);
            {
                // The lock covers the numbering and storing but not the download of the feed or
                // the reply. When two checks overlap, `latest` belongs to the one that stored its
                // offer last.
                std::lock_guard lock(offers->mutex);
                const long long id = offers->next_id++;
                offers->by_id[id] = offer;
                offers->latest = id;
                answer["id"] = id;
            }
            reply(std::move(answer));
        }).detach();
    });

    registry.add("updater.downloadAndInstall", [offers](const Json& args, FacilityReply reply,
                                                        const FacilityContext& ctx) {
        std::optional<UpdateOffer> offer;
        {
            std::lock_guard lock(offers->mutex);
            // A missing, null or non-integer id falls back to the latest offer, but an unknown
            // integer does not. After checks 1 and 2, no id installs 2, id 1 installs 1 and id 9
            // is refused.
            long long id = offers->latest;
            if (auto it = args.find("id"); it != args.end() && it->is_number_integer()) id = it->get<long long>();
            if (auto found = offers->by_id.find(id); found != offers->by_id.end()) offer = found->second;
        }
        if (!offer) {
            reply(Err(updater::UpdateError{updater::UpdateErrorKind::NoUpdatePending, {}}.message()));
            return;
        }
        std::thread([offer = std::move(*offer), reply = std::move(reply), key = public_key(ctx), app = ctx.app] {
            auto emit = [&app](const char* name, Json data) {
                Json payload = Json::object();
                payload["event"] = name;
                // "Finished" passes null and so has no "data" key, while "Started" without a known
                // length still carries an empty object.
                if (!data.is_null()) payload["data"] = std::move(data);
                if (app) app->emit(kUpdaterProgressEvent, payload);
            };
            updater::DownloadEvents events;
            // The callbacks hold references to this thread's locals, which works because
            // download_and_install blocks until it is done with them.
            events.started = [&](std::optional<std::uint64_t> length) {
                Json data = Json::object();
                if (length) data["contentLength"] = *length;
                emit("Started", std::move(data));
            };
            events.progress = [&](std::uint64_t chunk) {
                Json data = Json::object();
                data["chunkLength"] = chunk;
                emit("Progress", std::move(data));
            };
            events.finished = [&] { emit("Finished", Json(nullptr)); };

            // Looked up before the download, so a failure here costs no transfer.
            auto target = updater::running_executable_path();
            if (!target) {
                reply(Err(target.error().message()));
                return;
            }
            auto installed = updater::download_and_install(offer, key, *target, events);
            if (!installed) {
                reply(Err(installed.error().message()));
                return;
            }
            reply(Json(nullptr));
        }).detach();
    });
}

}  // namespace brisvale::platform
