#pragma once
// The download half of a base-client install: the archive is streamed into a partial file in the
// install folder (resumed with a ranged request when one is there) and hashed as it arrives.
#include <filesystem>
#include <string>

#include "commands/client_install/client_install_error.h"
#include "commands/client_install/install_tuning.h"
#include "lib/bridge/app_handle.h"
#include "lib/result.h"

namespace brisvale::client_install {

inline constexpr const char* kPartialFileName = ".client-download.partial";

// Downloads `zip_url` into `partial` (continuing what it holds), with up to `max_retries`
// retries of failed connections and cut or stalled bodies, and answers the archive's SHA-256 as
// lower-case hex. Sends "downloading" progress at most every 100 ms. Polls
// client_install_cancel_flag() at every chunk, during stalls and during retry waits.
Result<std::string, ClientInstallError> download_client_archive(AppHandle& app, const std::filesystem::path& partial,
                                                                const std::string& zip_url,
                                                                const InstallTuning& tuning);

}  // namespace brisvale::client_install
