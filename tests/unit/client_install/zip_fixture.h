#pragma once
// Archives made for the tests with libzip, and fakes shared by the client-install tests.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "lib/bridge/app_handle.h"
#include "lib/json.h"

namespace brisvale::client_install::testing {

struct ZipEntry {
    std::string name;   // stored exactly as given (backslashes, "../", absolute names and all)
    std::string data;   // empty with a name ending in '/' or '\': a folder entry
    bool deflate = true;
};

// Writes a ZIP archive with these entries in this order and answers its bytes.
std::string make_zip(const std::vector<ZipEntry>& entries);

// Bytes that do not compress (a seeded pseudo-random sequence).
std::string noise(std::size_t size, unsigned seed = 1);

// Flips one byte inside the stored data `needle` of an archive: its CRC-32 no longer matches.
std::string corrupt_stored_data(std::string archive, const std::string& needle);

// Flips the byte at `offset` of the (compressed) data of entry `name`: its data are corrupt from
// there on.
std::string corrupt_entry_data(std::string archive, const std::string& name, std::size_t offset);

// Rewrites the uncompressed size that the local header and the central directory record of entry
// `name` declare (archives without ZIP64 fields, as make_zip writes them): a lying archive.
std::string declare_size(std::string archive, const std::string& name, std::uint32_t size);

// Sha-256 of bytes as lower-case hex.
std::string sha256_of(const std::string& bytes);

// Records every event; runs `on_event` (if set) for each, on the emitting thread.
class RecordingApp : public AppHandle {
public:
    void emit(std::string_view event, const Json& payload) override;
    std::vector<Json> events(std::string_view name) const;
    std::function<void(const Json&)> on_event;

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, Json>> events_;
};

}  // namespace brisvale::client_install::testing
