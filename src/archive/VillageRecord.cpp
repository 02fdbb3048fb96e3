/*
 * Collects the paths a job touches and turns them into a manifest with fresh sizes and hashes.
 * Begin resets everything and loads the last manifest into a map that HoldsRecordedBytes compares
 * the disk with. BeforeWrite then clears the old manifest ahead of the first write, Add lists each
 * file, and Complete measures them all at the end.
 */
#include "archive/VillageRecord.h"

#include "archive/WarcCheck.h"
#include "config/NVKResourceString.h"

void TVillageRecord::Begin(const TVillageManifest& header, const std::string& serverFolder,
                           const std::string& villageFolder) {
  FManifest = header;
  FManifest.Folder = villageFolder.substr(serverFolder.size());
  FManifest.Files.clear();
  FServerFolder = serverFolder;
  FVillageFolder = villageFolder;
  FPaths.clear();
  FWriting = false;
  FLastFiles.clear();
  FHoldsRecorded.clear();
  try {
    // Read now, because BeforeWrite deletes this manifest while HoldsRecordedBytes may still be
    // asked later in the job.
    if (const std::optional<TVillageManifest> last = ReadVillageManifest(villageFolder))
      for (const TManifestFile& file : last->Files)
        FLastFiles.emplace(file.Path, std::pair{file.Size, file.SHA256});
  } catch (const EBadManifest&) {
    // It records nothing that can be trusted.
  }
}

bool TVillageRecord::HoldsRecordedBytes(const std::string& localPath) {
  if (!localPath.starts_with(FServerFolder)) return true;
  const std::string path = localPath.substr(FServerFolder.size());
  const auto recorded = FLastFiles.find(path);
  if (recorded == FLastFiles.end()) return true;
  // The answer is kept per path, so a file asked for again is not hashed again.
  const auto known = FHoldsRecorded.find(path);
  if (known != FHoldsRecorded.end()) return known->second;
  const auto& [size, hash] = recorded->second;
  // A size that differs settles the first test without hashing. A file that cannot be read gives
  // an empty optional, which equals no recorded value.
  const bool holds = (FileSize(localPath) == size && FileSHA256(localPath) == hash) ||
                     WholeVillageRecords(FServerFolder, path);
  FHoldsRecorded.emplace(path, holds);
  return holds;
}

void TVillageRecord::BeforeWrite() {
  if (FWriting) return;
  RemoveVillageManifest(FVillageFolder);
  // The WARC file of the older job goes with its manifest: the one that completes renames its own
  // into place.
  DeleteFile(FVillageFolder + VillageWarcName);
  // Set after the removal, so that if it throws, the next call tries again.
  FWriting = true;
}

void TVillageRecord::Add(const std::string& url, const std::string& localPath) {
  if (!localPath.starts_with(FServerFolder)) return;
  std::string path = localPath.substr(FServerFolder.size());
  // Overwrites a false found earlier: the job has since replaced or accepted the file.
  FHoldsRecorded.insert_or_assign(path, true);
  // Two addresses can share one local file; the first one names it.
  if (FPaths.insert(path).second) FManifest.Files.push_back({url, std::move(path), 0, ""});
}

void TVillageRecord::Complete(const std::string& title, int lastDay, std::time_t ended) {
  FManifest.Title = title;
  FManifest.LastDay = lastDay;
  FManifest.EndedAt = FormatISO8601(ended);
  for (TManifestFile& file : FManifest.Files) {
    const std::string path = FServerFolder + file.Path;
    const std::optional<long long> size = FileSize(path);
    const std::optional<std::string> hash = FileSHA256(path);
    // Thrown before the manifest is written, so one unreadable file leaves the village without a
    // new manifest.
    if (!size || !hash) throw Exception(FormatS(SManifestFileMissing, path));
    file.Size = *size;
    file.SHA256 = *hash;
  }
  WriteVillageManifest(FVillageFolder, FManifest);
}
