// The WARC file of a job: WARC/1.1 records, each in a gzip member of its own, appended and
// flushed one by one, so that a file cut off by a kill holds every record written before.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

#include "archive/WarcRecord.h"

// One HTTP exchange as it went over the wire.
struct TWarcExchange {
  std::string TargetURI;
  std::string IPAddress;  // empty when unknown
  std::chrono::system_clock::time_point Sent;
  std::string Request;   // request line and header lines as sent, ending with the empty line
  std::string Response;  // status line, header lines and body as received
};

// What the warcinfo record says of the job.
struct TWarcInfo {
  std::string Software;  // program name and version
  std::string ServerID;
  std::string ServerName;  // CP932
  std::string VillageURL;
  int DownloadInterval = 0;
  int FilterLayout = 0;
  int CompleteArchive = 1;
};

// "urn:uuid:" and a random (version 4) UUID.
std::string NewWarcRecordID();
// "2026-12-30T15:03:06Z".
std::string WarcDate(std::chrono::system_clock::time_point time);
// One gzip member holding bytes, at zlib's default level.
std::string GzipMember(const std::string& bytes);

class TWarcWriter {
 public:
  // Appends to the file at path (CP932), which is made when missing; throws Exception.
  explicit TWarcWriter(const std::string& path);
  ~TWarcWriter();
  TWarcWriter(const TWarcWriter&) = delete;
  TWarcWriter& operator=(const TWarcWriter&) = delete;

  // The warcinfo record; the records written after it name it. Throws Exception.
  void WriteInfo(const TWarcInfo& info);
  // A request record and its response record. Throws Exception.
  void WriteExchange(const TWarcExchange& exchange);
  // A record of another file, now naming this file's warcinfo. Throws Exception.
  void WriteRecord(TWarcRecord record);
  // Closes the file; throws Exception when what was written cannot be kept.
  void Close();

  const std::string& Path() const { return FPath; }

 private:
  void Append(const TWarcRecord& record);

  std::string FPath;
  FILE* FStream = nullptr;
  std::string FInfoID;
};
