// brisvale-test-folder-holder: another launcher's hold on an install folder, for the tests of
// the folder guard across processes.
//
//   brisvale-test-folder-holder <folder> <patch|install|hd> [hold-ms]
//
// Claims the folder (without waiting for an HD switch) and writes one line: "held", "refused
// <patch|install|hd>" or "error <errno>". A hold lasts until its standard input ends, or for
// hold-ms milliseconds when given; then it lets go and ends.
#include <unistd.h>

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

}  // namespace

int main(int argc, char** argv) {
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
    std::fflush(stdout);
    if (argc == 4) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atol(argv[3])));
        return 0;
    }
    char ignored[64];
    while (::read(STDIN_FILENO, ignored, sizeof ignored) > 0) {
    }
    return 0;
}
