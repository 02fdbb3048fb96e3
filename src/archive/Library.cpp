/*
 * Builds the list of saved villages from what lies on disk. Each directory directly below the log
 * folder stands for a server, and the folders found beneath it that hold an end page or a manifest
 * are its villages. ReadLibrary fills a record from the manifest when IsVillageSaved accepts it
 * and from the folder's own files otherwise. Records hold CP932 text, while the filesystem library
 * and JSON are given UTF-8, so strings are converted on the way in and out.
 */
#include "archive/Library.h"

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>

#include "archive/VillageFolders.h"
#include "archive/VillageManifest.h"
#include "config/NVKSysUtils.h"
#include "config/NVKTextCodec.h"
#include "web/HTMLText.h"
#include "web/NVKWebUtils.h"

namespace fs = std::filesystem;

namespace {

// The village folders below one server folder, relative to it, "/"-separated.
std::set<std::string> VillageFolders(const fs::path& serverFolder) {
  // A set, because a folder with both an end page and a manifest is met twice in the walk but is
  // one village.
  std::set<std::string> folders;
  std::error_code ec;
  const std::string manifest = CP932ToUTF8(VillageManifestName);
  // The error_code forms keep a failing step from throwing: it ends the walk, and the folders
  // found so far are returned.
  for (fs::recursive_directory_iterator
           it(serverFolder, fs::directory_options::skip_permission_denied, ec),
       end;
       !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if ((name == VillageEndPageName || name == manifest) && it->is_regular_file(ec))
      folders.insert(fs::relative(it->path().parent_path(), serverFolder, ec).string() + "/");
  }
  return folders;
}

// Gives 0 when the time cannot be read, the value that stands for an unknown time in SavedAt.
std::time_t ModifiedTime(const std::string& path) {
  std::error_code ec;
  const auto time = fs::last_write_time(CP932ToUTF8(path), ec);
  if (ec) return 0;
  return std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(time));
}

// Replaces what ReadLibrary took from the folder's name, such as the number. The server name is
// kept when the manifest has none.
void FromManifest(const TVillageManifest& manifest, const std::string& folderInServer,
                  TLibraryVillage& village) {
  village.Complete = true;
  village.Vid = manifest.Vid;
  village.Title = manifest.Title;
  if (!manifest.ServerName.empty()) village.ServerName = manifest.ServerName;
  // Days count from 0, so a last day of 4 makes 5 days. The 1LL widens the sum before the
  // addition, so the largest int does not overflow.
  village.Days = std::max(manifest.LastDay, 0) + 1LL;
  // Files under the village's own folder are pages and the rest are assets: for the folder "12/",
  // "12/a.html" is a page and "img/b.png" an asset.
  for (const TManifestFile& file : manifest.Files) {
    (file.Path.starts_with(folderInServer) ? village.Pages : village.Assets) += 1;
    village.Bytes += file.Size;
  }
  village.SavedAt = ParseISO8601(manifest.EndedAt).value_or(0);
}

// What the folder itself shows of a village saved in part: its pages, their size, and the
// title of its end page.
void FromFolder(const std::string& folder, TLibraryVillage& village) {
  // Complete, Days and Assets keep their defaults here, and Vid stays the number read from the
  // folder's name.
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(CP932ToUTF8(folder), ec)) {
    if (!entry.is_regular_file(ec)) continue;
    if (entry.path().extension() == ".html") ++village.Pages;
    // The size takes in the regular files lying directly in the folder, not the .html ones alone;
    // subfolders are not entered.
    village.Bytes += static_cast<long long>(entry.file_size(ec));
  }
  const std::string endPage = folder + VillageEndPageName;
  village.SavedAt = ModifiedTime(endPage);
  if (const std::optional<std::string> text = ReadFileBytes(endPage)) {
    THTMLElement title;
    FindHTMLElement("h2", true, *text, 1, title);
    village.Title = HeadingText(title.InnerText);
  }
}

}  // namespace

std::map<std::string, std::string> ServerNames(const std::vector<TKVRServer>& servers) {
  std::map<std::string, std::string> names;
  // emplace leaves an existing key alone, which is what lets the first server of a repeated ID
  // win.
  for (const TKVRServer& server : servers) names.emplace(server.ID, server.ServerName);
  return names;
}

std::vector<TLibraryVillage> ReadLibrary(const std::string& logPath,
                                         const std::map<std::string, std::string>& serverNames) {
  std::vector<TLibraryVillage> villages;
  std::error_code ec;
  // A log folder that cannot be opened yields an empty range, and so an empty library instead of
  // an exception.
  for (const fs::directory_entry& server : fs::directory_iterator(CP932ToUTF8(logPath), ec)) {
    if (!server.is_directory(ec)) continue;
    const std::string id = UTF8ToCP932(server.path().filename().string());
    const auto named = serverNames.find(id);
    for (const std::string& relative : VillageFolders(server.path())) {
      TLibraryVillage village;
      village.ServerID = id;
      village.ServerName = named != serverNames.end() ? named->second : id;
      const std::string inServer = UTF8ToCP932(relative);
      // The root is left empty so that Folder stays relative to the log folder; the full path is
      // made on the next line.
      village.Folder = ServerFolder("", id) + inServer;
      const std::string folder = logPath + village.Folder;
      // The folder's own name is the village number until a manifest says otherwise.
      const std::string leaf = inServer.substr(0, inServer.size() - 1);
      // For "g/12/" the leaf is "g/12" and the number 12. Without a "/" in the leaf, rfind gives
      // npos, and npos + 1 is 0, so the whole leaf is read. A name that is no number gives 0.
      village.Vid = StrToIntDef(leaf.substr(leaf.rfind('/') + 1), 0);
      std::optional<TVillageManifest> manifest;
      try {
        manifest = ReadVillageManifest(folder);
      } catch (const EBadManifest&) {
        // It proves nothing: the village is listed as incomplete.
      }
      // A manifest whose files are no longer all there is shown as a resume would treat it.
      if (manifest && IsVillageSaved(ServerFolder(logPath, id), folder, id, village.Vid, *manifest))
        FromManifest(*manifest, inServer, village);
      else
        FromFolder(folder, village);
      villages.push_back(std::move(village));
    }
  }
  std::sort(villages.begin(), villages.end(),
            [](const TLibraryVillage& a, const TLibraryVillage& b) {
              // Keeps a server's villages together, which LibraryIndexHTML relies on for its
              // sections.
              if (a.ServerID != b.ServerID) return a.ServerID < b.ServerID;
              if (a.SavedAt != b.SavedAt) return a.SavedAt > b.SavedAt;
              // Folders differ within a server, so this settles equal times and keeps the order
              // stable between runs. It compares text: "9/" comes before "10/".
              return a.Folder > b.Folder;
            });
  return villages;
}

std::string LibraryVillageJSON(const std::string& logPath, const TLibraryVillage& village) {
  using TJson = nlohmann::json;
  // Turns an unknown value into a JSON null, so that a script does not mistake a 0 for a real
  // count or time.
  const auto known = [](auto value, bool isKnown) { return isKnown ? TJson(value) : TJson(); };
  TJson line = {{"server_id", CP932ToUTF8(village.ServerID)},
                {"server_name", CP932ToUTF8(village.ServerName)},
                {"folder", CP932ToUTF8(village.Folder)},
                {"vid", village.Vid},
                {"title", CP932ToUTF8(village.Title)},
                {"saved_whole", village.Complete},
                {"days", known(village.Days, village.Days > 0)},
                {"pages", village.Pages},
                {"assets", village.Assets},
                {"bytes", village.Bytes},
                {"saved_at", known(FormatISO8601(village.SavedAt), village.SavedAt != 0)},
                {"manifest", nullptr}};
  // Read again, one village at a time: the library keeps no manifest's file list.
  try {
    if (const std::optional<TVillageManifest> manifest =
            ReadVillageManifest(logPath + village.Folder))
      line["manifest"] = TJson::parse(ManifestToJSON(*manifest));
  } catch (const EBadManifest&) {
    // It is no manifest of the village's.
  }
  // dump() without an indent writes a single line and leaves other than ASCII characters as UTF-8,
  // hence the conversion of the whole line.
  return UTF8ToCP932(line.dump());
}
