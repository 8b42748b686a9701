/*
 * Builds the chain by stepping down through a descriptor of the current folder and dismantles it
 * from the top by renames, so no call's path grows with the depth.
 */
#include "deep_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "lib/files/unique_fd.h"
#include "lib/files/write_all.h"

namespace brisvale::testing_tree {

DeepTree::DeepTree(const std::filesystem::path& install, int depth, std::string folder)
    : wtf_(install / "WTF"), depth_(depth), folder_(std::move(folder)) {
    std::filesystem::create_directories(wtf_);
    UniqueFd at(::open(wtf_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (int i = 0; i < depth && at; ++i) {
        if (::mkdirat(at.get(), folder_.c_str(), 0755) != 0) ADD_FAILURE() << "mkdir at depth " << i;
        // openat runs before reset replaces the descriptor, so the name still resolves in the
        // parent.
        at.reset(::openat(at.get(), folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    UniqueFd bottom(::openat(at.get(), "bottom.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    if (!bottom || !write_all(bottom.get(), "the deepest settings", 20)) ADD_FAILURE() << "no bottom file";
}

DeepTree::~DeepTree() {
    const std::filesystem::path top = wtf_ / folder_, lifted = wtf_ / "lifted";
    // With depth 3, two passes each lift the second folder out, remove the emptied top and put the
    // lifted one in its place; the third rename fails, leaving bottom.txt directly in top.
    while (::rename((top / folder_).c_str(), lifted.c_str()) == 0) {
        ::rmdir(top.c_str());
        ::rename(lifted.c_str(), top.c_str());
    }
    ::unlink((top / "bottom.txt").c_str());
    ::rmdir(top.c_str());
}

std::string DeepTree::folder_path(int levels) const {
    std::string path = "WTF";
    for (int i = 0; i < levels; ++i) path += "/" + folder_;
    return path;
}

}  // namespace brisvale::testing_tree
