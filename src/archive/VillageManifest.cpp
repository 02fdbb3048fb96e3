/*
 * Writes, reads and verifies the manifest that lists a saved village's files with their sizes and
 * SHA-256 digests. ReadVillageManifest feeds ManifestFromJSON, whose field helpers throw
 * EBadManifest or a JSON exception that is turned into one. CompareManifestFiles holds the parsed
 * list against the disk and serves both the full check of CheckVillageManifest, with digests, and
 * the quick one of IsVillageSaved, by size. WholeVillageRecords goes the other way: from one file
 * to a manifest that vouches for it. Listed paths are relative to the server's folder, not to the
 * village's.
 */
#include "archive/VillageManifest.h"

#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>

#include "config/NVKResourceString.h"
#include "config/NVKTextCodec.h"

namespace {

using TJson = nlohmann::json;

// Lowercase digits matter: digests are compared as text with those in the manifest, so the same
// digest in uppercase would count as a difference.
std::string Hex(const unsigned char* bytes, size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (size_t i = 0; i < size; ++i) {
    hex += digits[bytes[i] >> 4];
    hex += digits[bytes[i] & 15];
  }
  return hex;
}

// A missing key or a wrong type throws a TJson exception, which ManifestFromJSON turns into
// EBadManifest. Numbers go through IntegerField instead, because get() converts between number
// types without complaint.
template <typename T>
T Field(const TJson& object, const char* key) {
  return object.at(key).get<T>();
}

// A whole number from min to max. The JSON reader would narrow a fraction, a boolean or a
// value out of range into one that means something else, such as another village's number.
long long IntegerField(const TJson& object, const char* key, long long min, long long max) {
  constexpr auto Largest = static_cast<unsigned long long>(std::numeric_limits<long long>::max());
  const TJson& value = object.at(key);
  // The reader keeps a value beyond a long long unsigned; no field takes one.
  const bool whole = value.is_number_integer() &&
                     !(value.is_number_unsigned() && value.get<unsigned long long>() > Largest);
  // The 0 only fills the place of a refused value, since the test below looks at whole first. Thus
  // 1.0, true and "1" are all refused where 1 is taken.
  const long long number = whole ? value.get<long long>() : 0;
  if (!whole || number < min || number > max)
    throw EBadManifest(std::string(key) + " is not a whole number from " + std::to_string(min) +
                       " to " + std::to_string(max) + ": " + value.dump());
  return number;
}

// The upper bound makes the cast lossless: 4294967297 is refused here, where a plain narrowing to
// 32 bits would make it 1.
int IntField(const TJson& object, const char* key, int min) {
  return static_cast<int>(IntegerField(object, key, min, std::numeric_limits<int>::max()));
}

std::string TextField(const TJson& object, const char* key) {
  return UTF8ToCP932(Field<std::string>(object, key));
}

// A listed path stays inside the server's folder: relative, without a ".." segment.
std::string RelativePath(const TJson& object, const char* key) {
  // Callers append this path to the server's folder and then read the file found there, hence the
  // check at parsing time. The slashes put around it let one search catch "../a", "a/../b" and
  // "a/..", but not "a..b".
  const std::string path = TextField(object, key);
  const std::string wrapped = "/" + path + "/";
  if (path.empty() || path[0] == '/' || wrapped.find("/../") != std::string::npos)
    throw EBadManifest(std::string(key) + " leaves the server's folder: " + path);
  return path;
}

// The value of two decimal digits at the given place, or -1 when the text ends too early or holds
// something else; "07" gives 0 * 10 + 7. The casts are needed because isdigit is undefined for
// negative values, which bytes above 127 have where char is signed.
int TwoDigits(const std::string& text, size_t at) {
  if (at + 2 > text.size() || !std::isdigit(static_cast<unsigned char>(text[at])) ||
      !std::isdigit(static_cast<unsigned char>(text[at + 1])))
    return -1;
  return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

}  // namespace

// The keys must match those ManifestFromJSON asks for, as it requires each of them. Texts held in
// CP932 are converted, because dump() throws on a string that isn't valid UTF-8.
std::string ManifestToJSON(const TVillageManifest& manifest) {
  // Made an array explicitly, so that a manifest without files is written with [] and not null.
  TJson files = TJson::array();
  for (const TManifestFile& file : manifest.Files)
    files.push_back({{"url", CP932ToUTF8(file.URL)},
                     {"path", CP932ToUTF8(file.Path)},
                     {"size", file.Size},
                     {"sha256", file.SHA256}});
  const TJson json = {{"format", manifest.Format},
                      {"server_id", CP932ToUTF8(manifest.ServerID)},
                      {"server_name", CP932ToUTF8(manifest.ServerName)},
                      {"village_url", CP932ToUTF8(manifest.VillageURL)},
                      {"folder", CP932ToUTF8(manifest.Folder)},
                      {"vid", manifest.Vid},
                      {"title", CP932ToUTF8(manifest.Title)},
                      {"last_day", manifest.LastDay},
                      {"started_at", manifest.StartedAt},
                      {"ended_at", manifest.EndedAt},
                      {"program_version", manifest.ProgramVersion},
                      {"complete_archive", manifest.CompleteArchive},
                      {"files", files}};
  return json.dump(2) + "\n";
}

// Either returns a manifest with all its fields read or throws; there are no defaults for missing
// keys. Keys it doesn't know are ignored.
TVillageManifest ManifestFromJSON(const std::string& json) {
  try {
    const TJson root = TJson::parse(json);
    TVillageManifest manifest;
    manifest.Format = IntField(root, "format", 1);
    manifest.ServerID = TextField(root, "server_id");
    manifest.ServerName = TextField(root, "server_name");
    manifest.VillageURL = TextField(root, "village_url");
    manifest.Folder = RelativePath(root, "folder");
    manifest.Vid = IntField(root, "vid", 1);
    manifest.Title = TextField(root, "title");
    manifest.LastDay = IntField(root, "last_day", 0);
    manifest.StartedAt = Field<std::string>(root, "started_at");
    manifest.EndedAt = Field<std::string>(root, "ended_at");
    manifest.ProgramVersion = Field<std::string>(root, "program_version");
    // Stored as the number 0 or 1; a JSON true or false is refused by IntegerField.
    manifest.CompleteArchive = static_cast<int>(IntegerField(root, "complete_archive", 0, 1));
    for (const TJson& file : root.at("files"))
      manifest.Files.push_back(
          {TextField(file, "url"), RelativePath(file, "path"),
           IntegerField(file, "size", 0, std::numeric_limits<long long>::max()),
           Field<std::string>(file, "sha256")});
    return manifest;
  } catch (const TJson::exception& e) {
    // Covers text that isn't JSON as well as missing or mistyped fields. An EBadManifest thrown by
    // the field helpers passes by this handler unchanged.
    throw EBadManifest(e.what());
  }
}

void WriteVillageManifest(const std::string& villageFolder, const TVillageManifest& manifest) {
  // Commit comes last, once the whole text has been handed over.
  TAtomicFile file(villageFolder + VillageManifestName);
  file.Write(ManifestToJSON(manifest));
  file.Commit();
}

// Three outcomes: nothing when the folder has no manifest, the manifest when it can be read, and
// EBadManifest when it is there but unreadable or malformed. Callers rely on telling the first
// from the last.
std::optional<TVillageManifest> ReadVillageManifest(const std::string& villageFolder) {
  const std::string path = villageFolder + VillageManifestName;
  if (!FileExists(path)) return std::nullopt;
  const std::optional<std::string> bytes = ReadFileBytes(path);
  // errno still has to be that of the failed read, so no other call that may set it belongs in
  // between.
  if (!bytes) throw EBadManifest(FormatS(SBadManifest, path, SysErrorMessage(errno)));
  try {
    return ManifestFromJSON(*bytes);
  } catch (const EBadManifest& e) {
    // ManifestFromJSON sees only text, so the path of the file is added to its message here.
    throw EBadManifest(FormatS(SBadManifest, path, e.Message));
  }
}

// A manifest that is already gone counts as removed; other failures throw, so a normal return
// means that no manifest was left at that path.
void RemoveVillageManifest(const std::string& villageFolder) {
  const std::string path = villageFolder + VillageManifestName;
  if (!DeleteFile(path) && errno != ENOENT)
    throw Exception(FormatS(SFDeleteError, path, SysErrorMessage(errno)));
}

// Reads in blocks of 64 KB, so memory use doesn't grow with the file. Gives 64 hex digits, or
// nothing when the file can't be opened or read to its end. An empty file has a digest too.
std::optional<std::string> FileSHA256(const std::string& path) {
  FILE* stream = std::fopen(CP932ToUTF8(path).c_str(), "rb");
  if (stream == nullptr) return std::nullopt;
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  unsigned char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, stream)) > 0)
    crypto_hash_sha256_update(&state, buffer, n);
  // fread returns 0 at the end of the file and on an error alike; without this test a partly read
  // file would get a digest. It must come before fclose, which ends the stream's life.
  const bool failed = std::ferror(stream) != 0;
  std::fclose(stream);
  if (failed) return std::nullopt;
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&state, digest);
  return Hex(digest, sizeof digest);
}

// Gives nothing for a missing path, a folder or a failed query, so callers can use it as an
// existence test as well. The error_code overloads keep filesystem errors from throwing.
std::optional<long long> FileSize(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path disk = CP932ToUTF8(path);
  if (!std::filesystem::is_regular_file(disk, ec)) return std::nullopt;
  const auto size = std::filesystem::file_size(disk, ec);
  if (ec) return std::nullopt;
  return static_cast<long long>(size);
}

std::string FormatISO8601(std::time_t time) {
  std::tm local = {};
  localtime_r(&time, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  // In minutes: an offset of -12600 seconds gives -210, written as "-03:30". The sign is taken off
  // first because -210 % 60 is -30 in C++ and would put a second minus into the text.
  const long offset = local.tm_gmtoff / 60;
  const long magnitude = offset < 0 ? -offset : offset;
  char zone[32];
  std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", offset < 0 ? '-' : '+', magnitude / 60,
                magnitude % 60);
  return std::string(text) + zone;
}

// The inverse of FormatISO8601 for years of four digits. The separators are checked first, then
// the digits, then the ranges; a text that fails gives nothing.
std::optional<std::time_t> ParseISO8601(const std::string& text) {
  // YYYY-MM-DDTHH:MM:SS+HH:MM, as FormatISO8601 writes it.
  if (text.size() != 25 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || (text[19] != '+' && text[19] != '-') || text[22] != ':')
    return std::nullopt;
  // The year is read as two pairs: 2024 gives century 20 and year 24, and tm_year becomes 20 * 100
  // + 24 - 1900 = 124.
  const int century = TwoDigits(text, 0), year = TwoDigits(text, 2), month = TwoDigits(text, 5),
            day = TwoDigits(text, 8), hour = TwoDigits(text, 11), minute = TwoDigits(text, 14),
            second = TwoDigits(text, 17), zoneHours = TwoDigits(text, 20),
            zoneMinutes = TwoDigits(text, 23);
  for (int part : {century, year, month, day, hour, minute, second, zoneHours, zoneMinutes})
    if (part < 0) return std::nullopt;
  // A second of 60 is let through for leap seconds; timegm carries it into the next minute.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
    return std::nullopt;
  std::tm utc = {};
  utc.tm_year = century * 100 + year - 1900;
  utc.tm_mon = month - 1;
  utc.tm_mday = day;
  utc.tm_hour = hour;
  utc.tm_min = minute;
  utc.tm_sec = second;
  // The fields were filled in as if they were UTC, so the zone is subtracted afterwards:
  // 09:00:00+09:00 has an offset of 32400 seconds and becomes 00:00 UTC. With "-" the offset is
  // negative and the subtraction adds. timegm, unlike mktime, leaves the machine's own zone out of
  // it.
  const long offset = (zoneHours * 60L + zoneMinutes) * 60L * (text[19] == '-' ? -1 : 1);
  return timegm(&utc) - offset;
}

// Reports at most one difference per file, from the cheapest test to the dearest: presence, size,
// then digest if Contents is asked for. With firstOnly it stops at the first difference, enough
// for a yes or no answer. An empty list of files yields no differences.
std::vector<TManifestDifference> CompareManifestFiles(const std::string& serverFolder,
                                                      const TVillageManifest& manifest,
                                                      TManifestCheck check, bool firstOnly) {
  std::vector<TManifestDifference> differences;
  for (const TManifestFile& file : manifest.Files) {
    const std::string path = serverFolder + file.Path;
    const std::optional<long long> size = FileSize(path);
    // Stays null while the file agrees with its record. A file whose digest can't be computed
    // compares unequal to the recorded one and is reported as changed contents.
    const std::string* text = nullptr;
    if (!size)
      text = &SManifestFileMissing;
    else if (*size != file.Size)
      text = &SManifestFileSize;
    else if (check == TManifestCheck::Contents && FileSHA256(path) != file.SHA256)
      text = &SManifestFileContents;
    if (text == nullptr) continue;
    differences.push_back({file.Path, FormatS(*text, path)});
    if (firstOnly) break;
  }
  return differences;
}

// Here a missing manifest is an error, unlike in IsVillageSaved. The result pairs the number of
// listed files with the differences found, so no differences means that all of them matched.
TManifestComparison CheckVillageManifest(const std::string& villageFolder) {
  const std::optional<TVillageManifest> manifest = ReadVillageManifest(villageFolder);
  if (!manifest) throw EBadManifest(FormatS(SNoManifest, villageFolder));
  // The files are listed from the server's folder, which lies above the village's.
  if (!villageFolder.ends_with("/" + manifest->Folder))
    throw EBadManifest(FormatS(SManifestOfAnotherFolder, villageFolder, manifest->Folder));
  // Cuts the manifest's folder off the end: "log/S/v/12/" with the folder "v/12/" leaves "log/S/".
  // The test above guarantees that this suffix is there and starts at a segment boundary.
  const std::string serverFolder =
      villageFolder.substr(0, villageFolder.size() - manifest->Folder.size());
  return {static_cast<int>(manifest->Files.size()),
          CompareManifestFiles(serverFolder, *manifest, TManifestCheck::Contents)};
}

bool IsVillageSaved(const std::string& serverFolder, const std::string& villageFolder,
                    const std::string& serverID, int vid) {
  // A missing or malformed manifest means "not saved" here, so callers get a plain answer and no
  // EBadManifest.
  try {
    const std::optional<TVillageManifest> manifest = ReadVillageManifest(villageFolder);
    return manifest && IsVillageSaved(serverFolder, villageFolder, serverID, vid, *manifest);
  } catch (const EBadManifest&) {
    return false;
  }
}

bool IsVillageSaved(const std::string& serverFolder, const std::string& villageFolder,
                    const std::string& serverID, int vid, const TVillageManifest& manifest) {
  // The comparisons in memory come first, so files are looked at only for the right village. The
  // folder test turns down a manifest that was copied or moved to another place. Sizes are
  // compared but not digests, so changed contents of the same length go unnoticed here.
  return manifest.ServerID == serverID && manifest.Vid == vid &&
         villageFolder == serverFolder + manifest.Folder &&
         CompareManifestFiles(serverFolder, manifest, TManifestCheck::Sizes, true).empty();
}

namespace {

// The folders below serverFolder that hold a manifest, each with its trailing "/".
std::vector<std::string> ManifestFolders(const std::string& serverFolder) {
  namespace fs = std::filesystem;
  std::vector<std::string> folders;
  std::error_code ec;
  const std::string name = CP932ToUTF8(VillageManifestName);
  // Names are compared in UTF-8, as they are on disk, and the folders found go back to CP932,
  // ready for ReadVillageManifest. A server folder that doesn't exist sets ec and gives an empty
  // list.
  for (fs::recursive_directory_iterator
           it(CP932ToUTF8(serverFolder), fs::directory_options::skip_permission_denied, ec),
       end;
       !ec && it != end; it.increment(ec))
    if (it->path().filename() == name && it->is_regular_file(ec))
      folders.push_back(UTF8ToCP932(it->path().parent_path().string()) + "/");
  return folders;
}

}  // namespace

// True when some village below serverFolder lists this path with the file's present size and
// digest, and that village itself passes IsVillageSaved. A record in an incomplete village doesn't
// count, and the search goes on.
bool WholeVillageRecords(const std::string& serverFolder, const std::string& path) {
  const std::optional<long long> size = FileSize(serverFolder + path);
  if (!size) return false;
  std::optional<std::string> hash;  // read once, when a record of that size turns up
  for (const std::string& folder : ManifestFolders(serverFolder)) {
    std::optional<TVillageManifest> manifest;
    try {
      manifest = ReadVillageManifest(folder);
    } catch (const EBadManifest&) {
      continue;  // it proves nothing
    }
    const auto file = std::find_if(manifest->Files.begin(), manifest->Files.end(),
                                   [&](const TManifestFile& f) { return f.Path == path; });
    if (file == manifest->Files.end() || file->Size != *size) continue;
    // Hashing waits until a record agrees on path and size, and the digest is kept for the
    // manifests that follow.
    if (!hash) hash = FileSHA256(serverFolder + path);
    // The digest is compared before IsVillageSaved, which has to look up the size of each file of
    // that village. Passing the parsed manifest saves reading it a second time.
    if (hash == file->SHA256 &&
        IsVillageSaved(serverFolder, folder, manifest->ServerID, manifest->Vid, *manifest))
      return true;
  }
  return false;
}
