/*
 * Starts a helper program that tries to hold a folder from a process of its own, and talks to it
 * over its standard streams. The constructor returns once the helper has written its first line,
 * which becomes the outcome. Closing the helper's input is the signal to let go, and both
 * release() and kill() finish by reaping it.
 */
#include "support/folder_holder.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace brisvale::test {

FolderHolder::FolderHolder(const std::filesystem::path& folder, const std::string& work,
                           std::optional<std::chrono::milliseconds> hold_for) {
    std::vector<std::string> args{folder.string(), work};
    if (hold_for) args.push_back(std::to_string(hold_for->count()));
    start(args);
}

FolderHolder::FolderHolder(const NamingNoKind& hold) { start({"--naming-no-kind", hold.lock_file.string()}); }

void FolderHolder::start(const std::vector<std::string>& args) {
    int to_child[2];
    int from_child[2];
    // O_CLOEXEC keeps the pipes' original descriptors out of the started program; the copies made
    // by dup2 below do not carry the flag, so its input and output stay open.
    if (::pipe2(to_child, O_CLOEXEC) != 0 || ::pipe2(from_child, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, to_child[0], STDIN_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, from_child[1], STDOUT_FILENO);
    const std::string program = BRISVALE_FOLDER_HOLDER;
    // The argument array borrows its pointers from `program` and `args`, which must stay unchanged
    // until the spawn returns.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const int spawned = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(to_child[0]);
    ::close(from_child[1]);
    to_child_ = to_child[1];
    // A constructor that throws gets no destructor call, so the remaining ends are closed here.
    if (spawned != 0) {
        ::close(from_child[0]);
        ::close(to_child_);
        to_child_ = -1;
        pid_ = -1;
        throw std::runtime_error("could not start " + program);
    }
    // Reads byte by byte up to the newline or the end of the pipe, which blocks until the helper
    // has answered or exited.
    char c;
    while (::read(from_child[0], &c, 1) == 1 && c != '\n') outcome_ += c;
    ::close(from_child[0]);
    if (outcome_.empty()) outcome_ = "no answer";
}

FolderHolder::~FolderHolder() { kill(); }

// Waits with no time limit for the helper to exit. A second call does nothing, since both the
// descriptor and pid_ are -1 by then.
void FolderHolder::release() {
    if (to_child_ >= 0) ::close(to_child_);
    to_child_ = -1;
    wait();
}

// The signal goes first, so the helper dies while still holding, before release() closes its input
// and reaps it.
void FolderHolder::kill() {
    if (pid_ > 0) ::kill(pid_, SIGKILL);
    release();
}

void FolderHolder::wait() {
    if (pid_ <= 0) return;
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
}

// Builds the name from the folder's device and inode in hexadecimal, so different paths to one
// folder give the same file: device 2049 and inode 255 give "801-ff".
std::filesystem::path guard_lock_file(const std::filesystem::path& locks, const std::filesystem::path& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) throw std::runtime_error("cannot look at " + folder.string());
    char name[64];
    std::snprintf(name, sizeof name, "%llx-%llx", static_cast<unsigned long long>(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    return locks / name;
}

std::string claim_from_another_process(const std::filesystem::path& folder, const std::string& work) {
    FolderHolder claim(folder, work);
    // The outcome was read at construction, so it is still there after the helper is gone, and the
    // folder is no longer held by it when the caller gets the answer.
    claim.release();
    return claim.outcome();
}

}  // namespace brisvale::test
