#include "cli/CliVerify.h"

#include <filesystem>

#include "archive/VillageCheck.h"
#include "archive/VillageFolders.h"
#include "archive/VillageManifest.h"
#include "archive/WarcCheck.h"
#include "cli/CliBatch.h"
#include "cli/CliText.h"
#include "config/NVKConst.h"
#include "config/NVKResourceString.h"
#include "config/NVKTextCodec.h"

namespace {

// The folder of the village that the command names, or empty with the reason on err.
std::string FolderOf(const TCliCommand& command, const TProgramFolders& folders,
                     std::ostream& err) {
  if (!command.Folder.empty()) {
    // The check resolves references from the file system's root, so a folder named from the
    // working folder is made absolute first.
    const std::string folder =
        command.Folder.front() == '/'
            ? command.Folder
            : UTF8ToCP932(std::filesystem::current_path().string()) + "/" + command.Folder;
    return folder.back() == '/' ? folder : folder + "/";
  }
  TNVKIniFile settings(folders.Settings + IniFileName);
  settings.Load(folders.Data);
  if (const TKVRServer* server = FindServer(command.ID, settings.Servers))
    return VillageFolder(settings.LogPath(), *server, command.Vid, settings.CompleteArchive);
  err << CP932ToUTF8(CliUsageErrorText(UnknownServerMessage(command.ID, settings.Servers))) << "\n";
  return "";
}

// The files of the village's manifest compared with the disk: one line for each that
// differs, then one that counts them, or one line for a manifest that is missing or cannot
// be read. True when all agree.
bool ManifestAgrees(const std::string& folder, std::ostream& out) {
  try {
    const TManifestComparison comparison = CheckVillageManifest(folder);
    for (const TManifestDifference& difference : comparison.Differences)
      out << CP932ToUTF8(difference.Message) << "\n";
    const auto differing = static_cast<long long>(comparison.Differences.size());
    out << TrCount("manifest: {1} file compared", "manifest: {1} files compared",
                   comparison.Files) +
               TrCount(", {1} differs", ", {1} differ", differing)
        << "\n";
    return comparison.Differences.empty();
  } catch (const EBadManifest& e) {
    out << CP932ToUTF8(e.Message) << "\n";
    return false;
  }
}

// The WARC file that the manifest lists, if any: one line for each problem, then one that
// says how the check went. True when nothing is wrong.
bool WarcAgrees(const std::string& folder, std::ostream& out) {
  std::optional<TVillageManifest> manifest;
  try {
    manifest = ReadVillageManifest(folder);
  } catch (const EBadManifest&) {
    return true;  // told by the manifest's check
  }
  if (!manifest) return true;
  const TWarcCheck check = CheckVillageWarc(folder, *manifest);
  if (!check.Listed) return true;
  for (const std::string& problem : check.Problems) out << CP932ToUTF8(problem) << "\n";
  if (check.Problems.empty()) out << CP932ToUTF8(WarcCheckLine(check)) << "\n";
  return check.Problems.empty();
}

}  // namespace

int RunVerify(const TCliCommand& command, const TProgramFolders& folders, std::ostream& out,
              std::ostream& err) {
  const std::string folder = FolderOf(command, folders, err);
  if (folder.empty()) return CliExitUsage;
  const TVillageCheck check = CheckVillage(folder);
  if (check.Pages == 0) {
    err << "naveko-cli: no saved village in " << CP932ToUTF8(folder) << "\n";
    return CliExitUsage;
  }
  for (const TDeadReference& dead : check.Dead)
    out << CP932ToUTF8(DeadReferenceLine(dead, folder)) << "\n";
  out << CP932ToUTF8(CheckSummaryLine(check)) << "\n";
  const bool whole = ManifestAgrees(folder, out);
  const bool warc = WarcAgrees(folder, out);
  return check.Dead.empty() && whole && warc ? CliExitOK : CliExitJobFailed;
}
