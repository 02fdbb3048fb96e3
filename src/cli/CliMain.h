// The whole of naveko-cli behind its program entry, with the clock given, so that a test
// can run the program as a process with a clock of its own.
#pragma once

#include "cli/CliRunner.h"

int CliMain(int argc, char** argv, ITickClock& clock);
