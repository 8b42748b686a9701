#include "commands/client_install/client_download.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "commands/client_install/client_install_cancel.h"
#include "commands/client_install/client_progress.h"
#include "commands/client_install/pipelined_sha256.h"
#include "commands/patcher/patcher_http.h"
#include "lib/files/open_regular.h"
#include "lib/files/unique_fd.h"
#include "lib/files/write_all.h"
#include "lib/http/content_range.h"
#include "lib/http/http_client.h"
#include "lib/os_error.h"
#include "lib/text/parse_u64.h"

namespace brisvale::client_install {
namespace {

using Kind = ClientInstallError::Kind;

bool cancelled() { return client_install_cancel_flag().load(); }

ClientInstallError fs_error(int e) { return install_error(Kind::FilesystemError, os_error_text(e)); }

// The partial file is the install's own: never read or written through a link, never waited on.
ClientInstallError open_error(const FileError& e) { return install_error(Kind::FilesystemError, e.message()); }

// Feeds what the partial file already holds into the digest, at the speed of the hash.
Status<ClientInstallError> rehash_partial(const std::filesystem::path& partial, PipelinedSha256& sha) {
    auto opened = open_regular(partial, O_RDONLY, Links::Refuse);
    if (!opened) return Err(open_error(opened.error()));
    const int e = sha.update_from_file(opened.value().get(), [] { return !cancelled(); });
    if (e == ECANCELED) return Err(install_error(Kind::CancelledByUser));
    if (e != 0) return Err(fs_error(e));
    return ok_unit;
}

// Sleeps `wait`, waking early (false) when the install is cancelled.
bool wait_unless_cancelled(std::chrono::milliseconds wait) {
    const auto until = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < until) {
        if (cancelled()) return false;
        auto left = until - std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(50)));
    }
    return !cancelled();
}

// Everything one call carries from attempt to attempt.
struct DownloadState {
    std::uint64_t bytes_done = 0;
    std::uint64_t bytes_total = 0;
    unsigned retries = 0;
    PipelinedSha256 sha;
    ProgressPacer pacer;

    explicit DownloadState(std::uint64_t existing) : bytes_done(existing), pacer(existing) {}

    void restart_from_zero() {
        sha.reset();
        bytes_done = 0;
        pacer.rebase(0);
    }
};

// What one attempt ended with.
enum class AttemptEnd {
    Complete,         // the body arrived whole
    AlreadyComplete,  // the partial already held the whole archive
    Restart,          // the reply did not continue our partial file: start again from zero
    SendFailed,       // no reply head arrived
    BodyFailed,       // the body broke off, stalled or came short
};

struct AttemptOutcome {
    AttemptEnd end;
    std::string send_error;
};

Result<AttemptOutcome, ClientInstallError> attempt(AppHandle& app, const http::Client& client,
                                                   const std::filesystem::path& partial, const std::string& url,
                                                   DownloadState& state) {
    http::Request request;
    request.url = url;
    request.headers.emplace_back("Accept-Encoding", "identity");
    const std::uint64_t asked_from = state.bytes_done;
    if (asked_from > 0) request.headers.emplace_back("Range", "bytes=" + std::to_string(asked_from) + "-");

    std::optional<ClientInstallError> fatal;
    std::optional<AttemptEnd> early_end;
    bool head_seen = false;
    UniqueFd file;

    http::StreamCallbacks callbacks;
    callbacks.keep_going = [&] {
        if (cancelled()) {
            fatal = install_error(Kind::CancelledByUser);
            return false;
        }
        return true;
    };
    callbacks.on_head = [&](const http::ResponseHead& head) {
        head_seen = true;
        const long status = head.status;
        const auto range_header = head.header("Content-Range");
        const auto range = range_header ? http::parse_content_range(*range_header) : std::nullopt;
        if (status == 416 && asked_from > 0) {
            // The server has nothing after our end: complete when its length is ours exactly,
            // otherwise the partial belongs to some other file.
            if (range && range->complete_length && *range->complete_length == asked_from) {
                early_end = AttemptEnd::AlreadyComplete;
            } else {
                early_end = AttemptEnd::Restart;
            }
            return false;
        }
        if (status < 200 || status > 299) {
            fatal = install_error(Kind::DownloadFailed, patcher::http_status_text(status));
            return false;
        }
        if (status == 206) {
            // A ranged reply that does not start where our file ends would splice two parts
            // of different places together.
            const bool continues = range && range->first && *range->first == asked_from;
            if (!continues) {
                early_end = asked_from > 0 ? AttemptEnd::Restart : AttemptEnd::BodyFailed;
                return false;
            }
        }
        std::uint64_t content_length = 0;
        if (auto cl = head.header("Content-Length")) content_length = parse_u64(*cl).value_or(0);
        if (state.bytes_total == 0) {
            state.bytes_total = status == 206 ? content_length + state.bytes_done : content_length;
        }
        int flags = O_WRONLY | O_CREAT;
        if (status != 206 && state.bytes_done > 0) {
            // The server ignored the range: the whole archive comes again.
            state.restart_from_zero();
            flags |= O_TRUNC;
        } else {
            flags |= state.bytes_done > 0 ? O_APPEND : O_TRUNC;
        }
        auto opened = open_regular(partial, flags, Links::Refuse, 0644);
        if (!opened) {
            fatal = open_error(opened.error());
            return false;
        }
        file = std::move(opened).value();
        return true;
    };
    callbacks.on_chunk = [&](std::span<const char> chunk) {
        if (cancelled()) {
            fatal = install_error(Kind::CancelledByUser);
            return false;
        }
        state.sha.update(chunk.data(), chunk.size());
        if (auto w = write_all(file.get(), chunk.data(), chunk.size()); !w) {
            fatal = w.error().wrote_nothing ? install_error(Kind::FilesystemError, "write zero")
                                            : fs_error(w.error().errnum);
            return false;
        }
        state.bytes_done += chunk.size();
        if (auto speed = state.pacer.due(state.bytes_done)) {
            emit_client_progress(app, ClientProgress{"downloading", "", state.bytes_done, state.bytes_total, *speed});
        }
        return true;
    };

    auto result = client.stream(request, callbacks);
    const int close_error = file.close();
    if (fatal) return Err(*fatal);
    if (close_error != 0) return Err(fs_error(close_error));
    if (early_end) return AttemptOutcome{*early_end, {}};
    if (!result.ok()) {
        if (!head_seen) return AttemptOutcome{AttemptEnd::SendFailed, result.error().message};
        return AttemptOutcome{AttemptEnd::BodyFailed, {}};
    }
    if (state.bytes_total != 0 && state.bytes_done < state.bytes_total)
        return AttemptOutcome{AttemptEnd::BodyFailed, {}};
    return AttemptOutcome{AttemptEnd::Complete, {}};
}

}  // namespace

Result<std::string, ClientInstallError> download_client_archive(AppHandle& app, const std::filesystem::path& partial,
                                                                const std::string& zip_url,
                                                                const InstallTuning& tuning) {
    http::ClientOptions options;
    options.connect_timeout = tuning.connect_timeout;
    options.stall_timeout = tuning.stall_timeout;
    options.use_proxy = false;
    const http::Client client(options);

    struct stat st {};
    const std::uint64_t existing = ::stat(partial.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    DownloadState state(existing);
    if (existing > 0) {
        if (auto r = rehash_partial(partial, state.sha); !r) return Err(r.error());
    }

    for (;;) {
        if (cancelled()) return Err(install_error(Kind::CancelledByUser));
        auto outcome = attempt(app, client, partial, zip_url, state);
        if (!outcome) return Err(std::move(outcome).error());
        switch (outcome->end) {
            case AttemptEnd::Complete:
            case AttemptEnd::AlreadyComplete: return state.sha.hex();
            case AttemptEnd::Restart:
                // Asked again without a range; not a failure of the server, so no retry is spent.
                state.restart_from_zero();
                state.bytes_total = 0;
                // Dropped at once, so that a call that ends before the new body arrives does not
                // leave the old bytes to be resumed.
                if (::truncate(partial.c_str(), 0) != 0) return Err(fs_error(errno));
                continue;
            case AttemptEnd::SendFailed:
            case AttemptEnd::BodyFailed: break;
        }
        if (state.retries >= tuning.max_retries) {
            if (outcome->end == AttemptEnd::SendFailed) {
                return Err(install_error(Kind::DownloadFailed, outcome->send_error + " (after " +
                                                                   std::to_string(state.retries) + " retries)"));
            }
            return Err(install_error(Kind::DownloadFailed, "stream truncated after " + std::to_string(state.retries) +
                                                               " retries (got " + std::to_string(state.bytes_done) +
                                                               " of " + std::to_string(state.bytes_total) + " bytes)"));
        }
        ++state.retries;
        if (!wait_unless_cancelled(tuning.retry_wait)) return Err(install_error(Kind::CancelledByUser));
    }
}

}  // namespace brisvale::client_install
