#pragma once
// The library's index page kept beside the engine, never inside a job: a page that cannot
// be written is a warning, and the village that the job saved stays saved.

#include <optional>
#include <string>

class TDownloadEngine;

// Called by a front end after each entry into the engine. When a job that wrote into its
// village has ended since the last call, LogPath/index.html is rebuilt; returns the warning
// (the system's message, naming the file) when it cannot be.
std::optional<std::string> KeepLibraryIndex(TDownloadEngine& engine);
