#pragma once
// An install folder in a temporary folder, and the extraction stage run on an archive put where
// the download leaves it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "commands/client_install/client_download.h"
#include "commands/client_install/client_extract.h"
#include "commands/client_install/client_install_cancel.h"
#include "support/recording_app.h"
#include "support/temp_dir.h"

namespace brisvale::client_install::test_fixture {

// Puts `archive` where the download leaves it in `install` and runs the extraction stage on it.
inline Status<ClientInstallError> extract_in(AppHandle& app, const std::filesystem::path& install,
                                             const std::string& archive, const ExtractOptions& options) {
    std::ofstream(install / kPartialFileName, std::ios::binary | std::ios::trunc) << archive;
    return extract_stage(app, install.string(), install / kPartialFileName, options);
}

class ExtractionTest : public ::testing::Test {
protected:
    ExtractionTest() { std::filesystem::create_directories(install_); }
    ~ExtractionTest() override { client_install_cancel_flag().store(false); }

    std::string read(const std::string& relative) const { return dir_.read("install/" + relative); }

    TempDir dir_;
    std::filesystem::path install_ = dir_.path() / "install";
    test::RecordingApp app_;
};

}  // namespace brisvale::client_install::test_fixture
