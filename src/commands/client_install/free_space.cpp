#include "commands/client_install/free_space.h"

#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <array>
#include <cstdio>

#include "lib/files/file_id.h"
#include "lib/files/open_regular.h"
#include "lib/saturating_add.h"

namespace brisvale::client_install {
namespace {

std::optional<std::uint64_t> device_of(const std::filesystem::path& path) {
    const auto id = file_id(path);
    if (!id) return std::nullopt;
    return id->device;
}

// Whether the file open on `fd` shares any of its blocks with another file (a reflinked copy, a
// snapshot, deduplication), as far as the file system tells its extents; false where it tells
// none (tmpfs, some FUSE file systems).
bool has_shared_extents(int fd) {
    constexpr std::uint32_t kExtents = 32;
    alignas(fiemap) std::array<unsigned char, sizeof(fiemap) + kExtents * sizeof(fiemap_extent)> buffer;
    std::uint64_t start = 0;
    for (;;) {
        buffer.fill(0);
        auto* map = reinterpret_cast<fiemap*>(buffer.data());
        map->fm_start = start;
        map->fm_length = FIEMAP_MAX_OFFSET - start;
        map->fm_extent_count = kExtents;
        if (::ioctl(fd, FS_IOC_FIEMAP, map) != 0 || map->fm_mapped_extents == 0) return false;
        const fiemap_extent* extents = map->fm_extents;
        for (std::uint32_t i = 0; i < map->fm_mapped_extents; ++i) {
            if (extents[i].fe_flags & FIEMAP_EXTENT_SHARED) return true;
            if (extents[i].fe_flags & FIEMAP_EXTENT_LAST) return false;
        }
        const fiemap_extent& last = extents[map->fm_mapped_extents - 1];
        if (last.fe_length == 0) return false;
        start = last.fe_logical + last.fe_length;
    }
}

// Whether replacing the regular file at `path` (of status `st`) gives its blocks back: only when
// nothing else holds them, neither another name of the file (a hard link, as `cp -al` makes) nor
// another file sharing its extents (`cp --reflink`, the default of cp on btrfs and XFS, or a
// snapshot). A file that cannot be looked into counts as freeing them, as before extents were told.
bool replacing_frees(const std::filesystem::path& path, const struct stat& st) {
    if (st.st_nlink != 1) return false;
    auto opened = open_regular(path, O_RDONLY, Links::Follow);
    return !opened || !has_shared_extents(opened.value().get());
}

// The bytes the file of status `st` holds on the disk.
std::uint64_t allocated_bytes(const struct stat& st) { return static_cast<std::uint64_t>(st.st_blocks) * 512; }

}  // namespace

std::string readable_size(std::uint64_t bytes) {
    if (bytes < 1024) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    static constexpr std::array<const char*, 6> kUnits{"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    double value = static_cast<double>(bytes) / 1024.0;
    std::size_t unit = 0;
    while (value >= 1024.0 && unit + 1 < kUnits.size()) {
        value /= 1024.0;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
    return text;
}

std::optional<std::uint64_t> free_space_of(const std::string& folder) {
    struct statvfs fs {};
    if (::statvfs(folder.c_str(), &fs) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(fs.f_bavail) * static_cast<std::uint64_t>(fs.f_frsize);
}

Status<ClientInstallError> check_free_space(const std::string& folder, std::uint64_t needed,
                                            std::optional<std::uint64_t> free) {
    if (!free || needed <= *free) return ok_unit;
    std::string needed_text = readable_size(needed);
    std::string free_text = readable_size(*free);
    if (needed_text == free_text) {
        // Close enough to round alike: the exact counts show which is larger.
        needed_text = std::to_string(needed) + " bytes";
        free_text = std::to_string(*free) + " bytes";
    }
    return Err(
        install_error(ClientInstallError::Kind::FilesystemError,
                      "not enough free space in " + folder + ": " + needed_text + " needed, " + free_text + " free"));
}

Status<ClientInstallError> check_free_space(const std::string& folder, std::uint64_t needed) {
    return check_free_space(folder, needed, free_space_of(folder));
}

SpaceNeeds::SpaceNeeds(std::string install_dir)
    : install_dir_(std::move(install_dir)), install_device_(device_of(install_dir_)) {}

const SpaceNeeds::Folder& SpaceNeeds::folder_of(const std::filesystem::path& folder) {
    if (auto known = folders_.find(folder.string()); known != folders_.end()) return known->second;
    Folder found;
    if (auto device = device_of(folder)) {
        found = Folder{*device, folder.string()};
    } else if (auto parent = folder.parent_path(); !parent.empty() && parent != folder) {
        found = folder_of(parent);
    } else {
        // Nothing above it can be read: count it with the install folder.
        found = Folder{install_device_.value_or(0), install_dir_};
    }
    return folders_.emplace(folder.string(), std::move(found)).first->second;
}

SpaceNeeds::FileSpace SpaceNeeds::add_file(const std::filesystem::path& path, std::uint64_t size) {
    const Folder& folder = folder_of(path.parent_path());
    auto fs = std::find_if(file_systems_.begin(), file_systems_.end(),
                           [&](const FileSystem& f) { return f.device == folder.device; });
    if (fs == file_systems_.end()) {
        // The install folder's own file system is named by the install folder, as given.
        const bool install = install_device_ && *install_device_ == folder.device;
        fs = file_systems_.insert(file_systems_.end(),
                                  FileSystem{folder.device, install ? install_dir_ : folder.existing, 0, 0});
    }
    FileSpace space{static_cast<std::size_t>(fs - file_systems_.begin()), 0};
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && replacing_frees(path, st)) {
        // A file it replaces gives its own space back, once the new one is in place: the blocks it
        // holds, which for a sparse file (or one cut short in place) are fewer than its size. One
        // whose blocks something else holds too gives nothing back: the new file needs its whole
        // size, and keeping the old one meanwhile costs nothing more.
        const auto existing = std::min(static_cast<std::uint64_t>(st.st_size), allocated_bytes(st));
        fs->growth = saturating_add(fs->growth, size > existing ? size - existing : 0);
        space.kept = std::min(size, existing);
        fs->largest_kept = std::max(fs->largest_kept, space.kept);
    } else {
        fs->growth = saturating_add(fs->growth, size);
    }
    return space;
}

Result<std::vector<std::uint64_t>, ClientInstallError> SpaceNeeds::check(const FreeSpaceProbe& probe,
                                                                         const FileSystemFlush& settle) const {
    std::vector<std::uint64_t> bounds;
    bounds.reserve(file_systems_.size());
    for (const FileSystem& fs : file_systems_) {
        const std::uint64_t needed = saturating_add(fs.growth, fs.largest_kept);
        const auto free_now = [&]() { return probe ? probe(fs.folder, fs.device) : free_space_of(fs.folder); };
        auto free = free_now();
        auto room = check_free_space(fs.folder, needed, free);
        if (!room && settle) {
            // Files removed a moment ago (the leftovers just swept, a cancelled run's own staging
            // files, the player's) may not show as free yet: a refusal is given only on settled
            // figures.
            (void)settle(fs.folder);
            free = free_now();
            room = check_free_space(fs.folder, needed, free);
        }
        if (!room) return Err(std::move(room).error());
        bounds.push_back(free ? *free - fs.growth : kNoBound);
    }
    return bounds;
}

std::vector<std::string> SpaceNeeds::folders() const {
    std::vector<std::string> out;
    bool install_seen = false;
    for (const FileSystem& fs : file_systems_) {
        out.push_back(fs.folder);
        install_seen = install_seen || (install_device_ && *install_device_ == fs.device);
    }
    if (!install_seen) out.push_back(install_dir_);
    return out;
}

}  // namespace brisvale::client_install
