// client_install_bench_driver download <url> <folder>   streams <url> into <folder>/.client-download.partial
// client_install_bench_driver extract <archive> <folder> extracts <archive> into <folder>
// client_install_bench_driver install <url> <folder> <sha256>
//     the whole install with <folder>/.client-download.partial already complete: the digest check
//     of the archive on disk, the request that finds it complete, then the extraction
// Prints the digest (download) and counts the progress events; exits 1 with the error text.
#include <cstdio>
#include <cstring>
#include <string>

#include "commands/client_install/client_download.h"
#include "commands/client_install/client_extract.h"
#include "commands/client_install/client_install.h"

namespace {

class CountingApp : public brisvale::AppHandle {
public:
    void emit(std::string_view, const brisvale::Json&) override { ++events; }
    int events = 0;
};

}  // namespace

int main(int argc, char** argv) {
    using namespace brisvale::client_install;
    if (argc < 4) {
        std::fprintf(
            stderr,
            "usage: %s download <url> <folder> | extract <archive> <folder> | install <url> <folder> <sha256>\n",
            argv[0]);
        return 2;
    }
    CountingApp app;
    const std::string mode = argv[1];
    if (mode == "download") {
        const std::filesystem::path partial = std::filesystem::path(argv[3]) / kPartialFileName;
        auto digest = download_client_archive(app, partial, argv[2], InstallTuning{});
        if (!digest) {
            std::fprintf(stderr, "%s\n", digest.error().message().c_str());
            return 1;
        }
        std::printf("%s events=%d\n", digest->c_str(), app.events);
        return 0;
    }
    if (mode == "extract") {
        auto done = extract_client_zip(app, argv[2], argv[3]);
        if (!done) {
            std::fprintf(stderr, "%s\n", done.error().message().c_str());
            return 1;
        }
        std::printf("extracted events=%d\n", app.events);
        return 0;
    }
    if (mode == "install" && argc == 5) {
        auto done = client_install_body(app, argv[3], argv[2], std::string(argv[4]), InstallTuning{});
        if (!done) {
            std::fprintf(stderr, "%s\n", done.error().message().c_str());
            return 1;
        }
        std::printf("installed events=%d\n", app.events);
        return 0;
    }
    std::fprintf(stderr, "unknown mode %s\n", argv[1]);
    return 2;
}
