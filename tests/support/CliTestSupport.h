#pragma once
// Settings for the tests of naveko-cli, on the tests' support library.

#include <filesystem>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TempFolder.h"
#include "TestFiles.h"

// naveko.ini in `folder` with the log folder `folder`/log/ and one server per ID, each
// pointing at the game CGI /kvr/ of 127.0.0.1:port.
void WriteTestIni(const std::filesystem::path& folder, int port,
                  const std::vector<std::string>& ids = {"TEST"}, int interval = 10);

// The folder of the locales that the build makes for the tests (ja_JP.UTF-8), for LOCPATH.
extern const char* const TestLocales;
// Puts this process, and the programs it starts, in the locale of the run: the one that
// NAVEKO_TEST_LANG names (ctest runs the process tables once more with ja_JP.UTF-8), else
// C.UTF-8, whatever the developer's own locale is.
void UseTestLocale();
// True for a run in Japanese.
bool JapaneseTestRun();
