#include "lib/files/open_regular.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "lib/files/whole_file.h"
#include "lib/files/write_all.h"
#include "support/case_name.h"
#include "support/child_process.h"
#include "support/read_file.h"
#include "support/socket_file.h"
#include "support/temp_dir.h"

namespace brisvale {
namespace {

namespace fs = std::filesystem;

// What is at the name before the open.
enum class At {
    Nothing,
    RegularFile,
    LinkToFile,      // to a file of someone else's, outside the folder
    DanglingLink,    // to a name where nothing is yet
    PipeNoReader,    // a named pipe nobody has open
    PipeWithReader,  // a named pipe a reader holds open
    LinkToPipe,
    Socket,
    Folder,
    LinkToCharDevice,  // /dev/null, which an open could act on
};

struct OpenCase {
    const char* name;
    At at;
    int flags;
    Links links;
    // "read:{bytes}" or "wrote" for an open that succeeded, else the refusal's text with {path}
    // standing for the name.
    const char* answer;
    // What the name (or, behind a link, its destination) holds afterwards; nullptr: no regular
    // file, as before the open.
    const char* left;
};

std::string with_path(std::string text, const fs::path& path) {
    const std::string mark = "{path}";
    if (auto at = text.find(mark); at != std::string::npos) text.replace(at, mark.size(), path.string());
    return text;
}

class OpenRegular : public ::testing::TestWithParam<OpenCase> {
protected:
    void SetUp() override {
        const OpenCase& c = GetParam();
        switch (c.at) {
            case At::Nothing: break;
            case At::RegularFile: dir_.write("name", "theirs"); break;
            case At::LinkToFile:
                dir_.write("outside/notes.txt", "theirs");
                fs::create_symlink(destination_, name_);
                break;
            case At::DanglingLink:
                fs::create_directories(destination_.parent_path());
                fs::create_symlink(destination_, name_);
                break;
            case At::PipeNoReader: ASSERT_EQ(::mkfifo(name_.c_str(), 0644), 0); break;
            case At::PipeWithReader:
                ASSERT_EQ(::mkfifo(name_.c_str(), 0644), 0);
                reader_ = UniqueFd(::open(name_.c_str(), O_RDONLY | O_NONBLOCK));
                break;
            case At::LinkToPipe:
                fs::create_directories(destination_.parent_path());
                ASSERT_EQ(::mkfifo(destination_.c_str(), 0644), 0);
                fs::create_symlink(destination_, name_);
                break;
            case At::Socket: {
                socket_ = test::bind_socket_at(name_);
                ASSERT_TRUE(socket_);
                break;
            }
            case At::Folder: fs::create_directories(name_); break;
            case At::LinkToCharDevice: fs::create_symlink("/dev/null", name_); break;
        }
    }

    // Where the bytes of the name live: behind a link, its destination.
    fs::path holder() const {
        const At at = GetParam().at;
        return at == At::LinkToFile || at == At::DanglingLink ? destination_ : name_;
    }

    TempDir dir_;
    const fs::path name_ = dir_.path() / "name";
    const fs::path destination_ = dir_.path() / "outside" / "notes.txt";
    UniqueFd reader_, socket_;
};

TEST_P(OpenRegular, AnswersAtOnceAndTouchesNothingItRefuses) {
    const OpenCase& c = GetParam();

    // In a child process with a watchdog: an open that waits fails the row instead of hanging.
    const std::string answer = test::run_in_child(
        [&]() -> std::string {
            auto opened = open_regular(name_, c.flags, c.links);
            if (!opened) return opened.error().message();
            const int fd = opened.value().get();
            if ((c.flags & O_ACCMODE) == O_RDONLY) {
                char buf[64];
                const ssize_t n = ::read(fd, buf, sizeof buf);
                return "read:" + std::string(buf, n > 0 ? std::size_t(n) : 0);
            }
            return write_all(fd, "ours", 4).ok() ? "wrote" : "write failed";
        },
        std::chrono::milliseconds(1000));

    EXPECT_EQ(answer, with_path(c.answer, name_));
    if (c.left) {
        EXPECT_EQ(test::read_file(holder()), c.left);
    } else {
        EXPECT_FALSE(fs::is_regular_file(holder())) << holder();
    }
}

constexpr int kCreate = O_WRONLY | O_CREAT | O_TRUNC;
constexpr const char* kLinkRefused = "{path} is a symbolic link, not a regular file";
constexpr const char* kPipe = "{path} is a named pipe, not a regular file";

INSTANTIATE_TEST_SUITE_P(
    Rows, OpenRegular,
    ::testing::Values(
        OpenCase{"RegularFileIsRead", At::RegularFile, O_RDONLY, Links::Refuse, "read:theirs", "theirs"},
        OpenCase{"RegularFileIsEmptiedAndWritten", At::RegularFile, O_WRONLY | O_TRUNC, Links::Refuse, "wrote", "ours"},
        OpenCase{"MissingFileIsCreated", At::Nothing, kCreate, Links::Refuse, "wrote", "ours"},
        OpenCase{"MissingFileWithoutCreateIsNamed", At::Nothing, O_RDONLY, Links::Refuse,
                 "{path}: No such file or directory (os error 2)", nullptr},
        OpenCase{"LinkToAFileIsFollowedWhenAsked", At::LinkToFile, O_RDONLY, Links::Follow, "read:theirs", "theirs"},
        OpenCase{"LinkToAFileIsRefusedAndItsFileKept", At::LinkToFile, kCreate, Links::Refuse, kLinkRefused, "theirs"},
        OpenCase{"DanglingLinkIsRefusedAndNothingMadeWhereItLeads", At::DanglingLink, kCreate, Links::Refuse,
                 kLinkRefused, nullptr},
        OpenCase{"PipeWithoutReaderIsRefusedForWriting", At::PipeNoReader, kCreate, Links::Refuse, kPipe, nullptr},
        OpenCase{"PipeWithoutWriterIsRefusedForReading", At::PipeNoReader, O_RDONLY, Links::Follow, kPipe, nullptr},
        OpenCase{"PipeWithReaderIsRefused", At::PipeWithReader, kCreate, Links::Refuse, kPipe, nullptr},
        OpenCase{"LinkToAPipeFollowedIsRefusedAsAPipe", At::LinkToPipe, O_RDONLY, Links::Follow, kPipe, nullptr},
        OpenCase{"SocketIsRefused", At::Socket, O_RDONLY, Links::Refuse, "{path} is a socket, not a regular file",
                 nullptr},
        OpenCase{"FolderIsRefused", At::Folder, O_RDONLY, Links::Refuse, "{path}: Is a directory (os error 21)",
                 nullptr},
        OpenCase{"CharacterDeviceIsRefused", At::LinkToCharDevice, kCreate, Links::Follow,
                 "{path} is a character device, not a regular file", nullptr}),
    test::RowName());

// The whole-file helpers answer with the file's name, and a write never goes through a link.
TEST(WholeFile, ReadAndWriteNameTheFileTheyCouldNotUse) {
    TempDir dir;
    dir.write("outside/notes.txt", "theirs");
    const fs::path link = dir.path() / "list.json";
    fs::create_symlink(dir.path() / "outside/notes.txt", link);

    auto written = write_regular_file(link, "ours", Links::Refuse);
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().message(), link.string() + " is a symbolic link, not a regular file");
    EXPECT_EQ(dir.read("outside/notes.txt"), "theirs");

    auto read = read_regular_file(link, Links::Follow);
    ASSERT_TRUE(read.ok()) << read.error().message();
    EXPECT_EQ(read.value(), "theirs");
}

}  // namespace
}  // namespace brisvale
