/*
 * Encrypts a password with libsodium's secretbox under a random key kept in a file, and opens it
 * again. The protected text is the marker plus the base64 of nonce, authentication tag and
 * ciphertext. Protecting makes the key file on first use; unprotecting only reads it, because a
 * new key could not open an old value. Both call LoadKey before any other libsodium work, since it
 * also initializes the library, and wipe the key after using it.
 */
#include "config/NVKSecret.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "config/NVKSysUtils.h"
#include "config/NVKTextCodec.h"

namespace {

using TKey = unsigned char[crypto_secretbox_KEYBYTES];

// The key's folder as a UTF-8 path, without a trailing "/".
std::string KeyFolder() {
  const std::string base = XdgBaseFolder("XDG_CONFIG_HOME", ".config");
  return base.empty() ? base : base + "/naveko";
}

std::string KeyFile() {
  const std::string folder = KeyFolder();
  return folder.empty() ? folder : folder + "/secret.key";
}

// Reads the key from a file that only this user can read.
bool ReadKey(const std::string& path, TKey key) {
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  // The checks use the open descriptor, so they hold for the very file that is read. The mask 077
  // covers group and others: mode 0600 passes, 0640 leaves 040 and fails.
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
            (st.st_mode & 077) == 0 && st.st_size == crypto_secretbox_KEYBYTES &&
            read(fd, key, crypto_secretbox_KEYBYTES) == crypto_secretbox_KEYBYTES;
  close(fd);
  return ok;
}

// A new key is written whole under a private temporary name and then linked to
// the key's name, so no one ever sees a partial key, and a key that another
// process made first is kept.
bool CreateKey(const std::string& path) {
  const std::string folder = path.substr(0, path.rfind('/'));
  if (!MakePrivateFolder(folder)) return false;
  std::string temp = folder + "/.secret.key.XXXXXX";
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  TKey key;
  randombytes_buf(key, sizeof key);
  bool ok = fchmod(fd, 0600) == 0 && write(fd, key, sizeof key) == sizeof key && fsync(fd) == 0;
  sodium_memzero(key, sizeof key);
  ok = close(fd) == 0 && ok;
  // link fails on an existing name, where rename would replace the key and make values protected
  // with it unreadable. EEXIST therefore counts as success.
  ok = ok && (link(temp.c_str(), path.c_str()) == 0 || errno == EEXIST);
  unlink(temp.c_str());
  return ok;
}

bool LoadKey(bool create, TKey key) {
  if (sodium_init() < 0) return false;
  const std::string path = KeyFile();
  if (path.empty()) return false;
  if (ReadKey(path, key)) return true;
  // The key is read back from the file because CreateKey may have kept another process's key. A
  // file that ReadKey rejects is not replaced: CreateKey meets EEXIST and the second read fails
  // too.
  return create && CreateKey(path) && ReadKey(path, key);
}

}  // namespace

std::string SecretKeyPath() { return UTF8ToCP932(KeyFile()); }

bool IsProtectedPassword(const std::string& stored) {
  return stored.compare(0, std::strlen(ProtectedPasswordMarker), ProtectedPasswordMarker) == 0;
}

std::optional<std::string> ProtectPassword(const std::string& password) {
  TKey key;
  if (!LoadKey(true, key)) return std::nullopt;
  std::string box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + password.size(), '\0');
  auto* nonce = reinterpret_cast<unsigned char*>(box.data());
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                        reinterpret_cast<const unsigned char*>(password.data()), password.size(),
                        nonce, key);
  sodium_memzero(key, sizeof key);
  // The length counts the closing NUL, which the resize drops: an 8-byte password makes a box of
  // 24 + 16 + 8 = 48 bytes, so 65 characters here and 64 after it.
  std::string text(sodium_base64_ENCODED_LEN(box.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), nonce, box.size(), sodium_base64_VARIANT_ORIGINAL);
  text.resize(std::strlen(text.c_str()));
  return ProtectedPasswordMarker + text;
}

std::optional<std::string> UnprotectPassword(const std::string& stored) {
  if (!IsProtectedPassword(stored)) return stored;
  const std::string text = stored.substr(std::strlen(ProtectedPasswordMarker));
  TKey key;
  if (!LoadKey(false, key)) return std::nullopt;
  std::string box(text.size(), '\0');
  size_t boxLength = 0;
  const size_t overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
  std::optional<std::string> password;
  // Decoded bytes are fewer than their base64 characters, so box is large enough. The length test
  // keeps the subtraction below from wrapping; equality means an empty password.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(box.data()), box.size(), text.data(),
                        text.size(), nullptr, &boxLength, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) == 0 &&
      boxLength >= overhead) {
    const auto* nonce = reinterpret_cast<const unsigned char*>(box.data());
    password.emplace(boxLength - overhead, '\0');
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(password->data()),
                                   nonce + crypto_secretbox_NONCEBYTES,
                                   boxLength - crypto_secretbox_NONCEBYTES, nonce, key) != 0) {
      password.reset();
    }
  }
  sodium_memzero(key, sizeof key);
  return password;
}
