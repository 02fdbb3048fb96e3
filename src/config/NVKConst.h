// Names and fixed texts of the program, in CP932.
#pragma once

#include <string>

#include "config/NVKTextCodec.h"

// Text with characters outside ASCII goes through UTF8ToCP932 at start-up; the plain ASCII
// literals have the same bytes in CP932.
inline const std::string AppTitle = UTF8ToCP932("NAVEKO -霧笛譚村ログダウンローダ-");
inline const std::string AppVersion = "Version 1.01";
inline const std::string AppUserAgent = "NAVEKO/KVRDownloader/1.0 (Indy Library)";
inline const std::string IniFileName = "naveko.ini";
inline const std::string IniBackupFileName = "naveko.bak";
inline const std::string HelpFileName = "naveko.chm";
inline const std::string MutexName = "KVRDownloader";

inline const std::string DefaultServerID = "HN";
inline const std::string DefaultServerName = UTF8ToCP932("ほの開発室テストサーバ");
inline const std::string DefaultServerURL = "http://127.0.0.1:18461/kvr/";
// A number takes the place of %d. ReadServer uses these defaults for a server section that lacks
// the key.
inline const std::string DefaultQueryVid = "vid=%d";
inline const std::string DefaultQueryTurn = "turn=%d";
inline const std::string DefaultQueryPageNo = "move=page&pageno=%d";
inline const std::string DefaultQueryRow = "row=%d";
// Has no %d. WriteServer compares against it before adding the key.
inline const std::string DefaultQueryVillageList = "cmd=oldlog";
