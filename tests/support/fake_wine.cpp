#include "support/fake_wine.h"

#include <fstream>
#include <sstream>

namespace brisvale::test {

std::filesystem::path fake_wine() { return BRISVALE_FAKE_WINE; }

WineRecord read_wine_record(const std::filesystem::path& file) {
    WineRecord record;
    std::ifstream in(file);
    std::string line;
    // Lines with another prefix are skipped, arguments keep their order, and "fds=0 1 2" adds
    // three numbers.
    while (std::getline(in, line)) {
        if (line.starts_with("cwd=")) {
            record.cwd = line.substr(4);
        } else if (line.starts_with("arg=")) {
            record.args.push_back(line.substr(4));
        } else if (line.starts_with("fds=")) {
            std::istringstream fds(line.substr(4));
            int fd;
            while (fds >> fd) record.fds.push_back(fd);
        }
    }
    return record;
}

}  // namespace brisvale::test
