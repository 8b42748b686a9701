// A named pipe (or another file that is not a regular one) at the name of a working file: the
// staging file of an entry, the install's partial archive, a patch download's partial file. No
// such file may hold a run in its open for good, where no cancel reaches it.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "commands/client_install/client_download.h"
#include "commands/client_install/client_install.h"
#include "commands/client_install/client_install_cancel.h"
#include "commands/client_install/entry_file.h"
#include "commands/patcher/download_worker.h"
#include "commands/patcher/patcher_http.h"
#include "extraction_fixture.h"
#include "support/case_name.h"
#include "support/child_process.h"
#include "support/digest.h"
#include "support/noise.h"
#include "support/read_file.h"
#include "support/recording_app.h"
#include "support/temp_dir.h"
#include "support/test_mirror.h"
#include "support/zip_maker.h"

namespace brisvale::client_install {
namespace {

namespace fs = std::filesystem;
using test::make_zip;
using test::noise;
using test::sha256_of;

// Far above what the answer takes, far below a hang.
constexpr std::chrono::milliseconds kAnswerWithin{1000};

enum class WorkingFile { StagingFile, InstallPartial, PatchPartial };

struct NamedPipe {
    const char* name;
    WorkingFile at;
};

class NamedPipeAtAWorkingName : public ::testing::TestWithParam<NamedPipe> {
protected:
    NamedPipeAtAWorkingName() {
        fs::create_directories(install_ / "Data");
        mirror_.set_file("client.zip", archive_);
        mirror_.set_file("Data/patch.MPQ", patch_);
    }
    ~NamedPipeAtAWorkingName() override { client_install_cancel_flag().store(false); }

    fs::path pipe_path() const {
        switch (GetParam().at) {
            case WorkingFile::StagingFile: return staging_path(install_ / "Wow.exe");
            case WorkingFile::InstallPartial: return install_ / kPartialFileName;
            case WorkingFile::PatchPartial: return patcher::partial_path_for(install_ / "Data/patch.MPQ");
        }
        return {};
    }

    // The run that meets the working file, answering "ok" or its error text.
    std::string run() {
        test::SilentApp app;
        switch (GetParam().at) {
            case WorkingFile::StagingFile: {
                ExtractOptions options;
                options.workers = 1;
                // The closing flush waits for whatever else the machine has written; not timed here.
                options.flush = [](const std::string&) { return 0; };
                auto done = test_fixture::extract_in(app, install_, archive_, options);
                return done.ok() ? "ok" : done.error().message();
            }
            case WorkingFile::InstallPartial: {
                InstallTuning quick;
                quick.connect_timeout = std::chrono::milliseconds(500);
                quick.retry_wait = std::chrono::milliseconds(5);
                auto done = client_install_body(app, install_.string(), mirror_.url("client.zip"), std::nullopt, quick);
                return done.ok() ? "ok" : done.error().message();
            }
            case WorkingFile::PatchPartial: {
                auto client = patcher::patcher_http_client(std::chrono::seconds(5));
                if (!client.ok()) return "no HTTP client";
                const fs::path cache_file = install_ / "cache.json";
                patcher::DownloadContext ctx{client.value(), std::make_shared<patcher::PatchProgressState>(0),
                                             std::make_shared<patcher::HashCache>(cache_file, patcher::CacheMap{}),
                                             std::make_shared<patcher::RunControl>()};
                const patcher::ManifestFile file{"Data/patch.MPQ",
                                                 patch_.size(),
                                                 sha256_of(patch_),
                                                 mirror_.url("Data/patch.MPQ"),
                                                 "",
                                                 ""};
                auto done = patcher::download_patch_file(install_ / "Data/patch.MPQ", file, ctx);
                return done.ok() ? "ok" : done.error().error.message();
            }
        }
        return "no run";
    }

    // What the run answers while the pipe is there.
    std::string answer_with_the_pipe() const {
        const std::string pipe = pipe_path().string();
        switch (GetParam().at) {
            case WorkingFile::StagingFile: return "ok";  // nobody's staging file: it goes like a leftover
            case WorkingFile::InstallPartial:
                return "filesystem error: " + pipe + " is a named pipe, not a regular file";
            case WorkingFile::PatchPartial:
                return "couldn't write to install folder: " + pipe + " is a named pipe, not a regular file";
        }
        return {};
    }

    TempDir dir_;
    fs::path install_ = dir_.path() / "install";
    std::string archive_ = make_zip({{"Wow.exe", noise(100'000, 1)}});
    std::string patch_ = noise(50'000, 2);
    test::TestMirror mirror_;
};

TEST_P(NamedPipeAtAWorkingName, IsAnsweredAtOnceAndTheRunAfterItsRemovalSucceeds) {
    ASSERT_EQ(::mkfifo(pipe_path().c_str(), 0644), 0);

    // In a child process with a watchdog: a run stuck in the open fails here instead of hanging.
    const std::string answer = test::run_in_child([&] { return run(); }, kAnswerWithin);

    EXPECT_EQ(answer, answer_with_the_pipe());
    std::error_code ec;
    fs::remove(pipe_path(), ec);
    EXPECT_EQ(run(), "ok");
    EXPECT_FALSE(fs::exists(fs::symlink_status(pipe_path())));
}

INSTANTIATE_TEST_SUITE_P(WorkingFiles, NamedPipeAtAWorkingName,
                         ::testing::Values(NamedPipe{"StagingFile", WorkingFile::StagingFile},
                                           NamedPipe{"InstallPartial", WorkingFile::InstallPartial},
                                           NamedPipe{"PatchPartial", WorkingFile::PatchPartial}),
                         test::RowName());

}  // namespace
}  // namespace brisvale::client_install
