// Protection of the stored proxy password for the current user: secretbox
// with a random key kept in the user's configuration folder.
#pragma once

#include <optional>
#include <string>

// The marker in front of a protected value.
inline constexpr const char* ProtectedPasswordMarker = "NVKSB1:";

bool IsProtectedPassword(const std::string& stored);
// The marker and the base64 text of nonce and ciphertext; nullopt when the key
// cannot be made or read.
std::optional<std::string> ProtectPassword(const std::string& password);
// A value without the marker is the password itself; nullopt for a protected
// value that cannot be opened (another key, no key, a damaged value).
std::optional<std::string> UnprotectPassword(const std::string& stored);
// The key file: $XDG_CONFIG_HOME/naveko/secret.key, else ~/.config/naveko/.
std::string SecretKeyPath();
