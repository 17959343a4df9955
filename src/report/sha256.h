// SHA-256 and base64 from OpenSSL's libcrypto, enough for the page to name
// its own script and style by their digest in its content security policy.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

std::array<uint8_t, 32> sha256(std::string_view bytes);

// The standard alphabet with '=' padding.
std::string base64(std::string_view bytes);

// The policy source that allows exactly this text as an inline script or
// style element's content: 'sha256-BASE64'.
std::string cspHashSource(std::string_view text);
