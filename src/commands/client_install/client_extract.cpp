#include "commands/client_install/client_extract.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <vector>

#include "commands/client_install/client_download.h"
#include "commands/client_install/client_install_cancel.h"
#include "commands/client_install/client_progress.h"
#include "commands/client_install/entry_file.h"
#include "commands/client_install/extract_progress.h"
#include "commands/client_install/extract_workers.h"
#include "commands/client_install/file_keys.h"
#include "commands/client_install/free_space.h"
#include "commands/client_install/old_copy_budget.h"
#include "commands/client_install/staging_lock.h"
#include "lib/files/open_regular.h"
#include "lib/files/temp_sibling.h"
#include "lib/files/unique_fd.h"
#include "lib/files/write_all.h"
#include "lib/install_path.h"
#include "lib/os_error.h"
#include "lib/saturating_add.h"
#include "lib/text/ascii.h"
#include "lib/zip/zip_reader.h"

namespace brisvale::client_install {
namespace {

using Kind = ClientInstallError::Kind;

bool cancelled() { return client_install_cancel_flag().load(); }

bool ends_with_staging_suffix(std::string_view part) {
    return part.size() >= kStagingSuffix.size() &&
           ascii_iequal(part.substr(part.size() - kStagingSuffix.size()), kStagingSuffix);
}

// The install's own bookkeeping files: an archive entry of the same name would corrupt the running
// extraction or make an unfinished one look finished. Names of staging files count among them: an
// entry named like one could be taken for, or emptied as, another entry's unfinished file.
bool is_control_file(std::string_view relative) {
    if (ascii_iequal(relative, kPartialFileName) || ascii_iequal(relative, kExtractMarkerName)) return true;
    for (std::size_t start = 0; start <= relative.size();) {
        const std::size_t end = std::min(relative.find('/', start), relative.size());
        if (ends_with_staging_suffix(relative.substr(start, end - start))) return true;
        start = end + 1;
    }
    return false;
}

// The marker goes to the disk before any file is touched: a power loss must not keep the files
// cut short and lose the marker that says so. It is the install's own file: a link there is not
// written through (its bytes would land on whatever it leads to), nor a special file waited on.
Status<ClientInstallError> write_marker(const std::filesystem::path& marker) {
    auto opened = open_regular(marker, O_WRONLY | O_CREAT | O_TRUNC, Links::Refuse, 0644);
    if (!opened) return Err(install_error(Kind::FilesystemError, opened.error().message("create")));
    UniqueFd& fd = opened.value();
    auto write_error = [&](int e) {
        return install_error(Kind::FilesystemError, "write " + marker.string() + ": " + os_error_text(e));
    };
    const std::string_view text = kExtractMarkerText;
    if (auto w = write_all(fd.get(), text.data(), text.size()); !w) return Err(write_error(w.error().errnum));
    if (::fdatasync(fd.get()) != 0) return Err(write_error(errno));
    if (const int e = fd.close(); e != 0) return Err(write_error(e));
    sync_folder(marker.parent_path());
    return ok_unit;
}

// Puts what was written on the file system of `folder` on the disk: one syncfs for all the
// files written there, their data and their renames. 0 or the errno.
int sync_file_system(const std::string& folder) {
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) return errno;
    return ::syncfs(fd.get()) == 0 ? 0 : errno;
}

// What the first pass learns of one entry.
struct EntryPlan {
    std::optional<zip::EntryInfo> info;
    std::string info_error;               // when there is no info
    std::optional<std::string> relative;  // absent: unsafe name
    std::optional<std::filesystem::path> target;
    std::filesystem::path write_to;  // where a file entry's data go (write_path of the target)
    SpaceNeeds::FileSpace space;     // of a file entry
    std::string target_error;        // when the join was refused
};

// The threads worth starting: one per core, but no more than one per 8 MiB of content, since a
// small archive is written before a thread and its reader of the archive would be ready.
unsigned worker_count(const ExtractOptions& options, std::uint64_t bytes_total) {
    if (options.workers > 0) return options.workers;
    constexpr std::uint64_t kBytesPerWorker = 8ull << 20;
    constexpr unsigned kMaxWorkers = 32;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::uint64_t by_size = std::max<std::uint64_t>(1, bytes_total / kBytesPerWorker);
    return static_cast<unsigned>(std::min<std::uint64_t>({cores, kMaxWorkers, by_size}));
}

using PlannedFiles = std::unordered_set<FileKey, FileKeyHash>;

// Does making folder `dir` (under `root`) go through a file that the current batch is still to
// write, by any spelling?
bool crosses(FileKeys& keys, const PlannedFiles& planned, std::filesystem::path dir,
             const std::filesystem::path& root) {
    if (planned.empty()) return false;
    while (dir != root) {
        if (planned.count(keys.of(dir))) return true;
        auto parent = dir.parent_path();
        if (parent == dir || parent.empty()) return false;
        dir = std::move(parent);
    }
    return false;
}

// extract_client_zip, with the marker (when given) written before the first change to the
// install folder: a refusal that changed nothing leaves the folder's state as it was.
Status<ClientInstallError> extract(AppHandle& app, const std::filesystem::path& archive, const std::string& install_dir,
                                   const ExtractOptions& options, const std::filesystem::path* marker) {
    auto opened = zip::ZipReader::open(archive, Links::Refuse);
    if (!opened) {
        const auto& e = opened.error();
        if (e.os_errno) return Err(install_error(Kind::FilesystemError, "open zip: " + e.message));
        return Err(install_error(Kind::ZipMalformed, e.message));
    }
    const zip::ZipReader& reader = opened.value();
    const std::size_t count = reader.entry_count();

    // The install folder is resolved once; if it cannot be, every join reports why.
    const auto canonical = canonical_root(install_dir);
    auto join = [&](const std::string& relative) {
        return canonical ? join_under_canonical_root(*canonical, relative) : join_under_root(install_dir, relative);
    };

    // First pass: names, targets, the total and the room the files need, before anything is written.
    std::vector<EntryPlan> plans(count);
    std::uint64_t bytes_total = 0;
    SpaceNeeds needs(install_dir);
    for (std::size_t i = 0; i < count; ++i) {
        EntryPlan& plan = plans[i];
        auto info = reader.entry(i);
        if (!info) {
            plan.info_error = info.error().message;
            continue;
        }
        plan.info = std::move(info).value();
        bytes_total = saturating_add(bytes_total, plan.info->size);
        auto safe = zip::safe_relative_name(plan.info->raw_name);
        if (!safe || is_control_file(*safe)) continue;
        plan.relative = std::move(*safe);
        auto target = join(*plan.relative);
        if (!target) {
            plan.target_error = target.error().message();
            continue;
        }
        plan.target = std::move(target).value();
        if (!plan.info->is_directory) {
            plan.write_to = write_path(*plan.target);
            plan.space = needs.add_file(plan.write_to, plan.info->size);
        }
    }
    // Where the joins lead; the walk of `crosses` stops there.
    const std::filesystem::path root = canonical ? *canonical : std::filesystem::path(install_dir);

    // Staging files left by a run that ended without cleaning up (a closed window, kill -9) hold
    // their entries' whole sizes on the disk: they go before the free space is read. One that a
    // writer holds stays (its lock says so); so does the entry it stands for, which then fails.
    // What their removal freed counts once the file system shows it: a file system found short is
    // flushed first, as btrfs shows freed blocks only at its next commit.
    remove_stale_staging(root);
    for (const EntryPlan& plan : plans) {
        if (!plan.write_to.empty()) remove_unheld_staging(staging_path(plan.write_to));
    }
    const FileSystemFlush flush = options.flush ? options.flush : FileSystemFlush(sync_file_system);
    auto bounds = needs.check(options.free_space, flush);
    if (!bounds) return Err(std::move(bounds).error());
    OldCopyBudget budget(std::move(bounds).value());
    const unsigned workers = worker_count(options, bytes_total);

    SharedProgress progress(app, bytes_total, options.progress_interval);
    std::unordered_set<std::string> made_folders;
    FileKeys keys;
    bool marked = marker == nullptr;

    // Entries go out in batches written in parallel. A batch ends before an entry that would
    // meet a file of the batch (the same file twice by any spelling, a folder where a file is to
    // be written), so that such entries take effect in archive order: the later entry of a file
    // wins. A file's staging file counts as part of it.
    std::size_t i = 0;
    for (;;) {
        std::vector<FileJob> batch;
        PlannedFiles planned;
        std::optional<ClientInstallError> stop;  // the failure of entry i, after the batch
        for (; i < count; ++i) {
            if (cancelled()) return Err(install_error(Kind::CancelledByUser));
            const EntryPlan& plan = plans[i];
            if (!plan.info) {
                stop = install_error(Kind::ZipMalformed, plan.info_error);
                break;
            }
            if (!plan.relative) {
                stop = install_error(Kind::UnsafeInstallPath, "zip entry has unsafe path: " + plan.info->raw_name);
                break;
            }
            if (!plan.target) {
                stop = install_error(Kind::UnsafeInstallPath, plan.target_error);
                break;
            }
            const std::filesystem::path& target = *plan.target;
            const bool folder = plan.info->is_directory;
            const std::filesystem::path dir = folder ? target : target.parent_path();
            if (crosses(keys, planned, dir, root)) break;
            if (!marked) {
                // Without the marker a cut-short extraction would later count as an installed client.
                if (auto m = write_marker(*marker); !m) return m;
                marked = true;
            }
            if (!made_folders.count(dir.string())) {
                std::error_code ec;
                std::filesystem::create_directories(dir, ec);
                if (ec) {
                    stop = install_error(Kind::FilesystemError, "mkdir " + dir.string() + ": " + os_error_text(ec));
                    break;
                }
                made_folders.insert(dir.string());
            }
            if (folder) continue;
            FileKey file_key = keys.of(plan.write_to);
            FileKey staging_key = keys.of(staging_path(plan.write_to));
            if (planned.count(file_key) || planned.count(staging_key)) break;
            planned.insert(std::move(file_key));
            planned.insert(std::move(staging_key));
            batch.push_back(FileJob{i, *plan.relative, target, plan.write_to, plan.info->size, plan.space.file_system,
                                    plan.space.kept});
        }
        if (auto failed = write_file_entries(reader, std::move(batch), progress, workers, {}, &budget))
            return Err(*failed);
        if (stop) return Err(*stop);
        if (i == count) break;
    }
    // Answered only once what was written is on the disk: the marker goes after this, and a
    // power loss must not leave short files in a folder that counts as installed.
    for (const std::string& folder : needs.folders()) {
        const int e = flush(folder);
        if (e != 0) return Err(install_error(Kind::FilesystemError, "sync " + folder + ": " + os_error_text(e)));
    }
    return ok_unit;
}

}  // namespace

Status<ClientInstallError> extract_client_zip(AppHandle& app, const std::filesystem::path& archive,
                                              const std::string& install_dir, const ExtractOptions& options) {
    return extract(app, archive, install_dir, options, nullptr);
}

Status<ClientInstallError> extract_stage(AppHandle& app, const std::string& install_dir,
                                         const std::filesystem::path& archive, const ExtractOptions& options) {
    const std::filesystem::path marker = std::filesystem::path(install_dir) / kExtractMarkerName;
    Status<ClientInstallError> result = ok_unit;
    try {
        result = extract(app, archive, install_dir, options, &marker);
    } catch (const std::exception& e) {
        // An unexpected failure inside the job (a failed allocation, a library fault).
        result = Err(install_error(Kind::FilesystemError, std::string("extract task panicked: ") + e.what()));
    }
    if (!result) return result;
    std::error_code ignored;
    std::filesystem::remove(marker, ignored);
    std::filesystem::remove(archive, ignored);
    emit_client_progress(app, ClientProgress{"done", "", 0, 0, 0});
    return ok_unit;
}

}  // namespace brisvale::client_install
