find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(fmt REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(ZLIB REQUIRED)

pkg_check_modules(GTK REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(BROTLI REQUIRED IMPORTED_TARGET libbrotlidec libbrotlienc)
# Intel's ISA-L: the ZIP reader's inflater and CRC-32 (zlib stays its fall-back).
pkg_check_modules(ISAL REQUIRED IMPORTED_TARGET libisal)

# What every part of the native side may use.
add_library(brisvale_deps INTERFACE)
target_link_libraries(brisvale_deps INTERFACE
  Threads::Threads nlohmann_json::nlohmann_json fmt::fmt OpenSSL::Crypto ZLIB::ZLIB
  PkgConfig::CURL PkgConfig::LIBZIP PkgConfig::SODIUM PkgConfig::BROTLI PkgConfig::ISAL)
target_include_directories(brisvale_deps INTERFACE ${PROJECT_SOURCE_DIR}/src)

# GTK, WebKit (and with them GLib) and libsecret: for brisvale_platform alone, which links them
# PRIVATE, so that their headers are on no other library's include path (src/CMakeLists.txt), and
# for the tests of platform code.
add_library(brisvale_platform_deps INTERFACE)
target_link_libraries(brisvale_platform_deps INTERFACE
  brisvale_deps PkgConfig::GTK PkgConfig::WEBKIT PkgConfig::LIBSECRET)
