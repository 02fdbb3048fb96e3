// The settings object and the server records of naveko.ini.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "config/NVKConst.h"

class TNVKIniProfile;

struct TKVRServer {
  std::string ServerName;
  std::string ID;
  std::string URL;
  int FilterLayout = 0;
  std::string QueryVid;
  std::string QueryTurn;
  std::string QueryPageNo;
  std::string QueryRow;
  // The query of the server's list of finished villages, appended to URL as the village
  // number is. Written once it differs from the default, so a first start writes the file
  // it always wrote.
  std::string QueryVillageList = DefaultQueryVillageList;
};

// The first server whose ID is id, letter case included; nullptr when there is none.
const TKVRServer* FindServer(const std::string& id, const std::vector<TKVRServer>& servers);

// The settings of naveko.ini. The log folder and the interval keep their invariants in their
// setters; the other values hold whatever they are given.
class TNVKIniFile {
 public:
  // No request follows another sooner than this, whatever the file or a caller says.
  static constexpr int MinDownloadInterval = 10;

  explicit TNVKIniFile(const std::string& fileName);
  ~TNVKIniFile() = default;

  // appDir is the program folder with its trailing "/".
  void Load(const std::string& appDir);
  // True when every key was written; stops at the first failing write.
  bool Save();
  static bool WriteQuoted(TNVKIniProfile& ini, const std::string& section, const std::string& key,
                          const std::string& value);

  // The folder of the saved villages, always ending with the path delimiter: one is
  // appended to a folder given without it.
  const std::string& LogPath() const { return FLogPath; }
  void SetLogPath(const std::string& logPath);
  // Seconds between two requests, never below MinDownloadInterval.
  int DownloadInterval() const { return FDownloadInterval; }
  void SetDownloadInterval(int seconds);

  // The format version as the file gives it, 1 when it names none; 1 after every save.
  int Version() const { return FVersion; }

  const std::string FileName;
  bool ProxyEnabled = false;
  std::string ProxyAddress;
  int ProxyPort = 0;
  std::string ProxyUserName;
  std::string ProxyPassword;
  // "CompleteArchive": a saved village is made whole for offline use (style-sheet images,
  // icons, no dead link, missing assets passed over); false keeps the plain job. Read only:
  // Save leaves the key as the file holds it.
  bool CompleteArchive = true;
  // "SkipSavedVillages": a job whose village is saved whole already is passed over. Written
  // once it is on or the file holds it, so a first start writes the file it always wrote.
  bool SkipSavedVillages = false;
  // "WARC": with CompleteArchive, a job also keeps every exchange with the server as it went
  // over the wire, in naveko-village.warc.gz. Written once it is off or the file holds it.
  bool Warc = true;
  // In the order of their sections, which Save follows: a server taken out of the list
  // since Load loses its section, and the sections of the others move into this order.
  std::vector<TKVRServer> Servers;
  // The server saved as `from` now goes by the ID `to` (its record in Servers says so): the
  // next Save renames its section where it stands, so that its other lines stay with it,
  // unless a section of that name is there already.
  void RenameServer(const std::string& from, const std::string& to);

 private:
  std::vector<std::pair<std::string, std::string>> FRenamedServers;
  // The IDs of the servers whose sections the file held at Load or at the last Save.
  std::vector<std::string> FSavedServerIDs;
  int FVersion = 1;
  std::string FLogPath;
  int FDownloadInterval = MinDownloadInterval;
  // The stored protected password when it could not be opened (another key, none, a
  // damaged value). While ProxyPassword stays empty, Save writes it back as it stood, so
  // the password is there again once its key is.
  std::string FSealedPassword;
};

// Said once when the settings file looks written in UTF-8 (a Linux editor's encoding): it is
// read as CP932 all the same, and nothing is rewritten on a guess. Empty otherwise; CP932.
std::string UTF8SettingsHint(const std::string& fileName);
