#pragma once
// Another launcher's claim on an install folder: the program brisvale-test-folder-holder, started
// as a child process that claims a folder and holds it until it is released or killed.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace brisvale::test {

class FolderHolder {
public:
    // Starts the child, which claims `folder` for `work` ("patch", "install" or "hd"), and waits
    // for its answer. With `hold_for`, a hold ends by itself after that long.
    FolderHolder(const std::filesystem::path& folder, const std::string& work,
                 std::optional<std::chrono::milliseconds> hold_for = std::nullopt);
    // A holder that names no kind: the child locks the folder's byte of `lock_file` (see
    // guard_lock_file) and nothing else, as a claim does for a moment before it names its kind.
    struct NamingNoKind {
        std::filesystem::path lock_file;
    };
    explicit FolderHolder(const NamingNoKind& hold);
    ~FolderHolder();  // kills the child if it still runs
    FolderHolder(const FolderHolder&) = delete;
    FolderHolder& operator=(const FolderHolder&) = delete;

    // What the claim met: "held", "refused patch", "refused install", "refused hd", "error <errno>"
    // (or "no answer" when the child ended without one).
    const std::string& outcome() const { return outcome_; }

    // Lets the folder go the ordinary way and waits for the child to end.
    void release();
    // Ends the child with SIGKILL, as a closed window or a crash would, and waits for it.
    void kill();

private:
    void start(const std::vector<std::string>& args);
    void wait();

    pid_t pid_ = -1;
    int to_child_ = -1;
    std::string outcome_;
};

// What one claim from another process meets now; the claim is let go at once.
std::string claim_from_another_process(const std::filesystem::path& folder, const std::string& work);

// The guard's lock file of `folder` (links followed) in its folder of locks `locks`: named by the
// folder's device and inode in hexadecimal, "<device>-<inode>".
std::filesystem::path guard_lock_file(const std::filesystem::path& locks, const std::filesystem::path& folder);

}  // namespace brisvale::test
