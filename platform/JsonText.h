#pragma once
// Text as a JSON string literal, for the files the measurements write.
#include <string>

namespace platform {

// Quoted, with quotes, backslashes and control bytes escaped; every other
// byte as it is, so UTF-8 passes through.
std::string JsonString(const std::string& text);

}  // namespace platform
