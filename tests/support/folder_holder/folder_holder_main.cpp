// brisvale-test-folder-holder: another launcher's hold on an install folder, for the tests of
// the folder guard across processes.
//
//   brisvale-test-folder-holder <folder> <patch|install|hd> [hold-ms]
//   brisvale-test-folder-holder --naming-no-kind <lock-file>
//
// Claims the folder (without waiting for an HD switch) and writes one line: "held", "refused
// <patch|install|hd>" or "error <errno>". A hold lasts until its standard input ends, or for
// hold-ms milliseconds when given; then it lets go and ends. With --naming-no-kind it locks only
// the folder's byte of the guard's lock file, a holder that never names its kind.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "lib/install_folder_guard.h"

namespace {

using brisvale::FolderWork;

const char* word_of(FolderWork work) {
    switch (work) {
        case FolderWork::Patch: return "patch";
        case FolderWork::ClientInstall: return "install";
        case FolderWork::HdSwitch: return "hd";
    }
    return "patch";
}

bool work_of(const std::string& word, FolderWork& work) {
    for (FolderWork w : {FolderWork::Patch, FolderWork::ClientInstall, FolderWork::HdSwitch}) {
        if (word == word_of(w)) {
            work = w;
            return true;
        }
    }
    return false;
}

void hold_until_released() {
    std::fflush(stdout);
    char ignored[64];
    while (::read(STDIN_FILENO, ignored, sizeof ignored) > 0) {
    }
}

// The folder's byte (the first) of the lock file, taken as the guard takes it, and no kind byte.
int hold_naming_no_kind(const char* lock_file) {
    const int fd = ::open(lock_file, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 1;
    if (fd < 0 || ::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
        std::printf("error %d\n", errno);
        return 0;
    }
    std::printf("held\n");
    hold_until_released();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--naming-no-kind") return hold_naming_no_kind(argv[2]);
    FolderWork work{};
    if (argc < 3 || argc > 4 || !work_of(argv[2], work)) {
        std::fprintf(stderr, "usage: %s <folder> <patch|install|hd> [hold-ms]\n", argv[0]);
        return 2;
    }
    auto guard = brisvale::InstallFolderGuard::claim(argv[1], work, std::chrono::milliseconds(0));
    if (!guard) {
        const auto& refusal = guard.error();
        if (refusal.holder) {
            std::printf("refused %s\n", word_of(*refusal.holder));
        } else {
            std::printf("error %d\n", refusal.errnum);
        }
        return 0;
    }
    std::printf("held\n");
    if (argc == 4) {
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atol(argv[3])));
        return 0;
    }
    hold_until_released();
    return 0;
}
