// Base64 for one block of a point cloud. Clients decode each block on its own, so each block
// carries its own padding.
#pragma once

#include <string>
#include <string_view>

namespace brelvok::robot::slam {

std::string encodeBase64(std::string_view bytes);

// Replaces `bytes` and returns null, or returns the text of the fault. "=" is skipped wherever it
// stands.
const char* decodeBase64(std::string_view text, std::string& bytes);

}  // namespace brelvok::robot::slam
