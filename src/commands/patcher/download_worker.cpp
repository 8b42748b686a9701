#include "commands/patcher/download_worker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <vector>

#include "commands/patcher/file_digest.h"
#include "commands/patcher/patcher_cancel.h"
#include "commands/patcher/patcher_http.h"
#include "lib/http/content_range.h"
#include "lib/os_error.h"
#include "lib/sha256_hex.h"

namespace brisvale::patcher {
namespace {

constexpr std::size_t kWriteBufferSize = 1 << 17;

// The partial file, written through one large buffer so that small network pieces do not each
// cost a system call.
class PartialWriter {
public:
    PartialWriter() : buffer_(kWriteBufferSize) {}
    ~PartialWriter() { close_quietly(); }

    // Fails with the system error text.
    Status<std::string> open(const std::filesystem::path& path, bool append) {
        close_quietly();
        int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
        fd_ = ::open(path.c_str(), flags, 0644);
        if (fd_ < 0) return Err(os_error_text(errno));
        used_ = 0;
        return ok_unit;
    }
    bool is_open() const { return fd_ >= 0; }

    Status<std::string> write(std::span<const char> piece) {
        if (used_ + piece.size() > buffer_.size()) {
            auto st = flush();
            if (!st) return st;
        }
        if (piece.size() >= buffer_.size()) return write_all(piece.data(), piece.size());
        std::copy(piece.begin(), piece.end(), buffer_.begin() + std::ptrdiff_t(used_));
        used_ += piece.size();
        return ok_unit;
    }

    Status<std::string> flush() {
        if (used_ == 0) return ok_unit;
        auto st = write_all(buffer_.data(), used_);
        used_ = 0;
        return st;
    }

    Status<std::string> close() {
        auto st = flush();
        if (fd_ >= 0 && ::close(fd_) != 0 && st.ok()) st = Err(os_error_text(errno));
        fd_ = -1;
        return st;
    }

    void close_quietly() {
        if (fd_ < 0) return;
        (void)flush();
        ::close(fd_);
        fd_ = -1;
    }

private:
    Status<std::string> write_all(const char* data, std::size_t size) {
        while (size > 0) {
            ssize_t n = ::write(fd_, data, size);
            if (n < 0) {
                if (errno == EINTR) continue;
                return Err(os_error_text(errno));
            }
            data += n;
            size -= std::size_t(n);
        }
        return ok_unit;
    }

    int fd_ = -1;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
};

std::optional<std::uint64_t> file_length(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return std::uint64_t(st.st_size);
}

DownloadFailure fail(PatchError e) { return DownloadFailure{std::move(e), false}; }
DownloadFailure stopped() { return DownloadFailure{PatchError::cancelled(), true}; }

std::string size_text(std::uint64_t n) { return std::to_string(n); }

class Attempt {
public:
    Attempt(const std::filesystem::path& partial, const ManifestFile& file, const DownloadContext& ctx,
            std::vector<char>& buffer)
        : partial_(partial), file_(file), ctx_(ctx), buffer_(buffer) {}

    // The digest of the partial file once the body has ended with exactly the manifest's size.
    Result<std::string, DownloadFailure> run() {
        std::uint64_t existing = file_length(partial_).value_or(0);
        if (existing > 0 && existing < file_.size) {
            bool cancelled = false;
            bool stopped_by_run = false;
            auto read =
                hash_prefix(partial_, existing, sha_, buffer_, [&] { return !should_stop(cancelled, stopped_by_run); });
            if (!read) return Err(fail(PatchError::write_failed(read.error())));
            if (!read.value()) return Err(cancelled ? fail(PatchError::cancelled()) : stopped());
            count(existing);
        } else if (existing >= file_.size) {
            std::error_code ignored;
            std::filesystem::remove(partial_, ignored);
        }
        std::uint64_t offset = file_length(partial_).value_or(0);
        length_ = offset;

        // A second request without Range when the server answers a ranged one with a piece
        // that does not start where the partial file ends.
        for (int request = 0; request < 2; ++request) {
            auto outcome = fetch(offset);
            if (!outcome) return Err(std::move(outcome).error());
            if (outcome.value()) break;
            restart_from_zero();
            offset = 0;
        }
        auto st = writer_.close();
        if (!st) return Err(fail(PatchError::write_failed(st.error())));
        if (length_ != file_.size) {
            // A body that ended early (a reply without a length) or a mirror file shorter than
            // the manifest says. The partial stays: the next attempt continues it.
            return Err(
                fail(PatchError::download_failed(file_.path, "size mismatch: got " + size_text(length_) +
                                                                 " bytes, manifest says " + size_text(file_.size))));
        }
        return sha_.finish_hex();
    }

    // Takes back what this attempt added to the progress counters.
    void roll_back() {
        ctx_.progress->take_back(counted_);
        counted_ = 0;
    }

private:
    void count(std::uint64_t n) {
        ctx_.progress->add_bytes(n);
        counted_ += n;
    }

    // Nothing of the partial file is kept: neither its bytes on disk nor in the digest.
    void start_from_zero() {
        sha_.reset();
        roll_back();
        length_ = 0;
    }

    void restart_from_zero() {
        writer_.close_quietly();
        start_from_zero();
        // Dropped at once, so that an attempt that ends before the new body arrives does not
        // leave bytes of another file to be continued. A failure here is met again, and
        // reported, when the new body opens the file.
        if (::truncate(partial_.c_str(), 0) != 0) return;
    }

    bool should_stop(bool& cancelled, bool& stopped_by_run) {
        if (patcher_cancel_flag().load()) {
            cancelled = true;
            return true;
        }
        if (ctx_.control && ctx_.control->stops(ctx_.position)) {
            stopped_by_run = true;
            return true;
        }
        return false;
    }

    // One request. true: the body is in the partial file; false: start again without Range.
    Result<bool, DownloadFailure> fetch(std::uint64_t offset) {
        http::Request request;
        request.method = "GET";
        request.url = file_.url;
        if (offset > 0) request.headers.emplace_back("Range", "bytes=" + std::to_string(offset) + "-");

        long refused_status = 0;
        bool restart = false;
        bool complete = false;
        bool too_long = false;
        bool cancelled = false;
        bool stopped_by_run = false;
        std::optional<std::string> write_error;

        http::StreamCallbacks callbacks;
        callbacks.on_head = [&](const http::ResponseHead& head) {
            if (head.status == 416 && offset > 0) {
                // Nothing after our end: the partial file is the whole file when the server's
                // length is ours; otherwise it belongs to another file and is dropped.
                auto header = head.header("Content-Range");
                auto range = header ? http::parse_content_range(*header) : std::nullopt;
                if (range && range->complete_length == offset) {
                    complete = true;
                } else {
                    restart = true;
                }
                return false;
            }
            if (head.status < 200 || head.status > 299) {
                refused_status = head.status;
                return false;
            }
            bool append = false;
            if (offset > 0) {
                std::optional<std::uint64_t> start = 0;
                if (head.status == 206) {
                    auto header = head.header("Content-Range");
                    auto range = header ? http::parse_content_range(*header) : std::nullopt;
                    start = range ? range->first : std::nullopt;
                }
                if (start && *start == offset) {
                    append = true;
                } else if (start && *start == 0) {
                    // The whole file despite the Range header: keep nothing of the partial file.
                    start_from_zero();
                } else {
                    restart = true;
                    return false;
                }
            }
            auto st = writer_.open(partial_, append);
            if (!st) {
                write_error = st.error();
                return false;
            }
            return true;
        };
        callbacks.on_chunk = [&](std::span<const char> piece) {
            if (should_stop(cancelled, stopped_by_run)) {
                (void)writer_.flush();
                return false;
            }
            if (length_ >= file_.size ? !piece.empty() : piece.size() > file_.size - length_) {
                // More than the manifest's size: whatever this is, it is not the listed file,
                // and none of it is written.
                too_long = true;
                return false;
            }
            auto st = writer_.write(piece);
            if (!st) {
                write_error = st.error();
                return false;
            }
            sha_.update(piece.data(), piece.size());
            count(piece.size());
            length_ += piece.size();
            return true;
        };
        callbacks.keep_going = [&] { return !should_stop(cancelled, stopped_by_run); };

        auto result = ctx_.client->stream(request, callbacks);
        if (refused_status != 0)
            return Err(fail(PatchError::download_failed(file_.path, http_status_text(refused_status))));
        if (write_error) return Err(fail(PatchError::write_failed(*write_error)));
        if (cancelled) {
            (void)writer_.flush();
            return Err(fail(PatchError::cancelled()));
        }
        if (stopped_by_run) {
            (void)writer_.flush();
            return Err(stopped());
        }
        if (too_long) {
            writer_.close_quietly();
            std::error_code ignored;
            std::filesystem::remove(partial_, ignored);
            return Err(fail(PatchError::download_failed(file_.path, "size mismatch: more than the manifest's " +
                                                                        size_text(file_.size) + " bytes")));
        }
        if (complete) return true;
        if (restart) return false;
        if (!result) return Err(fail(PatchError::download_failed(file_.path, result.error().message)));
        if (!writer_.is_open()) {
            // A reply with no body may end without the head callback having opened the file.
            auto st = writer_.open(partial_, offset > 0);
            if (!st) return Err(fail(PatchError::write_failed(st.error())));
        }
        return true;
    }

    const std::filesystem::path& partial_;
    const ManifestFile& file_;
    const DownloadContext& ctx_;
    std::vector<char>& buffer_;
    Sha256 sha_;
    PartialWriter writer_;
    std::uint64_t counted_ = 0;
    std::uint64_t length_ = 0;  // bytes in the partial file that belong to this attempt's digest
};

}  // namespace

void RunControl::failed_at(std::size_t position) {
    std::size_t seen = first_failed.load();
    while (position < seen && !first_failed.compare_exchange_weak(seen, position)) {
    }
}

std::filesystem::path partial_path_for(const std::filesystem::path& target) {
    auto partial = target;
    partial += ".partial";
    return partial;
}

DownloadStatus download_patch_file(const std::filesystem::path& target, const ManifestFile& file,
                                   const DownloadContext& ctx) {
    const auto partial = partial_path_for(target);
    if (target.has_parent_path()) {
        std::error_code ec;
        std::filesystem::create_directories(target.parent_path(), ec);
        if (ec) return Err(fail(PatchError::write_failed(os_error_text(ec))));
    }

    std::vector<char> buffer(kHashReadSize);
    for (int attempt = 0; attempt < 2; ++attempt) {
        Attempt one(partial, file, ctx, buffer);
        auto digest = one.run();
        if (digest.ok()) {
            if (digest_text_equal(digest.value(), file.sha256)) {
                std::error_code ec;
                std::filesystem::rename(partial, target, ec);
                if (ec) return Err(fail(PatchError::write_failed(os_error_text(ec))));
                return ok_unit;
            }
            std::error_code ignored;
            std::filesystem::remove(partial, ignored);
            one.roll_back();
            if (attempt == 1) return Err(fail(PatchError::hash_mismatch(file.path)));
            continue;
        }
        DownloadFailure failure = std::move(digest).error();
        if (failure.stopped_by_run || attempt == 1) return Err(std::move(failure));
        // The partial file stays: the second attempt resumes from it.
        one.roll_back();
    }
    return Err(fail(PatchError::hash_mismatch(file.path)));
}

DownloadStatus patch_file_task(const ManifestFile& file, const std::filesystem::path& target,
                               const DownloadContext& ctx) {
    ctx.progress->set_current_file(file.path);
    ctx.progress->file_bytes_done.store(0);
    ctx.progress->file_bytes_total.store(file.size);

    auto result = download_patch_file(target, file, ctx);
    if (result.ok()) {
        struct stat st {};
        if (::stat(target.c_str(), &st) == 0) {
            ctx.cache->insert(file.path, CacheEntry{mtime_ms_of(st), std::uint64_t(st.st_size), file.sha256});
        }
    } else {
        ctx.cache->remove(file.path);
    }
    return result;
}

}  // namespace brisvale::patcher
