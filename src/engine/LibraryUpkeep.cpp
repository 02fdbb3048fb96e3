/*
 * Rebuilds the index page when the engine reports a changed library, and catches Exception so that
 * a failed write comes back as text.
 */
#include "engine/LibraryUpkeep.h"

#include "archive/LibraryIndex.h"
#include "config/NVKResourceString.h"
#include "engine/DownloadEngine.h"

std::optional<std::string> KeepLibraryIndex(TDownloadEngine& engine) {
  if (!engine.TakeLibraryChanged()) return std::nullopt;
  try {
    WriteLibraryIndex(engine.Settings().LogPath(), ServerNames(engine.Servers()));
    return std::nullopt;
  } catch (const Exception& e) {
    return FormatS(SLibraryIndexNotWritten, e.Message);
  }
}
