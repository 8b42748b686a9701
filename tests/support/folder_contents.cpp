/*
 * Walks the tree and records each entry as text, so that two trees compare as plain maps; an empty
 * folder gives an empty map.
 */
#include "support/folder_contents.h"

#include "support/read_file.h"

namespace brisvale::test {

FolderContents contents_of(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    FolderContents contents;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        const std::string name = e.path().lexically_relative(folder).generic_string();
        // Links are tested first because is_directory and is_regular_file follow them and would
        // report the target's kind.
        if (e.is_symlink()) {
            contents[name] = "<link to " + fs::read_symlink(e.path()).string() + ">";
        } else if (e.is_directory()) {
            contents[name] = "<folder>";
        } else if (e.is_regular_file()) {
            contents[name] = read_file(e.path());
        } else {
            contents[name] = "<special>";
        }
    }
    return contents;
}

}  // namespace brisvale::test
