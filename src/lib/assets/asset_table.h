#pragma once
// The user interface compiled into the executable: a table of {path, brotli bytes} sorted by path
// (byte order), looked up by binary search. The bytes of every entry sit in one blob.
#include <cstdint>
#include <span>
#include <string_view>

namespace brisvale::assets {

struct AssetEntry {
    std::string_view path;  // begins with "/", e.g. "/assets/index-1a2b.js"
    std::uint32_t offset;   // into the blob
    std::uint32_t length;   // of the brotli stream
};

struct AssetTable {
    std::span<const AssetEntry> entries;  // sorted by path
    const unsigned char* blob;
};

// The entry stored under exactly this key, or nullptr.
const AssetEntry* find_asset(const AssetTable& table, std::string_view path);

// The compressed bytes of an entry.
inline std::span<const unsigned char> compressed_bytes(const AssetTable& table, const AssetEntry& entry) {
    return {table.blob + entry.offset, entry.length};
}

// The table and window icon generated from the UI build (defined in the executable's generated
// source). The icon is 32 x 32 RGBA, row by row.
const AssetTable& embedded_assets();
std::span<const unsigned char> embedded_window_icon_rgba();
inline constexpr int kWindowIconSize = 32;

}  // namespace brisvale::assets
