/*
 * Starts the program with its arguments and folders; RunNaveko's result is the exit code.
 */
#include "app/NVKApplication.h"
#include "config/NVKSysUtils.h"

int main(int argc, char** argv) { return RunNaveko(argc, argv, GetProgramFolders()); }
