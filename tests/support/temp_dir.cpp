/*
 * Gives a test a private folder that lives as long as the object, with helpers that take paths
 * relative to it.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "support/read_file.h"

namespace brisvale {

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "brisvale-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable buffer, and `tmpl` then holds the
    // real name.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    // With an error code remove_all reports failure without throwing, which would end the program
    // from a destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::write(const std::string& relative, const std::string& contents) const {
    auto target = path_ / relative;
    std::filesystem::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out << contents;
    return target;
}

std::string TempDir::read(const std::string& relative) const { return test::read_file(path_ / relative); }

}  // namespace brisvale
