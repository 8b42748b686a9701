#pragma once
// Everything under a folder, to compare a whole tree with the one a test expects: no file
// missing, none changed, nothing left over.
#include <filesystem>
#include <map>
#include <string>

namespace brisvale::test {

// Each thing under `folder` by its path relative to it, '/' between parts: a regular file as its
// bytes, a folder as "<folder>", a symbolic link as "<link to {target}>" (not followed), anything
// else as "<special>".
using FolderContents = std::map<std::string, std::string>;
FolderContents contents_of(const std::filesystem::path& folder);

}  // namespace brisvale::test
