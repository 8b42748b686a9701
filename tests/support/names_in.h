#pragma once
#include <filesystem>
#include <set>
#include <string>

namespace brisvale::test {

// The names of everything directly in `folder` (files, folders, links), in order.
inline std::set<std::string> names_in(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

}  // namespace brisvale::test
