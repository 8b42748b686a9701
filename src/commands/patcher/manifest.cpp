/*
 * Reads patch manifests: fetches the bytes over HTTP and turns them into typed records. The record
 * specs tell the strict JSON reader which keys must be present and which member each value fills.
 * fetch_manifest gathers the body through stream callbacks, which end the transfer by returning
 * false and leave the cause in local flags; once the stream has returned, those flags are read
 * before its own result, and only a complete body reaches parse_manifest.
 */
#include "commands/patcher/manifest.h"

#include <charconv>
#include <utility>

#include "commands/patcher/patcher_http.h"
#include "lib/json_strict/json_strict.h"

namespace brisvale::patcher {
namespace {

namespace js = brisvale::json_strict;

// Built on the first call and shared from then on; the language makes that first construction safe
// when several threads arrive together.
std::shared_ptr<const js::RecordSpec<ManifestFile>> file_spec() {
    static const auto spec = std::make_shared<const js::RecordSpec<ManifestFile>>(
        "ManifestFile", std::vector<js::FieldSpec<ManifestFile>>{
                            js::required_field("path", &ManifestFile::path, js::text()),
                            js::required_field("size", &ManifestFile::size, js::u64()),
                            js::required_field("sha256", &ManifestFile::sha256, js::text()),
                            js::required_field("url", &ManifestFile::url, js::text()),
                            js::optional_field("category", &ManifestFile::category, js::text()),
                            js::optional_field("locale", &ManifestFile::locale, js::text()),
                        });
    return spec;
}

const js::RecordSpec<Manifest>& manifest_spec() {
    static const js::RecordSpec<Manifest> spec{
        "Manifest",
        {
            js::required_field("expansion", &Manifest::expansion, js::text()),
            js::required_field("version", &Manifest::version, js::text()),
            js::required_field("files", &Manifest::files, js::list_of(js::record(file_spec()))),
            js::optional_field("deletions", &Manifest::deletions, js::text_list()),
        },
    };
    return spec;
}

}  // namespace

Result<Manifest, std::string> parse_manifest(std::string_view bytes) {
    auto parsed = js::parse_document(bytes, js::record(manifest_spec()));
    if (!parsed) return Err(parsed.error().message());
    return std::move(parsed).value();
}

Result<Manifest, PatchError> fetch_manifest(const http::Client& client, const std::string& url,
                                            const std::function<bool()>& cancelled,
                                            std::chrono::milliseconds deadline) {
    http::Request request;
    request.method = "GET";
    request.url = url;
    // The patcher's client, with the manifest's own whole-request limit (the downloads that share
    // that client have none).
    http::ClientOptions options = client.options();
    // `options` is a copy, so the caller's client keeps its own limits.
    options.total_timeout = deadline;
    options.total_timeout_bytes_per_second = kManifestDeadlineRate;
    const http::Client manifest_client(std::move(options));

    long refused_status = 0;
    bool too_large = false;
    bool stopped = false;
    // Latches: once `cancelled` has answered true it is not asked again, and the fetch stays
    // stopped even if the caller's answer changes.
    auto keep_going = [&] {
        stopped = stopped || cancelled();
        return !stopped;
    };
    std::string body;
    http::StreamCallbacks callbacks;
    callbacks.keep_going = keep_going;
    callbacks.on_head = [&](const http::ResponseHead& head) {
        if (head.status < 200 || head.status > 299) {
            refused_status = head.status;
            return false;  // a refused reply's body is not read
        }
        if (auto length = head.header("Content-Length")) {
            std::uint64_t announced = 0;
            // An announced 67108864 passes and 67108865 is refused; a number too big for 64 bits
            // counts as too large as well. A header that does not start with a digit passes here,
            // which leaves the limit to the count in on_chunk.
            auto [end, ec] = std::from_chars(length->data(), length->data() + length->size(), announced);
            if (ec == std::errc::result_out_of_range || (ec == std::errc() && announced > kManifestByteLimit)) {
                too_large = true;
                return false;
            }
        }
        return true;
    };
    callbacks.on_chunk = [&](std::span<const char> piece) {
        if (!keep_going()) return false;
        // The body never grows past the limit, so the subtraction cannot wrap. With 67108000 bytes
        // held, a piece of 864 still fits and one of 865 is refused whole.
        if (piece.size() > kManifestByteLimit - body.size()) {
            too_large = true;
            return false;
        }
        body.append(piece.data(), piece.size());
        return true;
    };
    auto result = manifest_client.stream(request, callbacks);
    // The flags come first because a callback that ended the stream knows the cause better than
    // the stream's result does. A cancel outranks the others, so it is answered as a cancel
    // whatever else went wrong.
    if (stopped) return Err(PatchError::cancelled());
    if (refused_status != 0) return Err(PatchError::manifest_unreachable(http_status_text(refused_status)));
    if (too_large) return Err(PatchError::manifest_malformed("larger than the 64 MiB limit"));
    if (!result) return Err(PatchError::manifest_unreachable(result.error().message));

    auto manifest = parse_manifest(body);
    if (!manifest) return Err(PatchError::manifest_malformed(manifest.error()));
    return std::move(manifest).value();
}

}  // namespace brisvale::patcher
