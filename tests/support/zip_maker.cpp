#include "support/zip_maker.h"

#include <zip.h>

#include <stdexcept>

namespace brisvale::test {

std::string make_zip(const std::vector<ZipEntry>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!out) throw std::runtime_error("zip source");
    zip_source_keep(out);
    zip_t* archive = zip_open_from_source(out, ZIP_TRUNCATE, &error);
    if (!archive) throw std::runtime_error("zip open");
    for (const auto& e : entries) {
        const bool folder = !e.name.empty() && (e.name.back() == '/' || e.name.back() == '\\');
        zip_int64_t index = -1;
        if (folder && e.name.back() == '/') {
            index = zip_dir_add(archive, e.name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            zip_source_t* src = zip_source_buffer(archive, e.data.data(), e.data.size(), 0);
            index = zip_file_add(archive, e.name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
            if (index >= 0) {
                zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                         e.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
            }
        }
        if (index < 0) throw std::runtime_error(std::string("zip add: ") + zip_strerror(archive));
    }
    if (zip_close(archive) != 0) throw std::runtime_error("zip close");
    zip_source_open(out);
    zip_source_seek(out, 0, SEEK_END);
    zip_int64_t size = zip_source_tell(out);
    zip_source_seek(out, 0, SEEK_SET);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    zip_source_read(out, bytes.data(), bytes.size());
    zip_source_close(out);
    zip_source_free(out);
    return bytes;
}

std::string corrupt_stored_data(std::string archive, const std::string& needle) {
    auto at = archive.find(needle);
    if (at == std::string::npos) throw std::runtime_error("needle not in archive");
    archive[at + needle.size() / 2] ^= 0x5A;
    return archive;
}

}  // namespace brisvale::test
