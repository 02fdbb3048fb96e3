#include "NVKApplication.h"
#include "NVKSysUtils.h"

int main(int argc, char** argv) { return RunNaveko(argc, argv, GetProgramFolders()); }
