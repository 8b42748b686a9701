#pragma once
// A chain of folders under WTF far deeper than a path a system call takes (PATH_MAX), made and
// removed through short paths only.
#include <filesystem>
#include <string>

namespace brisvale::testing_tree {

class DeepTree {
public:
    // `depth` folders named `folder`, one inside the other, under `install`/WTF, with one file,
    // "bottom.txt", in the deepest.
    DeepTree(const std::filesystem::path& install, int depth, std::string folder = "d");
    // Lifts the chain one level at a time, so that the folder to remove is always near the top.
    ~DeepTree();
    DeepTree(const DeepTree&) = delete;
    DeepTree& operator=(const DeepTree&) = delete;

    // The path from the install folder of the folder `levels` deep ("WTF/d/d"; 0 gives "WTF").
    std::string folder_path(int levels) const;
    // The bottom file's name in the archive.
    std::string bottom_entry() const { return folder_path(depth_) + "/bottom.txt"; }

private:
    std::filesystem::path wtf_;
    int depth_;
    std::string folder_;
};

}  // namespace brisvale::testing_tree
