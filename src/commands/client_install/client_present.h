#pragma once
#include <cstdint>
#include <string>

namespace brisvale::client_install {

// Sizes of the regular files under `Data` that count as an installed client: 5 GiB.
inline constexpr std::uint64_t kClientPresentThreshold = 5ULL << 30;

// True when `install_dir` (used as given) is a folder without the extraction marker whose `Data`
// folder holds at least the threshold in regular files. Links below `Data` are neither followed
// nor counted; unreadable entries are skipped; the walk stops once the threshold is reached.
// Never fails: any failure answers false.
bool client_present(const std::string& install_dir);

}  // namespace brisvale::client_install
