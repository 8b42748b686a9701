/*
 * Fills a temporary install folder with known settings and writes the archives that tests restore
 * over it. The archives and the folder states expected after a restore are both built from one
 * table of changed files, so the two agree. A restore can be killed at a chosen commit step in a
 * child process, which leaves the folder as the interruption left it for the test to compare with
 * those states.
 */
#include "commit_fixture.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "commands/backup/wtf_restore.h"
#include "lib/zip/zip_reader.h"
#include "support/child_process.h"
#include "support/zip_maker.h"

namespace brisvale::backup::testing_commit {
namespace {

namespace fs = std::filesystem;

void write_zip(const fs::path& path, const std::vector<test::ZipEntry>& entries) {
    std::ofstream(path, std::ios::binary) << test::make_zip(entries);
}

// The files the archive changes, by their place in the install folder (the link's file outside
// WTF), and the names the archive gives them.
struct Changed {
    const char* in_install;
    const char* in_archive;
};
// The constructor writes no New.lua, so a restore has to create that one and replace the others.
// Linked.wtf is reached through a link, so its two names differ.
constexpr Changed kChanged[] = {{"WTF/Config.wtf", "WTF/Config.wtf"},
                                {"WTF/Account/A.lua", "WTF/Account/A.lua"},
                                {"WTF/Account/B.lua", "WTF/Account/B.lua"},
                                {"WTF/Account/New.lua", "WTF/Account/New.lua"},
                                {"sync/Linked.wtf", "WTF/Linked.wtf"}};

enum class Order { Forward, Backward };

// The two folder entries stay in front in either order; only the files after them are reversed.
// Backward therefore starts its files with WTF/Linked.wtf and ends with WTF/Config.wtf.
std::vector<test::ZipEntry> entries_saying(const std::string& word, Order order) {
    std::vector<test::ZipEntry> entries = {{"WTF/", ""}, {"WTF/Account/", ""}};
    for (const Changed& c : kChanged) entries.push_back({c.in_archive, word + " " + c.in_archive});
    if (order == Order::Backward) std::reverse(entries.begin() + 2, entries.end());
    return entries;
}

// Works on a copy: names outside the table, such as WTF/Kept.txt, carry over, and New.lua is
// added. The text uses the archive's name, so sync/Linked.wtf holds "new WTF/Linked.wtf".
test::FolderContents state_saying(test::FolderContents state, const std::string& word) {
    for (const Changed& c : kChanged) state[c.in_install] = word + " " + c.in_archive;
    return state;
}

}  // namespace

// Fails the way link() does on a file system that has no hard links.
int link_without_hard_links(const char*, const char*) {
    errno = EPERM;
    return -1;
}

CommitSeams seams_for(Disk disk, std::function<void(CommitStep, std::size_t)> at) {
    CommitSeams seams;
    seams.after = std::move(at);
    if (disk == Disk::WithoutHardLinks) seams.link = link_without_hard_links;
    return seams;
}

test::FolderContents archive_contents(const fs::path& archive) {
    test::FolderContents contents;
    auto reader = zip::ZipReader::open(archive);
    if (!reader) {
        ADD_FAILURE() << "cannot read " << archive << ": " << reader.error().message;
        return contents;
    }
    for (std::size_t i = 0; i < reader->entry_count(); ++i) {
        auto info = reader->entry(i);
        if (!info) continue;
        std::string name = info->raw_name;
        if (info->is_directory) {
            // Drops the trailing slash, so "WTF/" is stored as "WTF".
            name.pop_back();
            contents[name] = "<folder>";
            continue;
        }
        auto entry = reader->open_entry(i);
        std::string bytes;
        char buffer[4096];
        for (;;) {
            auto got = entry->read(buffer);
            if (!got || got.value() == 0) break;
            bytes.append(buffer, got.value());
        }
        contents[name] = bytes;
    }
    return contents;
}

CommitFixture::CommitFixture() {
    install_.write("WTF/Config.wtf", "old config");
    install_.write("WTF/Account/A.lua", "old A");
    install_.write("WTF/Account/B.lua", "old B");
    install_.write("WTF/Kept.txt", "not in the archive");
    install_.write("sync/Linked.wtf", "old linked");
    // The target is relative to WTF, where the link lies, so it leads to sync/Linked.wtf in the
    // install folder.
    fs::create_symlink("../sync/Linked.wtf", install_.path() / "WTF/Linked.wtf");
    write_zip(archive(), entries_saying("new", Order::Forward));
    write_zip(second_archive(), entries_saying("second", Order::Backward));
    write_zip(other_archive(), {{"WTF/Other.txt", "other"}});
    // Taken once the files and the link are in place, as new_state() and second_state() build on
    // it.
    old_ = test::contents_of(install_.path());
}

test::FolderContents CommitFixture::new_state() const { return state_saying(old_, "new"); }
test::FolderContents CommitFixture::second_state() const { return state_saying(old_, "second"); }

// Leaves out links and whatever lies outside WTF, so Linked.wtf appears under neither of its
// names.
test::FolderContents CommitFixture::packed(const test::FolderContents& state) {
    test::FolderContents wtf;
    for (const auto& [name, bytes] : state) {
        if (name.starts_with("WTF") && !bytes.starts_with("<link")) wtf[name] = bytes;
    }
    return wtf;
}

bool CommitFixture::kill_restore_at(CommitStep step, std::size_t index, Disk disk) const {
    return test::kill_child_once_reached([&](const std::function<void()>& reached) {
        (void)restore_wtf(root(), archive().string(), seams_for(disk, [&](CommitStep done, std::size_t at) {
                              if (done == step && at == index) reached();
                          }));
    });
}

}  // namespace brisvale::backup::testing_commit
