/*
 * Compares a village's WARC file with itself and with the files on disk. CheckVillageWarc first
 * reads all records, then checks their digests while collecting the payload of each 2xx response
 * by URL, and finally compares those payloads with the manifest's files. Findings gather in
 * Problems instead of being thrown; an unreadable WARC ends the check with that one entry.
 */
#include "archive/WarcCheck.h"

#include <cstdlib>
#include <map>

#include "archive/LocalPath.h"
#include "archive/WarcDigest.h"
#include "archive/WarcReader.h"
#include "config/NVKResourceString.h"
#include "web/NVKWebUtils.h"

namespace {

// For "HTTP/1.1 200 OK" the first blank is at 8 and atoi stops after the digits, giving 200. A
// block without a blank gives 0, which the caller skips as not 2xx.
int StatusCode(const std::string& block) {
  const size_t blank = block.find(' ');
  return blank == std::string::npos ? 0 : std::atoi(block.c_str() + blank + 1);
}

// Looks at the head alone, so a body that quotes such a header does not count.
bool IsStyleSheetAnswer(const std::string& block) {
  return UpperCase(block.substr(0, block.find("\r\n\r\n"))).find("CONTENT-TYPE: TEXT/CSS") !=
         std::string::npos;
}

}  // namespace

TWarcCheck CheckVillageWarc(const std::string& villageFolder, const TVillageManifest& manifest) {
  TWarcCheck check;
  const std::string warcPath = manifest.Folder + VillageWarcName;
  for (const TManifestFile& file : manifest.Files) check.Listed |= file.Path == warcPath;
  if (!check.Listed) return check;
  // villageFolder must end with manifest.Folder: "/srv/a/b/" with Folder "a/b/" leaves "/srv/".
  const std::string serverFolder =
      villageFolder.substr(0, villageFolder.size() - manifest.Folder.size());

  std::vector<TWarcReadRecord> records;
  try {
    records = ReadWarcFile(villageFolder + VillageWarcName);
  } catch (const EBadWarc& e) {
    check.Problems.push_back(e.Message);
    return check;
  }
  check.Records = static_cast<int>(records.size());
  std::map<std::string, std::string> payloads;  // of the last 2xx response, by target URI
  std::map<std::string, bool> sheets;
  for (const TWarcReadRecord& record : records) {
    const std::string payloadDigest = record.Field("WARC-Payload-Digest");
    // A missing block digest reads as empty and so counts as a mismatch, while a missing payload
    // digest is accepted.
    if (WarcSHA1(record.Block) != record.Field("WARC-Block-Digest") ||
        (!payloadDigest.empty() && WarcSHA1(HTTPPayload(record.Block)) != payloadDigest)) {
      check.Problems.push_back(FormatS(SWarcBadDigest, std::to_string(record.Number)));
      continue;
    }
    if (record.Field("WARC-Type") != "response") continue;
    const int code = StatusCode(record.Block);
    if (code < 200 || code > 299) continue;
    // Assignment lets a later response for the same URL replace the earlier one.
    payloads[record.Field("WARC-Target-URI")] = HTTPPayload(record.Block);
    sheets[record.Field("WARC-Target-URI")] = IsStyleSheetAnswer(record.Block);
  }
  for (const TManifestFile& file : manifest.Files) {
    const auto payload = payloads.find(file.URL);
    if (payload == payloads.end() || sheets[file.URL] || file.Path.ends_with(".css")) continue;
    // A page is saved under a name of its own; an asset where its URL's path leads.
    if (ResolveLocalPath(serverFolder, SplitURL(file.URL).Path, manifest.CompleteArchive != 0)
            .Path != serverFolder + file.Path)
      continue;
    const std::optional<std::string> bytes = ReadFileBytes(serverFolder + file.Path);
    // A file that cannot be read is an empty optional, unequal to any payload, and so is reported
    // too.
    if (bytes != payload->second)
      check.Problems.push_back(FormatS(SWarcPayloadDiffers, file.Path, file.URL));
  }
  return check;
}

std::string WarcCheckLine(const TWarcCheck& check) {
  return FormatS(SWarcChecked, VillageWarcName, std::to_string(check.Records));
}
