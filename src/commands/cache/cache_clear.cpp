#include "commands/cache/cache_clear.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "lib/bridge/take.h"
#include "lib/bridge/to_reply.h"
#include "lib/game_folder.h"
#include "lib/install_path.h"
#include "lib/os_error.h"

namespace brisvale::cache {
namespace {

namespace fs = std::filesystem;

// Size as the listing reports it: lstat, so a link counts with its own size.
std::uint64_t listed_size(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

// Counts the regular files under `folder` without following links; entries that cannot be read
// are skipped.
void count_regular_files(const fs::path& folder, CacheClearResult& totals) {
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code type_ec;
        if (it->is_regular_file(type_ec) && !it->is_symlink(type_ec)) {
            totals.bytes_freed += listed_size(it->path());
            totals.files_removed += 1;
        }
    }
}

CacheError removal_failed(const fs::path& path, const std::error_code& ec) {
    return CacheError{CacheErrorKind::Io, fmt::format("{}: {}", path_text(path), os_error_text(ec))};
}

Status<CacheError> empty_folder(const fs::path& dir, CacheClearResult& totals) {
    // The listing is taken whole first, so that removals do not disturb it; an error while
    // reading it ends it at that point.
    struct Listed {
        fs::path path;
        bool is_folder;
    };
    std::vector<Listed> listed;
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) return ok_unit;  // not a listable folder (a plain file, no access): counts as empty
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code type_ec;
        bool is_link = it->is_symlink(type_ec);
        bool is_folder = !is_link && it->is_directory(type_ec);
        listed.push_back(Listed{it->path(), is_folder});
    }

    for (const auto& entry : listed) {
        std::error_code remove_ec;
        if (entry.is_folder) {
            count_regular_files(entry.path, totals);
            fs::remove_all(entry.path, remove_ec);
        } else {
            totals.bytes_freed += listed_size(entry.path);
            totals.files_removed += 1;
            fs::remove(entry.path, remove_ec);
        }
        if (remove_ec) return Err(removal_failed(entry.path, remove_ec));
    }
    return ok_unit;
}

}  // namespace

Json CacheClearResult::to_json() const {
    Json out = Json::object();
    out["bytesFreed"] = bytes_freed;
    out["filesRemoved"] = files_removed;
    out["dirsCleared"] = dirs_cleared;
    return out;
}

Result<CacheClearResult, CacheError> cache_clear(std::string_view install_dir) {
    auto root = canonical_install_dir(install_dir);
    if (!root) return Err(CacheError{CacheErrorKind::InstallNotFound, root.error()});

    CacheClearResult totals;
    for (const char* name : {"Cache", "WDB"}) {
        auto dir = join_under_root(root.value(), name);
        if (!dir) return Err(CacheError{CacheErrorKind::UnsafePath, dir.error().message()});
        struct stat st {};
        if (::stat(dir.value().c_str(), &st) != 0) continue;
        auto emptied = empty_folder(dir.value(), totals);
        if (!emptied) return Err(emptied.error());
        totals.dirs_cleared.emplace_back(name);
    }
    return totals;
}

CommandReply cache_clear_command(const CommandArgs& args, AppHandle&) {
    auto taken = take(args, text("installDir"));
    if (!taken) return Err(std::move(taken).error());
    auto& [install_dir] = *taken;
    return to_reply(cache_clear(install_dir));
}

}  // namespace brisvale::cache
