#include "commands/client_install/client_install.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "commands/client_install/client_download.h"
#include "commands/client_install/client_extract.h"
#include "commands/client_install/client_install_cancel.h"
#include "lib/sha256_hex.h"
#include "lib/text/echo_cut.h"

namespace brisvale::client_install {

Status<ClientInstallError> client_install_body(AppHandle& app, const std::string& install_dir,
                                               const std::string& zip_url,
                                               const std::optional<std::string>& expected_sha256,
                                               const InstallTuning& tuning) {
    using Kind = ClientInstallError::Kind;
    client_install_cancel_flag().store(false);

    struct stat st {};
    if (::stat(install_dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return Err(install_error(Kind::InstallRootMissing, cut_for_echo(install_dir)));
    }
    const std::filesystem::path partial = std::filesystem::path(install_dir) / kPartialFileName;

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

}  // namespace brisvale::client_install
