#include "commands/patcher/patch_plan.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <optional>
#include <thread>
#include <unordered_map>

#include "commands/patcher/features_file.h"
#include "commands/patcher/file_digest.h"
#include "commands/patcher/patch_root.h"
#include "commands/patcher/run_on_threads.h"
#include "lib/atomic_min.h"
#include "lib/install_path.h"
#include "lib/log/log.h"
#include "lib/os_error.h"
#include "lib/sha256_hex.h"
#include "lib/text/ascii.h"

namespace brisvale::patcher {
namespace {

// Length of a Unicode white-space character at the start of `s`, 0 if there is none.
std::size_t space_at(std::string_view s) {
    if (s.empty()) return 0;
    unsigned char c = static_cast<unsigned char>(s[0]);
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
    auto starts = [&](std::string_view p) { return s.substr(0, p.size()) == p; };
    for (std::string_view p : {"\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF",
                               "\xE2\x81\x9F", "\xE3\x80\x80"}) {
        if (starts(p)) return p.size();
    }
    if (s.size() >= 3 && c == 0xE2 && static_cast<unsigned char>(s[1]) == 0x80) {
        unsigned char d = static_cast<unsigned char>(s[2]);
        if (d >= 0x80 && d <= 0x8A) return 3;  // U+2000 to U+200A
    }
    return 0;
}

std::string_view trim_unicode(std::string_view s) {
    while (std::size_t n = space_at(s)) s.remove_prefix(n);
    for (;;) {
        bool trimmed = false;
        for (std::size_t len = 1; len <= 3 && len <= s.size(); ++len) {
            std::string_view tail = s.substr(s.size() - len);
            if (space_at(tail) == len) {
                s.remove_suffix(len);
                trimmed = true;
                break;
            }
        }
        if (!trimmed) return s;
    }
}

std::string first8(std::string_view s) {
    // Whole characters only, as a text slice would be taken.
    std::size_t i = 0, count = 0;
    while (i < s.size() && count < 8) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        i += len;
        ++count;
    }
    return std::string(s.substr(0, std::min(i, s.size())));
}

// What phase one learned of a kept file.
struct Pending {
    const ManifestFile* file;
    std::filesystem::path target;
    enum class Kind { Decided, Missing, SizeMismatch, NeedsHash } kind;
    PatchAction action = PatchAction::Skip;
    std::string reason;           // Missing: the metadata error text
    std::uint64_t disk_size = 0;  // SizeMismatch
    std::uint64_t mtime_ms = 0;   // NeedsHash
    std::size_t job = 0;          // NeedsHash: index into the hash results
};

// What the file system says of one kept file.
struct Probe {
    Result<std::filesystem::path, InstallPathError> target = Err(InstallPathError::escapes());
    int stat_errno = 0;
    std::uint64_t size = 0;
    std::uint64_t mtime_ms = 0;
    // A named pipe, a socket or a device: no file of the manifest, whatever its size says.
    bool special = false;
};

Probe probe(const std::filesystem::path& root, const std::optional<InstallPathError>& gone, const ManifestFile& file) {
    Probe pr;
    if (gone) {
        pr.target = Err(*gone);
        return pr;
    }
    pr.target = join_under_canonical_root(root, file.path);
    if (!pr.target) return pr;
    struct stat st {};
    if (::stat(pr.target.value().c_str(), &st) != 0) {
        pr.stat_errno = errno;
    } else {
        pr.size = std::uint64_t(st.st_size);
        pr.mtime_ms = mtime_ms_of(st);
        pr.special = !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
    }
    return pr;
}

unsigned thread_count(unsigned requested) {
    return requested != 0 ? requested : std::max(1u, std::thread::hardware_concurrency());
}

// Calls `body(i)` for every i below n, on up to `threads` threads, `batch` indices at a time.
template <class Body>
void parallel_for(std::size_t n, unsigned threads, std::size_t batch, const Body& body) {
    std::size_t batches = (n + batch - 1) / batch;
    std::atomic<std::size_t> next{0};
    run_on_threads(unsigned(std::min<std::size_t>(thread_count(threads), batches)), [&] {
        for (;;) {
            std::size_t start = next.fetch_add(batch);
            if (start >= n) return;
            for (std::size_t i = start; i < std::min(n, start + batch); ++i) body(i);
        }
    });
}

struct HashJob {
    std::filesystem::path target;
    Result<std::string, std::string> result = Err(std::string());
};

void run_hash_jobs(std::vector<HashJob>& jobs, unsigned threads) {
    if (jobs.empty()) return;
    std::atomic<std::size_t> next{0};
    // Once a job fails, later jobs cannot change the plan's answer: the first failure in manifest
    // order ends the plan, so they are left undone.
    std::atomic<std::size_t> first_failure{jobs.size()};
    run_on_threads(std::min<unsigned>(thread_count(threads), unsigned(jobs.size())), [&] {
        std::vector<char> buffer(kHashReadSize);
        for (;;) {
            std::size_t i = next.fetch_add(1);
            if (i >= jobs.size() || i > first_failure.load()) return;
            jobs[i].result = hash_file(jobs[i].target, buffer);
            if (!jobs[i].result) atomic_min(first_failure, i);
        }
    });
}

void log_missing(const Pending& p) {
    log::info(log::kPatcherTarget, "decide_action: file missing on disk \u2192 Download",
              {log::text("path", p.file->path), log::text("category", p.file->category),
               log::number("want_size", p.file->size), log::text("reason", p.reason)});
}

void log_size_mismatch(const Pending& p) {
    log::info(log::kPatcherTarget, "decide_action: size mismatch \u2192 Replace",
              {log::text("path", p.file->path), log::text("category", p.file->category),
               log::number("disk_size", p.disk_size), log::number("want_size", p.file->size),
               log::number("looks_like_wow_stub", p.disk_size < 16384)});
}

}  // namespace

bool locale_applies(std::string_view file_locale, std::string_view selected_locale) {
    std::string_view trimmed = trim_unicode(file_locale);
    if (trimmed.empty()) return true;
    if (ascii_iequal(trimmed, "common")) return true;
    return ascii_iequal(trimmed, selected_locale);
}

bool is_addon(std::string_view category) { return ascii_iequal(category, "addon"); }

Result<Plan, PatchError> plan_patch(const Manifest& manifest, const std::filesystem::path& root,
                                    std::string_view selected_locale, HashCache& cache, PlanOptions options) {
    const auto disabled = read_features_file(root);

    // The files this install keeps (locale and switched-off filters); the others are never joined.
    std::vector<const ManifestFile*> kept;
    kept.reserve(manifest.files.size());
    for (const auto& file : manifest.files) {
        if (!locale_applies(file.locale, selected_locale)) continue;
        if (!disabled.empty() && disabled.count(lowercase_path(file.path)) != 0) continue;
        kept.push_back(&file);
    }

    // Guard and metadata of every kept file, on all cores: neither changes anything, so doing
    // them ahead and out of order cannot change an answer.
    // The folder is not resolved again; if it has gone since its caller resolved it, the first
    // file the install keeps fails as the guard's join of it would have.
    const std::optional<InstallPathError> gone = kept.empty() ? std::nullopt : install_root_gone(root);
    std::vector<Probe> probes(kept.size());
    parallel_for(kept.size(), options.hash_threads, 256,
                 [&](std::size_t i) { probes[i] = probe(root, gone, *kept[i]); });

    // Phase one, in manifest order: decisions from size and cache. Stops at the first unsafe
    // path or disagreeing repeat; that failure is answered after the files before it are
    // committed.
    std::vector<Pending> pending;
    pending.reserve(kept.size());
    std::vector<HashJob> jobs;
    std::optional<PatchError> stop_error;
    // One entry per place in the folder, so that a run has one writer per file: a repeat that
    // agrees with the first listing adds nothing, one that disagrees could never be satisfied.
    std::unordered_map<std::string, const ManifestFile*> placed;
    placed.reserve(kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const ManifestFile& file = *kept[i];
        Probe& pr = probes[i];
        if (!pr.target) {
            stop_error = PatchError::unsafe_install_path(pr.target.error().message());
            break;
        }
        auto [first, fresh] = placed.emplace(pr.target.value().native(), &file);
        if (!fresh) {
            if (first->second->size == file.size && digest_text_equal(first->second->sha256, file.sha256)) continue;
            stop_error = PatchError::manifest_malformed(file.path + " is listed twice with different sizes or digests");
            break;
        }
        Pending p{&file, std::move(pr.target).value(), Pending::Kind::Decided, PatchAction::Skip, {}, 0, 0, 0};
        if (pr.stat_errno != 0) {
            p.kind = Pending::Kind::Missing;
            p.action = PatchAction::Download;
            p.reason = os_error_text(pr.stat_errno);
        } else if (pr.size != file.size || pr.special) {
            // A special file is replaced, never hashed: a named pipe would hold the read.
            p.kind = Pending::Kind::SizeMismatch;
            p.action = PatchAction::Replace;
            p.disk_size = pr.size;
        } else {
            p.mtime_ms = pr.mtime_ms;
            std::optional<CacheEntry> hit;
            if (!options.repair && !is_addon(file.category)) hit = cache.lookup(file.path);
            if (hit && hit->mtime_ms == p.mtime_ms && hit->size == file.size) {
                p.action = digest_text_equal(hit->sha256, file.sha256) ? PatchAction::Skip : PatchAction::Replace;
            } else {
                p.kind = Pending::Kind::NeedsHash;
                p.job = jobs.size();
                jobs.push_back(HashJob{p.target});
            }
        }
        pending.push_back(std::move(p));
    }

    // Phase two: the digests, in parallel.
    run_hash_jobs(jobs, options.hash_threads);

    // Phase three, in manifest order: events, cache entries and decisions.
    Plan plan;
    plan.reserve(pending.size());
    for (auto& p : pending) {
        const ManifestFile& file = *p.file;
        switch (p.kind) {
            case Pending::Kind::Missing: log_missing(p); break;
            case Pending::Kind::SizeMismatch: log_size_mismatch(p); break;
            case Pending::Kind::Decided: break;
            case Pending::Kind::NeedsHash: {
                // Every job before the first failed one is done: the plan stops at that one.
                auto& job = jobs[p.job];
                if (!job.result) return Err(PatchError::write_failed(job.result.error()));
                const std::string& digest = job.result.value();
                cache.insert(file.path, CacheEntry{p.mtime_ms, file.size, digest});
                bool matches = digest_text_equal(digest, file.sha256);
                if (is_addon(file.category)) {
                    log::info(log::kPatcherTarget, "addon decision (post-hash)",
                              {log::text("path", file.path), log::text("disk_hash", first8(digest)),
                               log::text("want_hash", first8(file.sha256)), log::number("mtime_ms", p.mtime_ms),
                               log::number("size", file.size), log::number("matches", matches)});
                } else if (!matches) {
                    log::info(log::kPatcherTarget, "decide_action: hash mismatch (size ok) \u2192 Replace",
                              {log::text("path", file.path), log::text("category", file.category),
                               log::text("disk_hash", first8(digest)), log::text("want_hash", first8(file.sha256)),
                               log::number("mtime_ms", p.mtime_ms), log::number("size", file.size)});
                }
                p.action = matches ? PatchAction::Skip : PatchAction::Replace;
                break;
            }
        }
        plan.push_back(PlanEntry{file, p.action});
    }
    if (stop_error) return Err(std::move(*stop_error));
    return plan;
}

}  // namespace brisvale::patcher
