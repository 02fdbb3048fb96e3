// What naveko-cli makes of a server's discovered villages: the batch lines that discover
// writes, its summary, and the steps that mirror runs.
#pragma once

#include <string>
#include <vector>

#include "cli/CliBatch.h"
#include "engine/VillageDiscovery.h"

// "ID,VID" with CR LF for every village, in the list's order (CP932).
std::string DiscoveredBatchText(const TDiscoveryResult& result);
// "3 villages found, 1 of them saved whole already, 2 list pages read, 3 requests".
std::string DiscoverySummaryText(const TDiscoveryResult& result);
// The status line while a server's list is read: "HN  list pages read 1  next in 7 s"
// (CP932); waiting: the countdown runs, countdown seconds are left.
std::string DiscoveryStatusText(const TDiscoveryResult& result, bool waiting, int countdown);
// A job step for every village, in the list's order.
std::vector<TCliBatchStep> DiscoveredSteps(const TDiscoveryResult& result);
