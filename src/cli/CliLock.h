// The program-wide lock as naveko-cli takes it: only for the commands that write what
// another copy may be writing (a job's files, naveko.ini). The commands that only read, and
// the index page with its own lock, run beside a job.
#pragma once

#include <optional>
#include <ostream>

#include "config/NVKSingleInstance.h"

// Takes the lock into guard. When it cannot be had, the reason is written on err with the
// program's prefix and the exit status is returned (3 while another copy runs).
std::optional<int> TakeProgramLock(std::optional<TNVKSingleInstance>& guard, std::ostream& err);
