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
#include "lib/atomic_min.h"
#include "lib/files/locked_file.h"
#include "lib/files/write_all.h"
#include "lib/http/content_range.h"
#include "lib/os_error.h"
#include "lib/sha256_hex.h"

namespace brisvale::patcher {
namespace {

constexpr std::size_t kWriteBufferSize = 1 << 17;

// The partial file, written through one large buffer so that small network pieces do not each
// cost a system call. It writes through the descriptor the download holds locked, so the file
// is emptied only by its one writer, never by an open.
class PartialWriter {
public:
    explicit PartialWriter(int fd) : held_(fd), buffer_(kWriteBufferSize) {}
    ~PartialWriter() { close_quietly(); }

    // Starts writing at the end of the file or, without `append`, into the emptied file. Fails
    // with the system error text.
    Status<std::string> open(bool append) {
        close_quietly();
        if (!append && ::ftruncate(held_, 0) != 0) return Err(os_error_text(errno));
        if (::lseek(held_, 0, append ? SEEK_END : SEEK_SET) < 0) return Err(os_error_text(errno));
        fd_ = held_;
        used_ = 0;
        return ok_unit;
    }
    bool is_open() const { return fd_ >= 0; }

    Status<std::string> write(std::span<const char> piece) {
        if (used_ + piece.size() > buffer_.size()) {
            auto st = flush();
            if (!st) return st;
        }
        if (piece.size() >= buffer_.size()) return write_through(piece.data(), piece.size());
        std::copy(piece.begin(), piece.end(), buffer_.begin() + std::ptrdiff_t(used_));
        used_ += piece.size();
        return ok_unit;
    }

    Status<std::string> flush() {
        if (used_ == 0) return ok_unit;
        auto st = write_through(buffer_.data(), used_);
        used_ = 0;
        return st;
    }

    // Ends this round of writing; the descriptor stays open, and locked, with the download.
    Status<std::string> close() {
        auto st = flush();
        fd_ = -1;
        return st;
    }

    void close_quietly() {
        if (fd_ < 0) return;
        (void)flush();
        fd_ = -1;
    }

private:
    Status<std::string> write_through(const char* data, std::size_t size) {
        if (auto w = write_all(fd_, data, size); !w) return Err(os_error_text(w.error().errnum));
        return ok_unit;
    }

    const int held_;
    int fd_ = -1;  // held_ while a round of writing is open, else -1
    std::vector<char> buffer_;
    std::size_t used_ = 0;
};

// Empties the held partial file; false, with errno set, when it cannot.
bool empty_file(int fd) { return ::ftruncate(fd, 0) == 0; }

std::optional<std::uint64_t> file_length(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    return std::uint64_t(st.st_size);
}

DownloadFailure fail(PatchError e) { return DownloadFailure{std::move(e), false}; }
DownloadFailure stopped() { return DownloadFailure{PatchError::cancelled(), true}; }

// One attempt counts its bytes into `counted`, the download's share of the run's counters, and
// takes back its own share before another attempt: after any attempt, `counted` is what the
// latest one added.
class Attempt {
public:
    Attempt(const LockedFile& partial, const ManifestFile& file, const DownloadContext& ctx, std::vector<char>& buffer,
            std::uint64_t& counted)
        : partial_(partial.path()),
          held_(partial.fd()),
          file_(file),
          ctx_(ctx),
          buffer_(buffer),
          writer_(held_),
          counted_(counted) {}

    // The digest of the partial file once the body has ended with exactly the manifest's size.
    Result<std::string, DownloadFailure> run() {
        std::uint64_t existing = file_length(held_).value_or(0);
        if (existing > 0 && existing < file_.size) {
            bool cancelled = false;
            bool stopped_by_run = false;
            auto read =
                hash_prefix(partial_, existing, sha_, buffer_, [&] { return !should_stop(cancelled, stopped_by_run); });
            if (!read) return Err(fail(PatchError::write_failed(read.error())));
            if (!read.value()) return Err(cancelled ? fail(PatchError::cancelled()) : stopped());
            count(existing);
        } else if (existing >= file_.size) {
            // Emptied rather than removed: the name stays with the file this download holds.
            if (!empty_file(held_)) return Err(fail(PatchError::write_failed(os_error_text(errno))));
        }
        std::uint64_t offset = file_length(held_).value_or(0);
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
            return Err(fail(PatchError::download_failed(file_.path, "size mismatch: got " + std::to_string(length_) +
                                                                        " bytes, manifest says " +
                                                                        std::to_string(file_.size))));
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
        if (!empty_file(held_)) return;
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

    // One request. true: the partial file holds all the mirror gives (its body, or nothing more
    // after a 416 at the partial's length), for run() to check against the manifest's size;
    // false: start again without Range.
    Result<bool, DownloadFailure> fetch(std::uint64_t offset) {
        http::Request request;
        request.method = "GET";
        request.url = file_.url;
        if (offset > 0) request.headers.emplace_back("Range", "bytes=" + std::to_string(offset) + "-");

        long refused_status = 0;
        bool restart = false;
        bool mirror_ends_at_partial = false;
        bool too_long = false;
        bool cancelled = false;
        bool stopped_by_run = false;
        std::optional<std::string> write_error;

        http::StreamCallbacks callbacks;
        callbacks.on_head = [&](const http::ResponseHead& head) {
            if (head.status == 416 && offset > 0) {
                // Nothing after our end. A server length equal to ours: the mirror's file ends
                // where the partial does. A partial as long as the manifest's size was emptied
                // before this request, so that file is shorter than the manifest says, and the
                // size check fails the attempt without fetching the file again. Any other length:
                // the partial belongs to another file and is dropped.
                auto header = head.header("Content-Range");
                auto range = header ? http::parse_content_range(*header) : std::nullopt;
                if (range && range->complete_length == offset) {
                    mirror_ends_at_partial = true;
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
            auto st = writer_.open(append);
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
            // Nothing of it is kept; the emptied file goes when the download ends. Should emptying
            // fail, the next attempt finds the file as long as the manifest's size and empties it.
            (void)empty_file(held_);
            return Err(fail(PatchError::download_failed(file_.path, "size mismatch: more than the manifest's " +
                                                                        std::to_string(file_.size) + " bytes")));
        }
        if (mirror_ends_at_partial) return true;
        if (restart) return false;
        if (!result) return Err(fail(PatchError::download_failed(file_.path, result.error().message)));
        if (!writer_.is_open()) {
            // A reply with no body may end without the head callback having opened the file.
            auto st = writer_.open(offset > 0);
            if (!st) return Err(fail(PatchError::write_failed(st.error())));
        }
        return true;
    }

    const std::filesystem::path& partial_;  // names the held file; read back through it
    const int held_;
    const ManifestFile& file_;
    const DownloadContext& ctx_;
    std::vector<char>& buffer_;
    Sha256 sha_;
    PartialWriter writer_;
    std::uint64_t& counted_;
    std::uint64_t length_ = 0;  // bytes in the partial file that belong to this attempt's digest
};

// The download itself, with the partial file taken. A verified file is renamed over the target
// with the partial still open, so that the file now at the target can be checked to be that very
// file, of the verified size: a success never leaves another file in place.
DownloadStatus download_held(LockedFile& partial, const std::filesystem::path& target, const ManifestFile& file,
                             const DownloadContext& ctx, std::uint64_t& counted) {
    std::vector<char> buffer(kHashReadSize);
    for (int attempt = 0; attempt < 2; ++attempt) {
        Attempt one(partial, file, ctx, buffer, counted);
        auto digest = one.run();
        if (digest.ok()) {
            if (digest_text_equal(digest.value(), file.sha256)) {
                std::error_code ec;
                std::filesystem::rename(partial.path(), target, ec);
                if (ec) return Err(fail(PatchError::write_failed(os_error_text(ec))));
                if (!partial.is_at(target, file.size)) {
                    return Err(fail(PatchError::write_failed(target.string() + " changed while it was put in place")));
                }
                if (int e = partial.close(); e != 0) return Err(fail(PatchError::write_failed(os_error_text(e))));
                return ok_unit;
            }
            one.roll_back();
            if (attempt == 1) {
                std::error_code ignored;
                std::filesystem::remove(partial.path(), ignored);
                return Err(fail(PatchError::hash_mismatch(file.path)));
            }
            // Emptied for the next attempt, which keeps the same file and its lock.
            if (!empty_file(partial.fd())) return Err(fail(PatchError::write_failed(os_error_text(errno))));
            continue;
        }
        DownloadFailure failure = std::move(digest).error();
        if (failure.stopped_by_run || attempt == 1) return Err(std::move(failure));
        // The partial file stays: the second attempt resumes from it.
        one.roll_back();
    }
    return Err(fail(PatchError::hash_mismatch(file.path)));
}

// A download that ends without its file in place leaves counted exactly what its partial file
// keeps for the next run, which the last progress of a paused or failed run shows. What the
// attempts counted can differ from that: a cancel that ends the first attempt takes its bytes
// back for a second one, which sees the cancel before it has read the partial back and credited
// it; a write the disk refused was counted but never kept; a dropped partial keeps nothing.
void count_what_is_kept(const LockedFile& partial, std::uint64_t counted, PatchProgressState& progress) {
    const std::uint64_t kept = partial.is_at(partial.path()) ? file_length(partial.fd()).value_or(0) : 0;
    if (kept > counted) {
        progress.add_bytes(kept - counted);
    } else {
        progress.take_back(counted - kept);
    }
}

}  // namespace

void RunControl::failed_at(std::size_t position) { atomic_min(first_failed, position); }

std::filesystem::path partial_path_for(const std::filesystem::path& target) {
    auto partial = target;
    partial += ".partial";
    return partial;
}

DownloadStatus download_patch_file(const std::filesystem::path& target, const ManifestFile& file,
                                   const DownloadContext& ctx) {
    const auto partial_path = partial_path_for(target);
    if (target.has_parent_path()) {
        std::error_code ec;
        std::filesystem::create_directories(target.parent_path(), ec);
        if (ec) return Err(fail(PatchError::write_failed(os_error_text(ec))));
    }
    // One writer per partial file, however its path is spelt: a second writer's bytes would land
    // among ours, and the digest we check would no longer be of the file we put in place. Taken
    // before anything is read or changed, held until the file is in place or the download fails.
    auto taken = LockedFile::take(partial_path);
    if (!taken) {
        if (taken.error().busy) {
            return Err(
                fail(PatchError::download_failed(file.path, "another download is writing " + partial_path.string())));
        }
        if (taken.error().file.link()) {
            return Err(fail(PatchError::write_failed(partial_path.string() +
                                                     " is a symbolic link, which a download never writes through")));
        }
        return Err(fail(PatchError::write_failed(taken.error().file.message())));
    }
    LockedFile& partial = taken.value();
    std::uint64_t counted = 0;
    auto result = download_held(partial, target, file, ctx, counted);
    if (!result.ok()) {
        count_what_is_kept(partial, counted, *ctx.progress);
        partial.remove_if_empty();
    }
    return result;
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
