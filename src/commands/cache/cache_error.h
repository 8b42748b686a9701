#pragma once
#include <string>

namespace brisvale::cache {

// Why `cache_clear` stopped; the message is what the page shows.
enum class CacheErrorKind {
    InstallNotFound,  // the failure text of canonical_install_dir
    UnsafePath,       // the install-path guard's message
    Io,               // "{path of the entry whose removal failed}: {os error}"
};

struct CacheError {
    CacheErrorKind kind;
    std::string detail;

    std::string message() const;
};

}  // namespace brisvale::cache
