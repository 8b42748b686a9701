#include "commands/client_install/client_install.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "commands/client_install/client_download.h"
#include "commands/client_install/client_extract.h"
#include "commands/client_install/client_install_cancel.h"
#include "lib/files/locked_file.h"
#include "lib/install_folder_guard.h"
#include "lib/sha256_hex.h"
#include "lib/text/echo_cut.h"

namespace brisvale::client_install {

namespace {

// Download, digest check and extraction, with the folder and the partial file held.
Status<ClientInstallError> install_held(AppHandle& app, const std::string& install_dir,
                                        const std::filesystem::path& partial, const std::string& zip_url,
                                        const std::optional<std::string>& expected_sha256,
                                        const InstallTuning& tuning) {
    using Kind = ClientInstallError::Kind;
    auto digest = download_client_archive(app, partial, zip_url, tuning);
    if (!digest) return Err(std::move(digest).error());

    if (expected_sha256 && !digest_text_equal(*digest, *expected_sha256)) {
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        return Err(install_error(Kind::HashMismatch));
    }
    auto extracted = extract_stage(app, install_dir, partial);
    if (!extracted && extracted.error().kind == Kind::ZipMalformed && !expected_sha256) {
        // Resuming a broken archive would only fetch the bytes after its end again, so it goes.
        // One whose digest matched is the server's own archive: a new download would bring the
        // same bytes, so it stays and the next call goes straight to its extraction.
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
    }
    return extracted;
}

}  // namespace

Status<ClientInstallError> client_install_body(AppHandle& app, const std::string& install_dir,
                                               const std::string& zip_url,
                                               const std::optional<std::string>& expected_sha256,
                                               const InstallTuning& tuning) {
    using Kind = ClientInstallError::Kind;
    struct stat st {};
    if (::stat(install_dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return Err(install_error(Kind::InstallRootMissing, cut_for_echo(install_dir)));
    }
    // The install writes the same files as a patch run and the HD switch, and a second install
    // would delete the archive and the marker under the first one's workers: one at a time per
    // folder. Taken before the cancel flag is cleared, so that a refused call does not clear a
    // cancel meant for the install that holds the folder.
    auto guard = InstallFolderGuard::claim(install_dir, FolderWork::ClientInstall);
    if (!guard) return Err(install_claim_refused(guard.error(), install_dir));
    client_install_cancel_flag().store(false);

    const std::filesystem::path partial = std::filesystem::path(install_dir) / kPartialFileName;
    // One writer of the archive, also from another process: held from before the download
    // changes it until the extraction has read it and removed it.
    auto held = LockedFile::take(partial);
    if (!held) {
        if (held.error().busy) return Err(install_already_running(FolderWork::ClientInstall));
        return Err(install_error(Kind::FilesystemError, held.error().file.message()));
    }
    auto result = install_held(app, install_dir, partial, zip_url, expected_sha256, tuning);
    if (!result.ok()) held.value().remove_if_empty();
    return result;
}

}  // namespace brisvale::client_install
