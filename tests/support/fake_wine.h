#pragma once
// tests/support/fake-wine.sh, the stand-in for Wine that the native and the end-to-end tests start
// through the WINE variable. It is told what to do through its environment (see the script):
// FAKE_WINE_LOG, FAKE_WINE_SECONDS and FAKE_WINE_EXIT.
#include <filesystem>
#include <string>
#include <vector>

namespace brisvale::test {

// The script's path in the source tree.
std::filesystem::path fake_wine();

// What the fake Wine wrote to FAKE_WINE_LOG: its working folder, its arguments and the
// descriptors it had open.
struct WineRecord {
    std::string cwd;
    std::vector<std::string> args;
    std::vector<int> fds;
};

// Empty when the file is missing (the fake was not run).
WineRecord read_wine_record(const std::filesystem::path& file);

}  // namespace brisvale::test
