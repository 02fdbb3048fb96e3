#pragma once
// The WARC file of the running job: every exchange appended, as it ends, to the job's records
// in the village's folder, which are renamed into place when the job completes. A stopped job
// leaves its records beside its journal; the next job of the village carries over those of
// the exchanges it does not make again, so the finished file holds each exchange once.

#include <memory>
#include <string>

#include "archive/WarcWriter.h"

// Where the records grow until the job completes.
std::string JobWarcPath(const std::string& villageFolder);

class TJobWarc {
 public:
  TJobWarc();
  ~TJobWarc();
  TJobWarc(const TJobWarc&) = delete;
  TJobWarc& operator=(const TJobWarc&) = delete;

  // A job starts that records into villageFolder (ending with "/"); the file is made with
  // the first exchange. Throws Exception when the records a stopped job left cannot be kept.
  void Begin(const std::string& villageFolder, const TWarcInfo& info);
  // No WARC for this job (the settings ask for none), or the job has stopped. A job that
  // saved nothing in its village (refused at its start) keeps no records of its own: they
  // would leave a folder behind that holds no village.
  void End(bool keepRecords = true);
  bool Active() const { return FActive; }
  // An exchange of the job ended; throws Exception when it cannot be written.
  void Record(const TWarcExchange& exchange);
  // The job completed: the file written whole under its final name. Returns its path, empty
  // when the job records none. Throws Exception.
  std::string Finish();

 private:
  void Open();

  bool FActive = false;
  bool FCarried = false;  // the file holds records of an earlier, stopped job
  std::string FFolder;
  TWarcInfo FInfo;
  std::unique_ptr<TWarcWriter> FWriter;
};
