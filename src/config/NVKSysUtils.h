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
// The folder path with one "/" at its end.
std::string WithTrailingDelimiter(std::string path);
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

// A base folder of the user's (XDG) as a UTF-8 path without a trailing "/": the variable
// when it holds an absolute path, else homeFallback under the home folder; empty with no home.
std::string XdgBaseFolder(const char* variable, const char* homeFallback);
// Makes a UTF-8 folder and each missing folder above it, each new one for the user alone.
bool MakePrivateFolder(const std::string& folder);

// Where the program keeps its own files, each folder with a trailing "/", in CP932:
// naveko.ini lies in Settings, and the default log folder is Data followed by "log".
struct TProgramFolders {
  // One program folder that holds both, as a build-tree or unpacked program has.
  TProgramFolders(const std::string& folder) : Settings(folder), Data(folder), State(folder) {}
  TProgramFolders(const std::string& settings, const std::string& data)
      : Settings(settings), Data(data), State(settings) {}

  std::string Settings;
  std::string Data;
  // What the desktop program remembers between runs that is no setting (the window's size
  // and place); not made until something is kept there.
  std::string State;
};

// A program whose executable lies outside installedBinDir keeps its files beside it. An
// installed one (its executable in installedBinDir) cannot write there, so it uses
// $XDG_CONFIG_HOME/naveko/ and $XDG_DATA_HOME/naveko/, made on the way, and
// $XDG_STATE_HOME/naveko/, unless a naveko.ini beside the executable asks for portable use. The
// arguments are UTF-8 paths.
TProgramFolders ProgramFoldersFor(const std::string& exeDir, const std::string& installedBinDir);
// The folder of the running executable as a path on disk (UTF-8) with a trailing "/", or "./"
// when it cannot be told.
std::string ExecutableFolderOnDisk();
// The folders of the running executable, for the bin folder of the prefix it was built for.
TProgramFolders GetProgramFolders();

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
