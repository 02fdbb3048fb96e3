// naveko-cli: archives villages from a terminal with the desktop program's engine.
#include "cli/CliMain.h"

int main(int argc, char** argv) {
  TSteadyTickClock clock;
  return CliMain(argc, argv, clock);
}
