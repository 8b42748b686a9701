#pragma once
// Helpers shared by the patcher's tests: a private hash-cache home, digests of test bytes and
// small manifests.
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "commands/patcher/file_digest.h"
#include "commands/patcher/manifest.h"
#include "lib/json.h"
#include "support/digest.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace brisvale::patcher::testing {

// Points APPDATA (and HOME) at a temporary folder for the test's lifetime, so the real
// hash-cache file is never read or written.
class PrivateCacheHome {
public:
    std::filesystem::path cache_file() const { return dir_.path() / "Brisvale" / "hash-cache.json"; }
    const std::filesystem::path& path() const { return dir_.path(); }

private:
    TempDir dir_;
    ScopedEnv appdata_{"APPDATA", dir_.path().string()};
    ScopedEnv home_{"HOME", dir_.path().string()};
};

inline ManifestFile manifest_file(std::string path, const std::string& bytes, std::string url = "http://127.0.0.1:9/x",
                                  std::string category = "", std::string locale = "") {
    return ManifestFile{std::move(path), bytes.size(),        test::sha256_of(bytes),
                        std::move(url),  std::move(category), std::move(locale)};
}

// A manifest as the mirror would publish it.
inline std::string manifest_json(const std::vector<ManifestFile>& files, const std::vector<std::string>& deletions = {},
                                 const std::string& version = "15595.7") {
    Json j = Json::object();
    j["expansion"] = "cata";
    j["version"] = version;
    j["files"] = Json::array();
    for (const auto& f : files) {
        j["files"].push_back(Json{{"path", f.path},
                                  {"size", f.size},
                                  {"sha256", f.sha256},
                                  {"url", f.url},
                                  {"category", f.category},
                                  {"locale", f.locale}});
    }
    j["deletions"] = deletions;
    return j.dump();
}

}  // namespace brisvale::patcher::testing
