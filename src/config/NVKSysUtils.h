// Small platform layer: exceptions, integer conversion, text helpers and the
// file-system calls of the program. Paths are CP932 inside and UTF-8 on disk.
#pragma once

#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : Message(std::move(message)) {}
  const char* what() const noexcept override { return Message.c_str(); }

  std::string Message;  // CP932
};

// Raised when a text is not an integer.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// Blanks before the number, an optional sign, then decimal digits or hex
// digits after "$", "x" or "0x"; nothing may follow. 32-bit result.
bool TryStrToInt(const std::string& text, int& value);
int StrToInt(const std::string& text);  // throws EConvertError
int StrToIntDef(const std::string& text, int def);

// Puts the arguments in place of the first "%s", the second "%s" and so on;
// every other byte of fmt is copied. Missing arguments leave "%s" as it is.
std::string FormatS(const std::string& fmt, const std::string& arg);
std::string FormatS(const std::string& fmt, const std::string& arg1, const std::string& arg2);

std::string UpperCase(const std::string& text);  // ASCII a-z only
std::string Trim(const std::string& text);       // bytes <= ' ' at both ends

// Lines at CR LF, a lone CR or a lone LF; a final line end adds no empty line.
std::vector<std::string> SplitLines(const std::string& text);

// The system's reason for an errno value, in CP932.
std::string SysErrorMessage(int errorCode);

bool FileExists(const std::string& path);  // anything but a folder
bool DirectoryExists(const std::string& path);
// Creates the folder and every missing folder above it; throws Exception.
void ForceDirectories(const std::string& path);
bool DeleteFile(const std::string& path);
std::optional<std::string> ReadFileBytes(const std::string& path);
// Moves a file; fails, leaving both names alone, when `to` exists.
bool RenameNoReplace(const std::string& from, const std::string& to);

// The file that saving path replaces in place of a symbolic link: the end of its chain of
// links, or path itself. nullopt when that file exists but the user may not write it, so
// that a read-only file is never swapped for a new one.
std::optional<std::string> WritableSaveTarget(const std::string& path);

// Folder of the running executable with a trailing "/", in CP932.
std::string GetProgramFolder();

// What a final name gets behind it for its temporary file. A URL path ends at its first "?",
// so no asset or page that a URL names is ever saved under such a name.
inline const std::string AtomicTempSuffix = ".#nvk-tmp?";

// A file written under a temporary name beside its final name and renamed
// onto it by Commit, so the final name never holds a partial file.
class TAtomicFile {
 public:
  // Creates finalPath + AtomicTempSuffix, removing one that a crash left; throws Exception
  // when it cannot.
  explicit TAtomicFile(const std::string& finalPath);
  ~TAtomicFile();
  TAtomicFile(const TAtomicFile&) = delete;
  TAtomicFile& operator=(const TAtomicFile&) = delete;

  FILE* Stream() const { return FStream; }
  void Write(const std::string& bytes);  // throws Exception
  // Flushes, syncs, closes and renames onto the final name; throws Exception.
  void Commit();

  const std::string& FinalPath() const { return FFinalPath; }
  const std::string& TempPath() const { return FTempPath; }

 private:
  void Discard() noexcept;

  std::string FFinalPath;
  std::string FTempPath;
  FILE* FStream = nullptr;
  bool FCommitted = false;
};
