/*
 * Finds an entry by binary search, which relies on the table being sorted by path.
 */
#include "lib/assets/asset_table.h"

#include <algorithm>

namespace brisvale::assets {

const AssetEntry* find_asset(const AssetTable& table, std::string_view path) {
    auto it = std::lower_bound(table.entries.begin(), table.entries.end(), path,
                               [](const AssetEntry& e, std::string_view p) { return e.path < p; });
    // lower_bound yields the first path not less than the key, which may be a greater one.
    if (it == table.entries.end() || it->path != path) return nullptr;
    return &*it;
}

}  // namespace brisvale::assets
