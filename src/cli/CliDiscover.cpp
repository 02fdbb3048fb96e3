#include "cli/CliDiscover.h"

namespace {

std::string Counted(long long count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

std::string DiscoveredBatchText(const TDiscoveryResult& result) {
  std::string text;
  for (const TDiscoveredVillage& village : result.Villages)
    text += result.Server.ID + "," + std::to_string(village.Vid) + "\r\n";
  return text;
}

std::string DiscoverySummaryText(const TDiscoveryResult& result) {
  return Counted(static_cast<long long>(result.Villages.size()), "village", "villages") +
         " found, " + std::to_string(result.SavedWhole()) + " of them saved whole already, " +
         Counted(result.PagesRead, "list page", "list pages") + " read, " +
         Counted(result.Requests, "request", "requests");
}

std::string DiscoveryStatusText(const TDiscoveryResult& result, bool waiting, int countdown) {
  std::string text = result.Server.ID + "  list pages read " + std::to_string(result.PagesRead);
  if (waiting) text += "  next in " + std::to_string(countdown) + " s";
  return text;
}

std::vector<TCliBatchStep> DiscoveredSteps(const TDiscoveryResult& result) {
  std::vector<TCliBatchStep> steps;
  for (const TDiscoveredVillage& village : result.Villages) {
    TCliBatchStep step;
    step.Server = result.Server;
    step.Vid = village.Vid;
    steps.push_back(std::move(step));
  }
  return steps;
}
