#pragma once
#include <filesystem>
#include <string>

namespace brisvale {

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Writes `contents` to `relative` under the folder, creating parent folders.
    std::filesystem::path write(const std::string& relative, const std::string& contents) const;
    std::string read(const std::string& relative) const;

private:
    std::filesystem::path path_;
};

}  // namespace brisvale
