/*
 * Provides text helpers, file operations, the choice of the program's folders and a file writer
 * that replaces its target in one step. Most paths arrive in CP932 and are turned into UTF-8 by
 * DiskPath just before the system call; XdgBaseFolder, MakePrivateFolder and
 * ExecutableFolderOnDisk work with disk paths directly, so the two kinds must not be mixed.
 * TAtomicFile is used as construct, Write, Commit; without a successful Commit the target keeps
 * its old content.
 */
#include "config/NVKSysUtils.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "config/NVKChars.h"
#include "config/NVKConst.h"
#include "config/NVKResourceString.h"
#include "config/NVKTextCodec.h"

namespace {

std::string DiskPath(const std::string& path) { return CP932ToUTF8(path); }

}  // namespace

// Takes leading blanks, a sign and a "$", "x" or "0x" prefix for hex; anything after the digits,
// even a blank, makes it fail. value is set only on success. "-$10" gives -16 and "$FFFFFFFF"
// gives -1.
bool TryStrToInt(const std::string& text, int& value) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  bool hex = false;
  if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  // Nothing is left after the sign or prefix, as in "", "-" or "$".
  if (i == text.size()) return false;
  uint64_t magnitude = 0;
  // Hex covers the 32 bits and wraps into the negative range; decimal must fit.
  const uint64_t limit = hex ? 0xFFFFFFFFull : negative ? 0x80000000ull : 0x7FFFFFFFull;
  for (; i < text.size(); ++i) {
    int digit =
        hex ? HexDigitValue(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
    if (digit < 0) return false;
    magnitude = magnitude * (hex ? 16 : 10) + digit;
    // Testing after each digit also keeps the 64-bit magnitude from overflowing, however long the
    // text is.
    if (magnitude > limit) return false;
  }
  uint32_t bits = static_cast<uint32_t>(magnitude);
  // Negating as unsigned avoids signed overflow: for "-2147483648" the bits stay 0x80000000, which
  // is the lowest int.
  if (negative) bits = 0u - bits;
  value = static_cast<int32_t>(bits);
  return true;
}

int StrToInt(const std::string& text) {
  int value = 0;
  if (!TryStrToInt(text, value)) throw EConvertError(FormatS(SInvalidInteger, text));
  return value;
}

int StrToIntDef(const std::string& text, int def) {
  int value = 0;
  return TryStrToInt(text, value) ? value : def;
}

namespace {

// Replaces each "%s" from left to right. Inserted text is not searched again, so an argument that
// contains "%s" comes out as it is. Surplus arguments are dropped and surplus "%s" stay in the
// text.
std::string FormatArgs(const std::string& fmt, std::initializer_list<const std::string*> args) {
  std::string out;
  auto next = args.begin();
  size_t from = 0;
  for (size_t at; next != args.end() && (at = fmt.find("%s", from)) != std::string::npos; ++next) {
    out.append(fmt, from, at - from);
    out += **next;
    from = at + 2;
  }
  out.append(fmt, from, std::string::npos);
  return out;
}

}  // namespace

std::string FormatS(const std::string& fmt, const std::string& arg) {
  return FormatArgs(fmt, {&arg});
}

std::string FormatS(const std::string& fmt, const std::string& arg1, const std::string& arg2) {
  return FormatArgs(fmt, {&arg1, &arg2});
}

std::string UpperCase(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// Strips control characters as well as blanks. The cast keeps bytes from 0x80 up from comparing as
// negative and being stripped.
std::string Trim(const std::string& text) {
  size_t first = 0, last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
  return text.substr(first, last - first);
}

// CR, LF and CR LF each end one line. Empty lines are kept, but a break at the very end adds none:
// "a\r\n\nb\n" gives "a", "" and "b".
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::string SysErrorMessage(int errorCode) {
  char buffer[256];
  // This relies on the GNU strerror_r, which returns the message and may leave buffer unused.
  return UTF8ToCP932(strerror_r(errorCode, buffer, sizeof buffer));
}

std::string WithTrailingDelimiter(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

bool FileExists(const std::string& path) {
  struct stat st;
  return stat(DiskPath(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st;
  return stat(DiskPath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void ForceDirectories(const std::string& path) {
  const std::string disk = DiskPath(path);
  if (disk.empty()) throw Exception(FormatS(SDirCreateError, path, SysErrorMessage(ENOENT)));
  // The search starts at 1 so that a leading "/" is not taken for a part: "/a/b" is handled as
  // "/a", then "/a/b". EEXIST below covers another process making the folder between stat and
  // mkdir.
  for (size_t at = disk.find('/', 1);; at = disk.find('/', at + 1)) {
    const std::string part = disk.substr(0, at);
    struct stat st;
    if (!part.empty() && stat(part.c_str(), &st) != 0) {
      if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
        throw Exception(FormatS(SDirCreateError, path, SysErrorMessage(errno)));
      }
    } else if (!part.empty() && !S_ISDIR(st.st_mode)) {
      throw Exception(FormatS(SDirCreateError, path, SysErrorMessage(ENOTDIR)));
    }
    if (at == std::string::npos) break;
  }
}

bool DeleteFile(const std::string& path) { return unlink(DiskPath(path).c_str()) == 0; }

// An empty file gives an empty string; nullopt means that the file could not be opened or fully
// read, and no partial content is returned.
std::optional<std::string> ReadFileBytes(const std::string& path) {
  int fd = open(DiskPath(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return bytes;
}

bool RenameNoReplace(const std::string& from, const std::string& to) {
  const std::string src = DiskPath(from), dst = DiskPath(to);
  if (renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE) == 0) return true;
  // Only these two errors lead to the fallback; any other, such as EEXIST, is the final answer.
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without the flag: link fails on an existing name as well.
  if (link(src.c_str(), dst.c_str()) != 0) return false;
  // If the old name cannot be removed, the new one is taken back, so that a failure does not leave
  // the file under both names.
  if (unlink(src.c_str()) != 0) {
    unlink(dst.c_str());
    return false;
  }
  return true;
}

// Follows symbolic links to the file they name, because a rename onto a link, as TAtomicFile does
// it, would replace the link itself. A missing target is accepted as a file still to be made;
// nullopt means that the target cannot be resolved or written.
std::optional<std::string> WritableSaveTarget(const std::string& path) {
  std::string disk = DiskPath(path);
  bool linked = false;
  // As many links as the kernel itself follows.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(disk.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    char buffer[4096];
    const ssize_t n = readlink(disk.c_str(), buffer, sizeof buffer);
    // readlink cuts a long target without an error, so a full buffer may be incomplete and is
    // refused.
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer) return std::nullopt;
    const std::string link(buffer, static_cast<size_t>(n));
    // A relative target counts from the link's own folder: "/a/b" pointing to "c" gives "/a/c".
    disk = link[0] == '/' ? link : disk.substr(0, disk.rfind('/') + 1) + link;
    linked = true;
  }
  if (faccessat(AT_FDCWD, disk.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT)
    return std::nullopt;
  if (!linked) return path;
  // A target whose name CP932 cannot hold would be saved under another name.
  const std::string target = UTF8ToCP932(disk);
  if (DiskPath(target) != disk) return std::nullopt;
  return target;
}

// A variable that is unset or not an absolute path is ignored. The home folder comes from HOME,
// else from the user database; the result is empty when neither gives an absolute path, and
// callers must handle that.
std::string XdgBaseFolder(const char* variable, const char* homeFallback) {
  const char* value = std::getenv(variable);
  if (value != nullptr && value[0] == '/') return value;
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') {
    const passwd* pw = getpwuid(getuid());
    home = pw != nullptr ? pw->pw_dir : nullptr;
  }
  return home != nullptr && home[0] == '/' ? std::string(home) + "/" + homeFallback : std::string();
}

// Tries the folder itself first and climbs to the parent only on ENOENT, so missing parents are
// also made with mode 0700. The recursion ends at the root or at a path without "/".
bool MakePrivateFolder(const std::string& folder) {
  if (mkdir(folder.c_str(), 0700) == 0) return true;
  if (errno == ENOENT) {
    const size_t slash = folder.rfind('/');
    if (slash == 0 || slash == std::string::npos || !MakePrivateFolder(folder.substr(0, slash))) {
      return false;
    }
    return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
  }
  return errno == EEXIST;
}

namespace {

// realpath resolves links and a trailing "/", so different spellings of one folder match. A folder
// that does not exist matches nothing.
bool SameFolder(const std::string& a, const std::string& b) {
  char* realA = realpath(a.c_str(), nullptr);
  char* realB = realpath(b.c_str(), nullptr);
  const bool same = realA != nullptr && realB != nullptr && std::strcmp(realA, realB) == 0;
  std::free(realA);
  std::free(realB);
  return same;
}

// "<base>/naveko/", made when missing; a folder that cannot be made fails the first write.
std::string UserFolder(const char* variable, const char* homeFallback) {
  const std::string base = XdgBaseFolder(variable, homeFallback);
  const std::string folder = (base.empty() ? std::string(".") : base) + "/naveko";
  MakePrivateFolder(folder);
  return UTF8ToCP932(folder + "/");
}

}  // namespace

// The program uses the folder beside its executable unless it runs from the install folder with no
// ini file there; then it uses the user's XDG folders. exeDir is a disk path, hence the
// conversions to CP932.
TProgramFolders ProgramFoldersFor(const std::string& exeDir, const std::string& installedBinDir) {
  const std::string beside = exeDir.empty() || exeDir.back() == '/' ? exeDir : exeDir + "/";
  if (!SameFolder(beside, installedBinDir) || FileExists(UTF8ToCP932(beside) + IniFileName)) {
    return TProgramFolders(UTF8ToCP932(beside));
  }
  TProgramFolders folders(UserFolder("XDG_CONFIG_HOME", ".config"),
                          UserFolder("XDG_DATA_HOME", ".local/share"));
  // Unlike the two folders above, the state folder is only named here, not created.
  const std::string state = XdgBaseFolder("XDG_STATE_HOME", ".local/state");
  folders.State = UTF8ToCP932((state.empty() ? std::string(".") : state) + "/naveko/");
  return folders;
}

std::string ExecutableFolderOnDisk() {
  char buffer[4096];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer) return "./";
  std::string path(buffer, static_cast<size_t>(n));
  return path.substr(0, path.rfind('/') + 1);
}

TProgramFolders GetProgramFolders() {
  const std::string folder = ExecutableFolderOnDisk();
  // "./" means that the executable's place is unknown. It skips the comparison, or a start from
  // within the install folder would pass for an installed copy.
  return folder == "./" ? TProgramFolders(folder)
                        : ProgramFoldersFor(folder, NAVEKO_INSTALL_BINDIR);
}

// The temporary file lies beside the target, so the rename in Commit stays within one folder. A
// replaced regular file passes on its mode through fchmod, which the umask does not cut; a new
// file gets 0666 less the umask.
TAtomicFile::TAtomicFile(const std::string& finalPath)
    : FFinalPath(finalPath), FTempPath(finalPath + AtomicTempSuffix) {
  const std::string finalDisk = DiskPath(FFinalPath), tempDisk = DiskPath(FTempPath);
  struct stat st;
  const bool replacing = stat(finalDisk.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  // A temporary file left by a crash is removed; O_EXCL then never follows a
  // name that someone else placed there.
  unlink(tempDisk.c_str());
  int fd = open(tempDisk.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd >= 0 && replacing && fchmod(fd, st.st_mode & 07777) != 0) {
    int err = errno;
    close(fd);
    unlink(tempDisk.c_str());
    throw Exception(FormatS(SFCreateError, FFinalPath, SysErrorMessage(err)));
  }
  if (fd < 0 || (FStream = fdopen(fd, "wb")) == nullptr) {
    // errno is saved first because close and unlink may change it.
    int err = errno;
    if (fd >= 0) {
      close(fd);
      unlink(tempDisk.c_str());
    }
    throw Exception(FormatS(SFCreateError, FFinalPath, SysErrorMessage(err)));
  }
}

TAtomicFile::~TAtomicFile() {
  if (!FCommitted) Discard();
}

// Clearing FStream lets this run twice, from a failed Commit and then from the destructor, without
// closing the stream again.
void TAtomicFile::Discard() noexcept {
  if (FStream != nullptr) {
    fclose(FStream);
    FStream = nullptr;
  }
  unlink(DiskPath(FTempPath).c_str());
}

// The bytes may still sit in the stream's buffer on return, so an error such as a full disk may
// show up only in Commit.
void TAtomicFile::Write(const std::string& bytes) {
  if (FStream == nullptr || fwrite(bytes.data(), 1, bytes.size(), FStream) != bytes.size()) {
    throw Exception(FormatS(SFWriteError, FFinalPath, SysErrorMessage(errno)));
  }
}

void TAtomicFile::Commit() {
  if (FStream == nullptr)
    throw Exception(FormatS(SFWriteError, FFinalPath, SysErrorMessage(EBADF)));
  int err = 0;
  // The data must reach the disk before the rename, or a crash could leave the final name on
  // incomplete content.
  if (fflush(FStream) != 0 || fsync(fileno(FStream)) != 0) err = errno;
  // fclose runs even after an error and frees the stream whatever it returns, so FStream is
  // cleared next. The first error is the one reported.
  if (fclose(FStream) != 0 && err == 0) err = errno;
  FStream = nullptr;
  if (err == 0 && rename(DiskPath(FTempPath).c_str(), DiskPath(FFinalPath).c_str()) != 0) {
    err = errno;
  }
  if (err != 0) {
    Discard();
    throw Exception(FormatS(SFWriteError, FFinalPath, SysErrorMessage(err)));
  }
  // From here on the destructor leaves the files alone. The folder sync below is best effort: its
  // failure is not reported, since the file already has its final name.
  FCommitted = true;
  // The new name itself reaches the disk with the folder's entry.
  const std::string disk = DiskPath(FFinalPath);
  const size_t slash = disk.rfind('/');
  int dir = open(slash == std::string::npos ? "." : disk.substr(0, slash + 1).c_str(),
                 O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
}
