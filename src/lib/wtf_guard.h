#pragma once
// The game's WTF folder is changed by restores and read by backups and by the game. A restore
// swaps many files there in one commit, so nothing may read WTF in the middle of it, nor may a
// second restore swap files of its own in between: a restore holds WTF alone from its start to
// its end, while backups (and the game's launch) hold it together, any number at once. Nobody
// waits: whoever finds it held the other way is refused at once, as busy, and the player tries
// again once the other one is done.
//
// The hold is an flock on the install folder itself, held open for as long as the work runs: the
// install folder always exists (unlike WTF before the first restore, or WTF as a link or a file),
// and every spelling of it, through links or bind mounts, is one folder and one lock. A process
// that ends, however it ends, lets it go. A file system without locks holds nothing, as with the
// launcher's other locks.
//
// Whoever holds WTF first puts right what a restore killed in its commit left (recover_commit):
// its record lies beside WTF in the install folder (wtf_commit_record), where every later restore,
// backup and launch of that install folder finds it.
#include <filesystem>
#include <string>

#include "lib/files/unique_fd.h"
#include "lib/result.h"

namespace brisvale {

// A restore changes WTF; a backup and the game's launch read it.
enum class WtfUse { Change, Read };

// Why WTF could not be held.
struct WtfRefusal {
    enum class Cause {
        Busy,         // held the other way: a restore, or a backup while a restore asks
        Unusable,     // the install folder could not be opened or locked
        Unrecovered,  // a killed restore's commit could not be put right
    };
    Cause cause = Cause::Busy;
    std::filesystem::path path;  // WTF for Busy, else the file or folder that failed
    int errnum = 0;
    WtfUse use = WtfUse::Change;  // what it was asked for

    // "{WTF}: a restore or backup of WTF is running" (to a restore; to a reader only a restore
    // can be: "{WTF}: a restore of WTF is running"); "{path}: {system text}"; "an interrupted
    // restore of WTF could not be put right: {path}: {system text}".
    std::string text() const;
};

// Where a restore's commit keeps its record: "WTF.brisvale-commit" in the install folder.
std::filesystem::path wtf_commit_record(const std::filesystem::path& install_folder);

class WtfGuard {
public:
    // Holds the WTF of `install_folder` (canonical) for `use`, then puts right an unfinished
    // commit of a killed restore; a refusal holds nothing.
    static Result<WtfGuard, WtfRefusal> hold(const std::filesystem::path& install_folder, WtfUse use);

    ~WtfGuard() = default;  // lets it go
    WtfGuard(WtfGuard&&) noexcept = default;
    WtfGuard& operator=(WtfGuard&&) = delete;
    WtfGuard(const WtfGuard&) = delete;
    WtfGuard& operator=(const WtfGuard&) = delete;

private:
    explicit WtfGuard(UniqueFd lock) : lock_(std::move(lock)) {}
    UniqueFd lock_;
};

}  // namespace brisvale
