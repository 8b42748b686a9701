// The record a commit of many files keeps: what the next run may and may not do from its word.
#include "lib/files/commit_record.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/folder_contents.h"
#include "support/read_file.h"
#include "support/temp_dir.h"

namespace brisvale {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// Two files staged beside their targets in `dir`, nothing swapped yet.
std::vector<CommitEntry> two_staged(const TempDir& dir) {
    dir.write("WTF/Config.wtf", "old config");
    dir.write("WTF/Config.wtf.brisvale-4242-1f-0", "new config");
    dir.write("WTF/New.lua.brisvale-4242-2f-1", "new file");
    const fs::path wtf = dir.path() / "WTF";
    return {{wtf / "Config.wtf", wtf / "Config.wtf.brisvale-4242-1f-0", wtf / "Config.wtf.brisvale-old-4242-3f-2",
             true},
            {wtf / "New.lua", wtf / "New.lua.brisvale-4242-2f-1", wtf / "New.lua.brisvale-old-4242-4f-3", false}};
}

// A process killed while it wrote its record had swapped nothing: wherever the record was cut
// short, the next run removes the staged files it names and the record, and changes no target.
TEST(CommitRecord, CutShortAtAnyByteItsStagedFilesGoAndNothingElseChanges) {
    std::string whole;
    {
        TempDir dir;
        const fs::path record = dir.path() / "WTF.brisvale-commit";
        ASSERT_TRUE(CommitRecord::write(record, two_staged(dir)).ok());
        whole = test::read_file(record);
    }
    ASSERT_TRUE(whole.ends_with("end\n"));
    for (std::size_t length = 0; length <= whole.size(); ++length) {
        SCOPED_TRACE("record cut to " + std::to_string(length) + " of " + std::to_string(whole.size()) + " bytes");
        TempDir dir;
        const std::vector<CommitEntry> entries = two_staged(dir);
        const fs::path record = dir.path() / "WTF.brisvale-commit";
        {
            auto written = CommitRecord::write(record, entries);
            ASSERT_TRUE(written.ok());
        }  // the writer is gone, its record left behind
        fs::resize_file(record, length);
        // The staged files it names in whole are removed; one it does not name yet stays for
        // the sweeps, which know it by its form.
        test::FolderContents expected = test::contents_of(dir.path());
        expected.erase("WTF.brisvale-commit");
        const std::string named = whole.substr(0, length);
        for (const CommitEntry& e : entries) {
            const std::string kept_name = e.kept.filename().string();
            if (named.find(kept_name + '\0') != std::string::npos) {
                expected.erase(e.staged.lexically_relative(dir.path()).generic_string());
            }
        }

        auto recovered = recover_commit(record, milliseconds(0));

        ASSERT_TRUE(recovered.ok()) << recovered.error().path << ": " << recovered.error().errnum;
        EXPECT_EQ(test::contents_of(dir.path()), expected);
    }
}

// Only the names a commit gives are ever renamed or removed on a record's word: one that names
// any other file (a record someone else wrote at that name) is refused, naming it, and nothing
// changes.
TEST(CommitRecord, ARecordThatNamesOtherFilesIsRefusedAndNothingChanges) {
    TempDir dir;
    std::vector<CommitEntry> entries = two_staged(dir);
    entries[0].kept = dir.path() / "WTF" / "precious.txt";
    dir.write("WTF/precious.txt", "the player's");
    const fs::path record = dir.path() / "WTF.brisvale-commit";
    { ASSERT_TRUE(CommitRecord::write(record, entries).ok()); }
    const test::FolderContents before = test::contents_of(dir.path());

    auto recovered = recover_commit(record, milliseconds(0));

    ASSERT_FALSE(recovered.ok());
    EXPECT_EQ(recovered.error().path, record);
    EXPECT_EQ(recovered.error().errnum, EBADMSG);
    EXPECT_EQ(test::contents_of(dir.path()), before);
}

// A live commit holds its record: the next run waits for it as long as it is told, then leaves
// everything as it is.
TEST(CommitRecord, ALiveCommitsRecordIsNeverTouched) {
    TempDir dir;
    const fs::path record = dir.path() / "WTF.brisvale-commit";
    auto live = CommitRecord::write(record, two_staged(dir));
    ASSERT_TRUE(live.ok());
    const test::FolderContents before = test::contents_of(dir.path());

    const auto start = std::chrono::steady_clock::now();
    auto recovered = recover_commit(record, milliseconds(200));

    EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(200));
    ASSERT_FALSE(recovered.ok());
    EXPECT_EQ(recovered.error().errnum, EWOULDBLOCK);
    EXPECT_EQ(test::contents_of(dir.path()), before);

    live.value().remove();
    EXPECT_FALSE(fs::exists(record));
    EXPECT_TRUE(recover_commit(record, milliseconds(0)).ok()) << "no record, nothing to do";
}

}  // namespace
}  // namespace brisvale
