/*
 * Checks the ZIP reader on archives that are written to a temporary folder and read back. After a
 * table for safe_relative_name, most tests open an archive, open an entry in it and pull blocks
 * until a read gives zero bytes or an error. Damage is done to the bytes before the file is
 * written, and opening must still succeed, so the fault has to show in a read. Loops that expect
 * an error are bounded, so a reader that never reports one fails the test instead of hanging it.
 */
#include "lib/zip/zip_reader.h"

#include <gtest/gtest.h>

#include "support/noise.h"
#include "support/temp_dir.h"
#include "support/zip_maker.h"

namespace brisvale::zip {
namespace {

using test::corrupt_stored_data;
using test::declare_size;
using test::make_zip;
using test::noise;

// A refused name gives nullopt, while "." is accepted and gives an empty string. A ".." may cancel
// an earlier part but not climb above the start: in "a/../../x" the first one removes "a" and the
// second has nothing left to remove.
TEST(SafeRelativeName, TableOfNames) {
    struct Case {
        std::string raw;
        std::optional<std::string> safe;
    };
    // A leading separator of either style is refused, and so is a drive letter, even in "c:x"
    // where no slash follows. The NUL case needs its explicit length of 3, or the string would end
    // at "a". The byte 0xFF cannot occur in UTF-8 and comes back as U+FFFD.
    const Case cases[] = {
        {"Data/common.MPQ", "Data/common.MPQ"},
        {"Data\\enGB\\realmlist.wtf", "Data/enGB/realmlist.wtf"},
        {"./Data/./x", "Data/x"},
        {"Data//x", "Data/x"},
        {"Data/sub/../x", "Data/x"},
        {"Data/", "Data"},
        {"a/../../x", std::nullopt},
        {"../x", std::nullopt},
        {"..\\x", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {"\\\\server\\share\\x", std::nullopt},
        {"\\x", std::nullopt},
        {"C:/Windows/x", std::nullopt},
        {"c:x", std::nullopt},
        {std::string("a\0b", 3), std::nullopt},
        {"bad\xFFname", "bad\xEF\xBF\xBDname"},
        {".", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(safe_relative_name(c.raw), c.safe) << c.raw;
    }
}

std::string read_entry(const ZipReader& reader, std::size_t index) {
    auto entry = reader.open_entry(index);
    EXPECT_TRUE(entry.ok());
    std::string out;
    std::vector<char> block(kBlockSize);
    for (;;) {
        auto n = entry->read(block);
        EXPECT_TRUE(n.ok()) << n.error().message;
        // The expectation above does not leave the function, so a failed read has to end the loop
        // here.
        if (!n.ok() || *n == 0) break;
        out.append(block.data(), *n);
    }
    return out;
}

TEST(ZipReader, ReadsStoredAndDeflatedEntriesInDirectoryOrder) {
    TempDir dir;
    // Both extremes for deflate in one entry: 200,000 bytes that do not shrink, then 300,000 equal
    // ones that shrink to almost nothing.
    const std::string big = noise(200'000) + std::string(300'000, 'z');
    auto path =
        dir.write("a.zip", make_zip({{"Data/", ""}, {"Data/big.bin", big, true}, {"stored.txt", "plain", false}}));

    auto reader = ZipReader::open(path);
    ASSERT_TRUE(reader.ok()) << reader.error().message;
    ASSERT_EQ(reader->entry_count(), 3u);
    auto folder = reader->entry(0);
    ASSERT_TRUE(folder.ok());
    EXPECT_TRUE(folder->is_directory);
    auto info = reader->entry(1);
    ASSERT_TRUE(info.ok());
    EXPECT_EQ(info->raw_name, "Data/big.bin");
    EXPECT_EQ(info->size, big.size());
    EXPECT_FALSE(info->is_directory);
    EXPECT_EQ(read_entry(*reader, 1), big);
    EXPECT_EQ(read_entry(*reader, 2), "plain");
}

TEST(ZipReader, ReadsAZip64Directory) {
    // Written by another ZIP writer with ZIP64 extra fields and a ZIP64 end of central directory.
    const std::string hex =
        "504b03042d000000080000002100868106cfffffffffffffffff0e001400446174612f7a697036342e747874010010004200000000"
        "0000001b00000000000000abca2c30335148c92c4a4d2ec92faa5448cd2b29aae4aa22411400504b03042d00000008000000210086"
        "a61036ffffffffffffffff0a001400726561646d652e7478740100100005000000000000000700000000000000cb48cdc9c90700504b"
        "01022d032d000000080000002100868106cfffffffffffffffff0e0014000000000000000000800100000000446174612f7a69703634"
        "2e7478740100100042000000000000001b00000000000000504b01022d032d00000008000000210086a61036ffffffffffffffff0a00"
        "1c0000000000000000008001ffffffff726561646d652e74787401001800050000000000000007000000000000005b000000000000"
        "00504b06062c000000000000002d002d00000000000000000002000000000000000200000000000000a4000000000000009e0000000000"
        "0000504b060700000000420100000000000001000000504b05060000000002000200a40000009e0000000000";
    std::string bytes;
    // Two hex digits make one byte, so "ff" becomes 255.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    TempDir dir;
    auto path = dir.write("zip64_directory.zip", bytes);

    auto reader = ZipReader::open(path);
    ASSERT_TRUE(reader.ok()) << reader.error().message;
    ASSERT_EQ(reader->entry_count(), 2u);
    std::string expected;
    for (int i = 0; i < 3; ++i) expected += "zip64 directory entry\n";
    EXPECT_EQ(read_entry(*reader, 0), expected);
    EXPECT_EQ(read_entry(*reader, 1), "hello");
}

TEST(ZipReader, ACrcMismatchIsAReadError) {
    TempDir dir;
    const std::string payload = noise(100'000, 7);
    // The entry is stored, not deflated, so its payload stands in the archive byte for byte and
    // the 64-byte slice can be found there.
    auto path = dir.write("zip_entry_bad_crc.zip",
                          corrupt_stored_data(make_zip({{"f.bin", payload, false}}), payload.substr(5000, 64)));
    auto reader = ZipReader::open(path);
    ASSERT_TRUE(reader.ok());
    auto entry = reader->open_entry(0);
    ASSERT_TRUE(entry.ok());
    std::vector<char> block(kBlockSize);
    std::optional<ZipError> failure;
    // The CRC covers the whole entry, so earlier blocks may read well before the mismatch comes
    // out.
    for (int i = 0; i < 10 && !failure; ++i) {
        auto n = entry->read(block);
        if (!n)
            failure = n.error();
        else if (*n == 0)
            break;
    }
    ASSERT_TRUE(failure.has_value());
    EXPECT_NE(failure->message.find("CRC"), std::string::npos) << failure->message;
}

TEST(ZipReader, CorruptOrCutDeflateDataIsAReadError) {
    std::string text;
    // The numbers jump about (0, 7919, 5831) and start over only after 10,007 lines, further back
    // than deflate's 32 KiB window reaches. The compressed data therefore stay long enough to
    // damage in the middle.
    for (int i = 0; i < 20'000; ++i) text += "line " + std::to_string(i * 7919 % 10007) + "\n";
    const std::string archive = make_zip({{"t.txt", text, true}});
    const std::size_t data_at = 30 + 5;  // local header and the name "t.txt"
    std::string flipped = archive;
    // Compressed data start at offset 35, so this hits byte 75; XOR with a nonzero value is sure
    // to change it.
    flipped[data_at + 40] ^= 0x55;
    std::string cut = archive;
    // Keep the directory but drop the end of the compressed data: the entry ends early.
    auto directory = archive.find("PK\x01\x02");
    ASSERT_NE(directory, std::string::npos);
    // Overwriting these 200 bytes instead of erasing them keeps the archive's length and offsets,
    // so it still opens.
    for (std::size_t i = directory - 200; i < directory; ++i) cut[i] = 0;

    for (const auto& [name, bytes] : {std::pair{"zip_entry_flipped_deflate_byte.zip", flipped},
                                      std::pair{"zip_entry_zeroed_deflate_tail.zip", cut}}) {
        SCOPED_TRACE(name);
        TempDir dir;
        auto reader = ZipReader::open(dir.write(name, bytes));
        ASSERT_TRUE(reader.ok());
        auto entry = reader->open_entry(0);
        ASSERT_TRUE(entry.ok());
        std::vector<char> block(kBlockSize);
        std::optional<ZipError> failure;
        for (int i = 0; i < 100 && !failure; ++i) {
            auto n = entry->read(block);
            if (!n) {
                failure = n.error();
            } else if (*n == 0) {
                break;
            }
        }
        ASSERT_TRUE(failure.has_value());
        EXPECT_FALSE(failure->message.empty());
    }
}

// A lying archive: a few KiB of deflate that inflate to far more than the entry declares. Reading
// stops at the declared size instead of handing out the rest.
TEST(ZipReader, DataBeyondTheDeclaredSizeIsAReadError) {
    const std::string zeros(32 << 20, '\0');
    // Both storage methods must keep the limit: 32 MiB inflated, or 300,000 bytes stored, against
    // 100,000 declared.
    for (bool deflate : {true, false}) {
        SCOPED_TRACE(deflate ? "deflate" : "stored");
        TempDir dir;
        auto path =
            dir.write("zip_entry_larger_than_declared.zip",
                      declare_size(make_zip({{"zeros.bin", deflate ? zeros : zeros.substr(0, 300'000), deflate}}),
                                   "zeros.bin", 100'000));
        auto reader = ZipReader::open(path);
        ASSERT_TRUE(reader.ok()) << reader.error().message;
        ASSERT_EQ(reader->entry(0)->size, 100'000u);
        auto entry = reader->open_entry(0);
        ASSERT_TRUE(entry.ok());

        std::vector<char> block(kBlockSize);
        std::uint64_t handed_out = 0;
        std::optional<ZipError> failure;
        for (int i = 0; i < 1000 && !failure; ++i) {
            auto n = entry->read(block);
            if (!n) {
                failure = n.error();
            } else if (*n == 0) {
                break;
            } else {
                handed_out += *n;
            }
        }
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->message, "zip entry zeros.bin is larger than its declared size of 100000 bytes");
        // Data up to the limit may be handed out before the error, but not a byte past it.
        EXPECT_LE(handed_out, 100'000u);
        auto after = entry->read(block);
        ASSERT_TRUE(after.ok());
        EXPECT_EQ(*after, 0u) << "the entry stays ended";
    }
}

TEST(ZipReader, OpenFailuresTellAMissingFileFromAFileThatIsNoArchive) {
    TempDir dir;
    auto missing = ZipReader::open(dir.path() / "none.zip");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().os_errno, ENOENT);
    EXPECT_EQ(missing.error().message, "No such file or directory (os error 2)");

    auto not_zip = ZipReader::open(dir.write("not_a_zip.zip", std::string(1000, 'x')));
    ASSERT_FALSE(not_zip.ok());
    // The file itself could be read and only its contents are wrong, so there is no system error
    // number to report.
    EXPECT_FALSE(not_zip.error().os_errno.has_value());
    EXPECT_FALSE(not_zip.error().message.empty());
}

}  // namespace
}  // namespace brisvale::zip
