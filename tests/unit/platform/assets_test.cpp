/*
 * Follows a request to the bytes served for it: finding the key with its fallbacks, decoding
 * percent escapes, cutting the compressed bytes out of the blob and decompressing them. A helper
 * packs small files into a table in memory and runs lookup and decompression over it in that
 * order. The lookup tests share one such table, while the decoding, content type and Brotli tests
 * call their functions directly.
 */
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lib/assets/asset_lookup.h"
#include "lib/assets/asset_table.h"
#include "lib/assets/brotli_decode.h"
#include "lib/assets/content_type.h"

namespace brisvale::assets {
namespace {

// The size is the buffer's capacity when the encoder is called and the packed length afterwards,
// so the buffer has to be trimmed before it is returned.
std::string compress(const std::string& data) {
    std::string out(BrotliEncoderMaxCompressedSize(data.size()) + 16, '\0');
    std::size_t size = out.size();
    EXPECT_TRUE(BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                                      reinterpret_cast<const std::uint8_t*>(data.data()), &size,
                                      reinterpret_cast<std::uint8_t*>(out.data())));
    out.resize(size);
    return out;
}

// A small table built the way the generator builds the real one: sorted keys, one blob.
class Assets {
public:
    // Sorting first puts the keys in table order whatever order the caller lists them in.
    explicit Assets(std::vector<std::pair<std::string, std::string>> files) {
        std::sort(files.begin(), files.end());
        for (const auto& [path, body] : files) {
            keys_.push_back(path);
            auto packed = compress(body);
            // The offset is the blob's length before this body is added: 0 for the first file, the
            // first file's packed length for the second. Appending first would shift every entry.
            offsets_.push_back({blob_.size(), packed.size()});
            blob_ += packed;
        }
        // Entries are made in a second loop, when keys_ has stopped growing. A push_back may move
        // the strings, and anything referring to them would be left dangling.
        for (std::size_t i = 0; i < keys_.size(); ++i) {
            entries_.push_back(AssetEntry{keys_[i], static_cast<std::uint32_t>(offsets_[i].first),
                                          static_cast<std::uint32_t>(offsets_[i].second)});
        }
        // The table gets a bare pointer into blob_, so the blob may not grow or be replaced after
        // this.
        table_ = AssetTable{entries_, reinterpret_cast<const unsigned char*>(blob_.data())};
    }
    const AssetTable& table() const { return table_; }

    // The two marker texts keep a missing asset and a failed decompression apart from each other
    // and from every real body.
    std::string served(std::string_view request) const {
        const AssetEntry* e = resolve_request(table_, request);
        if (!e) return "<none>";
        auto body = brotli_decompress(compressed_bytes(table_, *e));
        return body ? body.value() : "<corrupt>";
    }

private:
    std::vector<std::string> keys_;
    std::vector<std::pair<std::size_t, std::size_t>> offsets_;
    std::string blob_;
    std::vector<AssetEntry> entries_;
    AssetTable table_;
};

// Built on first use and shared. The keys include a space, a question mark and a folder with its
// own index so that each lookup rule has something to hit.
const Assets& site() {
    static const Assets assets({
        {"/index.html", "PAGE"},
        {"/logo.png", "LOGO"},
        {"/assets/index-abc.js", "SCRIPT"},
        {"/icons/class/death knight.png", "DK"},
        {"/docs.html", "DOCS"},
        {"/guide/index.html", "GUIDE"},
        {"/what?.txt", "QUESTION"},
    });
    return assets;
}

TEST(AssetLookup, RequestsFindTheirAssetOrFallBack) {
    struct Case {
        const char* request;
        const char* body;
    };
    // "/docs" finds /docs.html, and "/guide" with or without the slash finds /guide/index.html.
    // The query of "/logo.png?v=2" is dropped, but "%3F" has to survive as part of the name, so
    // the query must be cut off before decoding. Anything unknown gets the page, including a
    // missing image or a name in the wrong case.
    const Case cases[] = {
        {"/index.html", "PAGE"},
        {"/", "PAGE"},
        {"", "PAGE"},
        {"/home", "PAGE"},
        {"/armory/Someone", "PAGE"},
        {"/leaderboards/mythicplus", "PAGE"},
        {"/logo.png", "LOGO"},
        {"/logo.png?v=2", "LOGO"},
        {"/assets/index-abc.js", "SCRIPT"},
        {"/icons/class/death%20knight.png", "DK"},
        {"/icons/class/death knight.png", "DK"},
        {"/docs", "DOCS"},
        {"/guide", "GUIDE"},
        {"/guide/", "GUIDE"},
        {"/what%3F.txt", "QUESTION"},
        {"/missing.png", "PAGE"},
        {"/LOGO.PNG", "PAGE"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(site().served(c.request), c.body) << c.request;
    }
}

TEST(AssetLookup, TableWithoutThePageAnswersNothingForUnknownPaths) {
    Assets no_page(std::vector<std::pair<std::string, std::string>>{{"/logo.png", "LOGO"}});
    // The fallback is itself looked up in the table, so without /index.html an unknown path has no
    // answer.
    EXPECT_EQ(no_page.served("/home"), "<none>");
    EXPECT_EQ(no_page.served("/logo.png"), "LOGO");
}

// Unlike request resolving, this has no fallback. A prefix, a trailing space, a key that sorts
// after all others and the empty key, which sorts before them, all give null.
TEST(AssetLookup, FindAssetMatchesWholeKeysOnly) {
    EXPECT_NE(find_asset(site().table(), "/logo.png"), nullptr);
    EXPECT_EQ(find_asset(site().table(), "/logo"), nullptr);
    EXPECT_EQ(find_asset(site().table(), "/logo.png "), nullptr);
    EXPECT_EQ(find_asset(site().table(), "/zzz"), nullptr);
    EXPECT_EQ(find_asset(site().table(), ""), nullptr);
}

TEST(PercentDecode, DecodesEscapesAndKeepsBrokenOnes) {
    // A percent sign without two hex digits after it stays as it is. In "%%41" the first one is
    // followed by "%4" and is kept, then "%41" becomes "A". A plus sign is not a space, since
    // these are paths and not form data.
    const std::pair<const char*, const char*> cases[] = {
        {"death%20knight", "death knight"},
        {"%2f%2F", "//"},
        {"a+b", "a+b"},
        {"100%", "100%"},
        {"%2", "%2"},
        {"%zz", "%zz"},
        {"%e2%80%94", "\xe2\x80\x94"},
        {"%%41", "%A"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(percent_decode(in), out) << in;
}

TEST(ContentType, FitsTheFileExtension) {
    // The extension is compared without regard to case, as "/photo.JPEG" shows. In "/dir.v2/file"
    // the dot belongs to the folder, so the file has no extension and gets the general binary
    // type.
    const std::pair<const char*, const char*> cases[] = {
        {"/index.html", "text/html"},
        {"/assets/index-abc.js", "text/javascript"},
        {"/assets/index-abc.css", "text/css"},
        {"/logo.png", "image/png"},
        {"/backgr.jpg", "image/jpeg"},
        {"/photo.JPEG", "image/jpeg"},
        {"/icons/character/head.gif", "image/gif"},
        {"/icons/race/orc-male.webp", "image/webp"},
        {"/classes/mage.svg", "image/svg+xml"},
        {"/fonts/a.woff2", "font/woff2"},
        {"/fonts/a.woff", "font/woff"},
        {"/fonts/a.ttf", "font/ttf"},
        {"/manifest.json", "application/json"},
        {"/README", "application/octet-stream"},
        {"/dir.v2/file", "application/octet-stream"},
        {"/archive.bin", "application/octet-stream"},
    };
    for (const auto& [path, type] : cases) EXPECT_EQ(content_type_for(path), type) << path;
}

TEST(BrotliDecompress, RoundTripsLargeBodies) {
    std::string body;
    // Each step moves 15 letters on, since 7919 % 26 is 15, so all 26 letters appear before the
    // pattern repeats. The largest product, 199999 * 7919, still fits a 32-bit int.
    for (int i = 0; i < 200000; ++i) body += static_cast<char>('a' + (i * 7919) % 26);
    auto packed = compress(body);
    auto out = brotli_decompress({reinterpret_cast<const unsigned char*>(packed.data()), packed.size()});
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(out.value(), body);
}

TEST(BrotliDecompress, CutOrCorruptStreamsAreErrors) {
    auto packed = compress(std::string(5000, 'x') + "tail");
    // Half of a valid stream decodes without a format error but never reaches its end, which has a
    // message of its own.
    auto cut = brotli_decompress({reinterpret_cast<const unsigned char*>(packed.data()), packed.size() / 2});
    ASSERT_FALSE(cut.ok());
    EXPECT_EQ(cut.error(), "brotli stream is cut short");

    const unsigned char garbage[] = {0xff, 0xff, 0xff, 0xff, 0x00, 0x13};
    EXPECT_FALSE(brotli_decompress(garbage).ok());

    // The stream itself is whole here, but the bytes after it must make the call fail, so a table
    // entry's length has to be exact.
    std::string trailing = packed + "junk";
    auto extra = brotli_decompress({reinterpret_cast<const unsigned char*>(trailing.data()), trailing.size()});
    EXPECT_FALSE(extra.ok());
}

}  // namespace
}  // namespace brisvale::assets
