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
