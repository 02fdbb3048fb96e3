/*
 * Collects a job's exchanges in a growing file and turns that into the finished one. Begin trims
 * what a stopped job left, Record opens the writer on first use, and Finish closes it and puts the
 * result in place. FCarried decides how: a file with only this job's records is renamed, while one
 * with earlier records is filtered into a new file.
 */
#include "engine/JobWarc.h"

#include <filesystem>
#include <set>

#include "archive/WarcCheck.h"
#include "archive/WarcReader.h"
#include "config/NVKResourceString.h"
#include "config/NVKTextCodec.h"

namespace {

std::filesystem::path FSPath(const std::string& path) { return CP932ToUTF8(path); }

// The exchanges of the file once each: a stopped job's exchange goes when a later job made
// it again, and a request goes with its response. The last job's warcinfo comes first.
std::vector<TWarcReadRecord> EachExchangeOnce(const std::vector<TWarcReadRecord>& records) {
  std::vector<std::set<std::string>> jobURIs;
  std::vector<size_t> jobOf;
  std::set<std::string> ids;
  for (const TWarcReadRecord& record : records) {
    // A warcinfo opens a new job's group. The empty test gives a file that starts with another
    // record a group too, so back() is valid.
    if (record.Field("WARC-Type") == "warcinfo" || jobURIs.empty()) jobURIs.emplace_back();
    jobURIs.back().insert(record.Field("WARC-Target-URI"));
    jobOf.push_back(jobURIs.size() - 1);
    ids.insert(record.Field("WARC-Record-ID"));
  }
  std::vector<TWarcReadRecord> kept;
  const TWarcReadRecord* info = nullptr;
  for (size_t i = 0; i < records.size(); ++i) {
    const TWarcReadRecord& record = records[i];
    if (record.Field("WARC-Type") == "warcinfo") {
      info = &record;
      continue;
    }
    bool madeAgain = false;
    // Only later jobs count. If job 0 fetched A and B and job 1 fetched A, the first A goes while
    // B and the second A stay; repeats within one job are kept.
    for (size_t job = jobOf[i] + 1; job < jobURIs.size(); ++job)
      madeAgain |= jobURIs[job].contains(record.Field("WARC-Target-URI"));
    // The partner record must be in the file as well, so half an exchange left by a cut is
    // dropped.
    if (!madeAgain && ids.contains(record.Field("WARC-Concurrent-To"))) kept.push_back(record);
  }
  if (info) kept.insert(kept.begin(), *info);
  return kept;
}

}  // namespace

std::string JobWarcPath(const std::string& villageFolder) {
  return villageFolder + "naveko-journal.warc.gz";
}

TJobWarc::TJobWarc() = default;
TJobWarc::~TJobWarc() = default;

void TJobWarc::Begin(const std::string& villageFolder, const TWarcInfo& info) {
  // Closes a writer still open for the previous job before FFolder changes.
  End();
  FActive = true;
  FFolder = villageFolder;
  FInfo = info;
  const std::string growing = JobWarcPath(villageFolder);
  FCarried = FileExists(growing);
  if (!FCarried) return;
  // A kill can cut the last record short; what follows it must stay readable.
  std::error_code error;
  const std::vector<TWarcReadRecord> records = ReadWarcFile(growing, TWarcEnd::CutOff);
  // If the last whole record ends at byte 900 of 1000, the file shrinks to 900; without any whole
  // record it becomes empty.
  std::filesystem::resize_file(FSPath(growing), records.empty() ? 0 : records.back().End, error);
  if (error) throw Exception(FormatS(SWarcWriteError, growing, error.message()));
}

void TJobWarc::End(bool keepRecords) {
  // Worked out before the writer is reset, because an open writer shows that this job made the
  // file. Carried records are never discarded here.
  const bool discard = !keepRecords && FWriter && !FCarried;
  FActive = false;
  FWriter.reset();
  if (!discard) return;
  std::error_code error;
  std::filesystem::remove(FSPath(JobWarcPath(FFolder)), error);
  std::filesystem::remove(FSPath(FFolder), error);  // only when it is empty
}

void TJobWarc::Open() {
  if (FWriter) return;
  ForceDirectories(FFolder);
  FWriter = std::make_unique<TWarcWriter>(JobWarcPath(FFolder));
  // This record also marks where the job's group begins for EachExchangeOnce.
  FWriter->WriteInfo(FInfo);
}

void TJobWarc::Record(const TWarcExchange& exchange) {
  if (!FActive) return;
  Open();
  FWriter->WriteExchange(exchange);
}

std::string TJobWarc::Finish() {
  if (!FActive) return "";
  // A job without any exchange still gets a file, holding just its warcinfo.
  Open();
  FWriter->Close();
  FWriter.reset();
  FActive = false;
  const std::string growing = JobWarcPath(FFolder);
  const std::string final = FFolder + VillageWarcName;
  std::error_code error;
  if (FCarried) {
    TAtomicFile whole(final);
    TWarcWriter writer(whole.TempPath());
    for (const TWarcReadRecord& record : EachExchangeOnce(ReadWarcFile(growing)))
      writer.WriteRecord(record);
    writer.Close();
    // The growing file is removed only after the commit, so a failure while filtering leaves the
    // records in place.
    whole.Commit();
    std::filesystem::remove(FSPath(growing), error);
  } else {
    std::filesystem::rename(FSPath(growing), FSPath(final), error);
  }
  if (error) throw Exception(FormatS(SWarcWriteError, final, error.message()));
  return final;
}
