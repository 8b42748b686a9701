/*
 * Switches game add-ons on and off by renaming their table-of-contents files, and lists the ones
 * that are switched off. The add-on's state is kept in the file names alone: .toc means on,
 * .toc.disabled means off. Both operations first resolve the install folder and then join the
 * Interface/AddOns path under it through the path guard, before touching any entry. The two
 * command functions at the end unpack the page's arguments, call the matching operation and turn
 * its result into a reply.
 */
#include "commands/addons/addons.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "lib/bridge/take.h"
#include "lib/bridge/to_reply.h"
#include "lib/game_folder.h"
#include "lib/install_path.h"
#include "lib/os_error.h"
#include "lib/text/echo_cut.h"

namespace brisvale::addons {
namespace {

namespace fs = std::filesystem;

// kDisabledEnding must stay kEnabledEnding followed by kDisabledSuffix, since switching adds or
// cuts just the suffix. The comparison is case-sensitive, and no name matches both endings:
// Bags.toc.disabled does not end in .toc.
constexpr std::string_view kEnabledEnding = ".toc";
constexpr std::string_view kDisabledEnding = ".toc.disabled";
constexpr std::string_view kDisabledSuffix = ".disabled";

// The names in a folder, in listing order; an error while reading ends the listing there.
Result<std::vector<std::string>, std::error_code> list_names(const fs::path& folder) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return Err(ec);
    std::vector<std::string> names;
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) names.push_back(it->path().filename().native());
    return names;
}

// Renames without replacing: a name that is already taken fails with EEXIST.
int rename_no_replace(const fs::path& from, const fs::path& to) {
    // With the flag the kernel tests the new name and renames in one step, so a file that appears
    // in between is not overwritten.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without the flag: check, then rename (a race with the game is harmless here).
    struct stat st {};
    // lstat looks at the entry itself, so even a dangling symbolic link counts as a taken name.
    if (::lstat(to.c_str(), &st) == 0) return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

struct PlannedRename {
    fs::path from, to;
};

// Why the rename would fail (its errno), or 0: the entry must still be there and its new name free.
int rename_blocker(const PlannedRename& rename) {
    struct stat st {};
    if (::lstat(rename.from.c_str(), &st) != 0) return errno;
    if (::lstat(rename.to.c_str(), &st) == 0) return EEXIST;
    // Only ENOENT proves that the new name is free; another error, such as a denied permission,
    // blocks the rename.
    return errno == ENOENT ? 0 : errno;
}

// The id is pasted into a path, so it must name one entry directly inside AddOns. "../WTF" fails
// on the slash and ".." is refused by name.
bool is_single_folder_name(std::string_view id) {
    if (id.empty() || id == "." || id == "..") return false;
    return id.find_first_of("/\\:") == std::string_view::npos;
}

}  // namespace

Json AddonToggleResult::to_json() const {
    Json out = Json::object();
    out["enabled"] = enabled;
    out["filesRenamed"] = files_renamed;
    return out;
}

// Despite its name, this returns the folders that are switched off, in listing order.
Result<std::vector<std::string>, AddonError> addon_list_enabled(std::string_view install_dir) {
    auto root = canonical_install_dir(install_dir);
    if (!root) return Err(AddonError{AddonErrorKind::InstallNotFound, root.error()});
    auto addons = join_under_root(root.value(), "Interface/AddOns");
    if (!addons) return Err(AddonError{AddonErrorKind::UnsafePath, addons.error().message()});

    std::vector<std::string> disabled;
    std::error_code ec;
    fs::directory_iterator it(addons.value(), ec);
    // An AddOns folder that is missing or cannot be opened gives an empty list, not an error.
    if (ec) return disabled;
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code type_ec;
        if (it->is_symlink(type_ec) || !it->is_directory(type_ec)) continue;
        std::string id = it->path().filename().native();
        if (!is_valid_utf8(id)) continue;
        auto names = list_names(it->path());
        if (!names) continue;
        bool has_enabled = false, has_disabled = false;
        for (const auto& raw : names.value()) {
            std::string name = lossy_utf8(raw);
            has_enabled = has_enabled || name.ends_with(kEnabledEnding);
            has_disabled = has_disabled || name.ends_with(kDisabledEnding);
        }
        // One enabled file is enough to count as on: a folder with Bags.toc and
        // Bags_Extra.toc.disabled is not listed, nor is a folder with neither kind of file.
        if (has_disabled && !has_enabled) disabled.push_back(std::move(id));
    }
    return disabled;
}

Result<AddonToggleResult, AddonError> addon_set_enabled(std::string_view install_dir, std::string_view addon_id,
                                                        bool enabled) {
    auto root = canonical_install_dir(install_dir);
    if (!root) return Err(AddonError{AddonErrorKind::InstallNotFound, root.error()});
    if (!is_single_folder_name(addon_id)) return Err(AddonError{AddonErrorKind::AddonNotFound, cut_for_echo(addon_id)});
    auto dir = join_under_root(root.value(), fmt::format("Interface/AddOns/{}", addon_id));
    if (!dir) return Err(AddonError{AddonErrorKind::UnsafePath, dir.error().message()});

    struct stat st {};
    // A failed stat and an entry that is not a folder get the same answer, which carries the id
    // and not the system's error.
    if (::stat(dir.value().c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return Err(AddonError{AddonErrorKind::AddonNotFound, cut_for_echo(addon_id)});
    }
    auto names = list_names(dir.value());
    if (!names) return Err(AddonError{AddonErrorKind::Io, os_error_text(names.error())});

    // Every rename is planned and checked before the first one is made, so that a switch either
    // renames all of the add-on's table-of-contents files or none of them.
    std::vector<PlannedRename> renames;
    for (const auto& name : names.value()) {
        if (!is_valid_utf8(name)) continue;
        std::string new_name;
        if (enabled && name.ends_with(kDisabledEnding)) {
            // Cuts just the 9 characters of ".disabled": Bags.toc.disabled, 17 long, becomes
            // Bags.toc, 8 long.
            new_name = name.substr(0, name.size() - kDisabledSuffix.size());
        } else if (!enabled && name.ends_with(kEnabledEnding)) {
            new_name = name + std::string(kDisabledSuffix);
        } else {
            continue;
        }
        renames.push_back(PlannedRename{dir.value() / name, dir.value() / new_name});
    }
    // If Bags.toc and Bags.toc.disabled both exist, either switch stops here with EEXIST and
    // nothing has been renamed.
    for (const auto& rename : renames) {
        if (int err = rename_blocker(rename)) return Err(AddonError{AddonErrorKind::Io, os_error_text(err)});
    }
    for (std::size_t done = 0; done < renames.size(); ++done) {
        if (int err = rename_no_replace(renames[done].from, renames[done].to)) {
            // Something changed the folder since the check: put back what was renamed.
            while (done > 0) {
                // done counts the renames that succeeded. If the third one fails, done is 2, and
                // entries 1 and 0 are put back in that order.
                --done;
                (void)rename_no_replace(renames[done].to, renames[done].from);
            }
            return Err(AddonError{AddonErrorKind::Io, os_error_text(err)});
        }
    }
    // An add-on already in the wanted state, or one without such files, succeeds with a count of
    // 0.
    return AddonToggleResult{enabled, static_cast<std::uint32_t>(renames.size())};
}

CommandReply addon_list_enabled_command(const CommandArgs& args, AppHandle&) {
    auto taken = take(args, text("installDir"));
    if (!taken) return Err(std::move(taken).error());
    auto& [install_dir] = *taken;
    return to_reply(addon_list_enabled(install_dir));
}

CommandReply addon_set_enabled_command(const CommandArgs& args, AppHandle&) {
    auto taken = take(args, text("installDir"), text("addonId"), flag("enabled"));
    if (!taken) return Err(std::move(taken).error());
    // The names refer into taken, which therefore has to live until the call returns.
    auto& [install_dir, addon_id, enabled] = *taken;
    return to_reply(addon_set_enabled(install_dir, addon_id, enabled));
}

}  // namespace brisvale::addons
