#pragma once
// The one way files in the install folder and in the launcher's own data are opened. An open
// never waits on what is at the name: a named pipe would hold an open until a writer or reader
// came, where no cancel reaches it and, on the window's thread, the whole window stops. Anything
// but a regular file is refused, naming the file and what it is; a device is not even opened
// where the name can be looked at first, since an open can act on a device.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "lib/files/unique_fd.h"
#include "lib/result.h"

namespace brisvale {

// Whether a symbolic link at the name is followed. The launcher's own working files (markers,
// partial and staging files, the features file, the hash cache, the HD backup) never follow one:
// their bytes would land wherever it leads. A link the player made to a game file (a realm list,
// Config.wtf, a file in WTF) is followed.
enum class Links { Follow, Refuse };

// What a file of mode `mode` is when it is neither a regular file, a folder nor a link: "a named
// pipe", "a socket", "a character device", "a block device"; nothing otherwise.
const char* special_file_kind(mode_t mode);

// Why a file could not be opened, read or written.
struct FileError {
    std::filesystem::path path;
    // The errno: of the failed call, EISDIR for a folder at the name, ELOOP for a link that is
    // not followed; 0 for a special file.
    int errnum = 0;
    // What the name holds when it is a special file (special_file_kind) or a link that is not
    // followed ("a symbolic link"); nothing otherwise.
    const char* kind = nullptr;

    bool link() const;
    bool missing() const;

    // "{path} is {kind}, not a regular file" for a special file or a link; otherwise
    // "{doing} {path}: {system text}" ("{path}: {system text}" without `doing`), so that a folder
    // reads "{path}: Is a directory (os error 21)".
    std::string message(std::string_view doing = {}) const;
    // The same with `shown` in place of the path (a caller's own text of it).
    std::string message_naming(std::string_view shown, std::string_view doing = {}) const;
    // For a text whose form is "{system text}": that text, except that a special file or a link
    // is named as message() names it.
    std::string reason() const;
};

// Opens `path` as a regular file. `flags` holds the access mode and any of O_CREAT, O_EXCL,
// O_APPEND and O_TRUNC; the descriptor is close-on-exec and blocking once open. A file that is
// not regular is refused without waiting, and left as it is: a special file or a link that is not
// followed is looked at before any open (a device is never opened), a folder answers EISDIR. With
// O_TRUNC a file is emptied only once it is known to be regular. `mode` is for a created file.
Result<UniqueFd, FileError> open_regular(const std::filesystem::path& path, int flags, Links links, mode_t mode = 0666);

// The same for `path` taken from the folder open on `folder_fd` (AT_FDCWD: the working folder), as
// a walk opens what it listed: the folder it holds open stays the one it listed, whatever is moved
// or linked in place of it or of a folder above meanwhile.
Result<UniqueFd, FileError> open_regular_at(int folder_fd, const std::filesystem::path& path, int flags, Links links,
                                            mode_t mode = 0666);

// Opens the regular file held open on `fd` again, as an open of its own (an offset of its own, for
// another thread), never by a name, which may lead to another file by now: through the
// descriptor's entry in /proc, which leads to the open file itself, also after its name was taken
// or removed. Only that very file is answered (ESTALE otherwise). `flags` as for open_regular,
// without O_CREAT.
Result<UniqueFd, FileError> reopen_regular(int fd, int flags);

}  // namespace brisvale
