#pragma once
// The question which server's list of finished villages to read.

#include <optional>
#include <vector>

#include "config/NVKIniFile.h"

class QWidget;

// A modal list of the servers' names with current chosen; the index chosen, or nothing when
// the user cancels.
std::optional<int> AskDiscoveryServer(QWidget* parent, const std::vector<TKVRServer>& servers,
                                      int current);
