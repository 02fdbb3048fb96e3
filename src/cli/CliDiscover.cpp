/*
 * Turns the result of reading a server's village list into batch lines, a summary, a status line
 * and job steps, without changing the result.
 */
#include "cli/CliDiscover.h"

#include "cli/CliText.h"

// Villages 5 and 7 of HN give the lines "HN,5" and "HN,7"; no villages give an empty text.
std::string DiscoveredBatchText(const TDiscoveryResult& result) {
  std::string text;
  for (const TDiscoveredVillage& village : result.Villages)
    text += result.Server.ID + "," + std::to_string(village.Vid) + "\r\n";
  return text;
}

std::string DiscoverySummaryText(const TDiscoveryResult& result) {
  return TrArgs(
      "{1} found, {2} of them saved whole already, {3} read, {4}",
      {TrCount("{1} village", "{1} villages", static_cast<long long>(result.Villages.size())),
       std::to_string(result.SavedWhole()),
       TrCount("{1} list page", "{1} list pages", result.PagesRead),
       TrCount("{1} request", "{1} requests", result.Requests)});
}

std::string DiscoveryStatusText(const TDiscoveryResult& result, bool waiting, int countdown) {
  std::string text =
      result.Server.ID + "  " + TrArgs("list pages read {1}", {std::to_string(result.PagesRead)});
  if (waiting) text += "  " + TrArgs("next in {1} s", {std::to_string(countdown)});
  return text;
}

std::vector<TCliBatchStep> DiscoveredSteps(const TDiscoveryResult& result) {
  std::vector<TCliBatchStep> steps;
  for (const TDiscoveredVillage& village : result.Villages) {
    // Kind keeps its default, Job, and Line stays 0, as no file line stands behind the step. The
    // step holds its own copy of the server.
    TCliBatchStep step;
    step.Server = result.Server;
    step.Vid = village.Vid;
    steps.push_back(std::move(step));
  }
  return steps;
}
