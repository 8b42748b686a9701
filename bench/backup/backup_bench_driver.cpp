// backup_bench_driver <install folder> <archive>   packs <install folder>/WTF into <archive>
// Prints "elapsed SECONDS" (the backup alone) and what it packed; exits 1 with the error text.
#include <chrono>
#include <cstdio>

#include "commands/backup/wtf_backup.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <install folder> <archive>\n", argv[0]);
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    auto packed = brisvale::backup::write_wtf_zip(argv[1], argv[2]);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (!packed) {
        std::fprintf(stderr, "%s\n", packed.error().message().c_str());
        return 1;
    }
    std::printf("elapsed %.4f\nfiles %u bytes %llu\n", took.count(), packed->files_zipped,
                static_cast<unsigned long long>(packed->bytes_zipped));
    return 0;
}
