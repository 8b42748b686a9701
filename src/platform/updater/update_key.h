#pragma once
// The project's update-signing public key (update_key.pub beside this file), as base64 of the
// two-line minisign key file. Only packages signed with its secret half are installed. The
// secret key is kept by the release maintainers and never enters the repository.
#include <string_view>

namespace brisvale::updater {

inline constexpr std::string_view kUpdatePublicKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgQzMyQjJDOEI2ODQyM0ZBNgpSV1NtUDBKb2l5d3J3d2NOazYyVFBYZnJq"
    "dEdFOGI2U3VvSENsOG5zckMyNHRBbVN3VERHZ2M2Rgo=";

}  // namespace brisvale::updater
