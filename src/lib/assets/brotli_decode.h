#pragma once
#include <span>
#include <string>

#include "lib/result.h"

namespace brisvale::assets {

// Decompresses one whole brotli stream; a corrupt or cut stream is an error text.
Result<std::string, std::string> brotli_decompress(std::span<const unsigned char> compressed);

}  // namespace brisvale::assets
