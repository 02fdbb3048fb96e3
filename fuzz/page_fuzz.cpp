// The whole processing of one fetched village page, as the page step runs it after the
// fetch: asset list, title, day and page counts, link rewriting, the three depth fixes and
// the save into a scratch log folder.
//
// Input: a control line "<task> <sub> <turn> <page>" (decimal, missing ones are 0), the
// server URL line, then the page text.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <sstream>

#include "FuzzSupport.h"
#include "engine/DownloadJob.h"
#include "engine/HTMLVLog.h"
#include "engine/VLogLinks.h"
#include "net/NVKHTTP.h"

namespace {

const std::string kServerID = "fz";

std::vector<std::string> SplitQuotes(const std::string& text) {
  std::vector<std::string> pieces;
  size_t from = 0;
  for (size_t q; (q = text.find('"', from)) != std::string::npos; from = q + 1)
    pieces.push_back(text.substr(from, q - from));
  pieces.push_back(text.substr(from));
  return pieces;
}

// The rewriting replaces attribute values in place and nothing else. A value runs from
// just after `name="` to the next quote, so the text cut at its quotes has the same pieces
// before and after, except that some pieces changed; a changed piece follows one that ends
// with an attribute name and "=", before or after the change (a value written into the
// page may itself end with such a name and hand the walk the piece after it), or follows
// other changed pieces back to such a one.
void CheckValuesOnlyChanged(const std::string& before, const std::string& after,
                            const std::vector<std::string>& names) {
  const std::vector<std::string> a = SplitQuotes(before);
  const std::vector<std::string> b = SplitQuotes(after);
  FUZZ_CHECK(a.size() == b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;
    FUZZ_CHECK(i > 0);
    bool named = false;
    for (size_t k = i; k-- > 0 && !named;) {
      for (const std::string& name : names)
        named = named || a[k].ends_with(name + "=") || b[k].ends_with(name + "=");
      if (a[k] == b[k]) break;
    }
    FUZZ_CHECK(named);
  }
}

// A depth fix only puts dots and slashes in front of a relative address that began with
// "./" or "../", so that it begins with "../" afterwards.
void CheckDepthFix(const std::string& before, const std::string& after, const std::string& attr) {
  CheckValuesOnlyChanged(before, after, {attr});
  const std::vector<std::string> a = SplitQuotes(before);
  const std::vector<std::string> b = SplitQuotes(after);
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;
    FUZZ_CHECK(a[i].starts_with("./") || a[i].starts_with("../"));
    FUZZ_CHECK(b[i].starts_with("../") && b[i].ends_with(a[i]));
    FUZZ_CHECK(b[i].substr(0, b[i].size() - a[i].size()).find_first_not_of("./") ==
               std::string::npos);
  }
}

// What SaveToFile must write: the page's bytes with every line ended by CR LF.
void CheckSaved(const std::string& text, const std::string& saved) {
  std::string expected;
  size_t i = 0;
  while (i < text.size()) {
    const size_t end = text.find_first_of("\r\n", i);
    if (end == std::string::npos) {
      expected += text.substr(i) + "\r\n";
      break;
    }
    expected += text.substr(i, end - i) + "\r\n";
    i = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  if (saved != expected) {
    const auto diff = std::mismatch(saved.begin(), saved.end(), expected.begin(), expected.end());
    std::fprintf(stderr, "saved %zu bytes, expected %zu, first difference at %zu\n", saved.size(),
                 expected.size(), static_cast<size_t>(diff.first - saved.begin()));
  }
  FUZZ_CHECK(saved == expected);
}

// The parts of a job on a window with no screen, in a scratch log folder.
struct TParts {
  fuzz::TNullWindow Window;
  TNVKIniFile Settings{fuzz::ScratchFolder() + "naveko.ini"};
  TNVKHTTP HTTP;
  TDownloadJob Job{Window, Settings, HTTP};
};

TDownloadJob& Job() {
  static TParts* parts = [] {
    auto* p = new TParts;
    p->Settings.SetLogPath(fuzz::ScratchFolder() + "log/");
    return p;
  }();
  return parts->Job;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string page = fuzz::AsText(data, size);
  std::istringstream control(fuzz::CutLine(page));
  const std::string serverURL = fuzz::CutLine(page);
  // The control line: how many tasks the plan moves on, then the last day and page.
  int counters[3] = {0, 0, 0};
  for (int& c : counters)
    if (!(control >> c)) break;

  TDownloadJob& job = Job();
  TJobPlan& plan = job.Plan();
  TKVRServer server;
  server.ID = kServerID;
  server.URL = serverURL;
  plan.StartDownload(server, 120);
  plan.SetLastTurn(counters[1] % 8);
  plan.SetLastPage(counters[2] % 8);
  for (int step = 0; step < counters[0] % 64 && plan.NextTask(); ++step) {
  }
  const std::string folder = job.ServerFolder();
  FUZZ_CHECK(folder == job.Settings().LogPath() + kServerID + "/");

  const std::string path = job.GetVLogLocalPath();
  // A "#" in the server's path can leave the naming URL without a file name; the path is
  // then the server's folder itself, which the save refuses with an error below.
  FUZZ_CHECK(fuzz::InsideFolder(path, folder));

  THTMLVLog vlog(page);
  (void)vlog.IsEnded();
  const std::vector<TQueueEntry> assets =
      vlog.GetAssetList(plan.BaseURL(), [&](const std::string& asset) {
        const TLocalPath local = job.LocalAssetPath(asset);
        FUZZ_CHECK(fuzz::InsideFolder(local.Path, folder));
        return local.Inside && FileExists(local.Path);
      });
  FUZZ_CHECK(vlog.Text() == page);
  for (const TQueueEntry& entry : assets) {
    FUZZ_CHECK(entry.Kind == TQueueKind::Image || entry.Kind == TQueueKind::CSS ||
               entry.Kind == TQueueKind::JS);
    FUZZ_CHECK(fuzz::InsideFolder(job.LocalAssetPath(entry.URL).Path, folder));
  }

  (void)vlog.Title();
  try {
    FUZZ_CHECK(vlog.FindLastTurn() >= -2);
    const int lastPage = vlog.FindLastPage();
    FUZZ_CHECK(lastPage == 0 || lastPage > 1);
  } catch (const EConvertError&) {
    // A day or page number that is not an integer stops the page before its save.
  }

  const std::string links = RewriteVLogLinks(page);
  CheckValuesOnlyChanged(page, links, {"href"});
  // Addresses that lead off the village are kept, and no rewritten value leads off it.
  {
    const std::vector<std::string> a = SplitQuotes(page);
    const std::vector<std::string> b = SplitQuotes(links);
    for (size_t i = 0; i < a.size(); ++i) {
      if (a[i] == b[i]) continue;
      FUZZ_CHECK(a[i].find("://") == std::string::npos && b[i].find("://") == std::string::npos);
    }
  }
  const std::string images = FixAssetPathDepth("img", links, "src", "");
  CheckDepthFix(links, images, "src");
  const std::string sheets = FixAssetPathDepth("link", images, "href", "rel=\"stylesheet\"");
  CheckDepthFix(images, sheets, "href");
  const std::string scripts = FixAssetPathDepth("script", sheets, "src", "");
  CheckDepthFix(sheets, scripts, "src");
  // The page's own rewriting does the same four changes in this order.
  vlog.RewriteLinks();
  FUZZ_CHECK(vlog.Text() == scripts);

  try {
    ForceDirectories(path.substr(0, path.rfind('/')));
    if (!DirectoryExists(path)) {
      vlog.SaveToFile(path);
      const std::optional<std::string> saved = ReadFileBytes(path);
      FUZZ_CHECK(saved.has_value());
      CheckSaved(scripts, *saved);
    }
  } catch (const Exception&) {
    // A name the file system refuses (too long, say) fails the save with a message.
  }
  // Nothing is left under a temporary name, saved or not.
  std::error_code error;
  for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error))
    FUZZ_CHECK(it->path().string().find(AtomicTempSuffix) == std::string::npos);
  std::filesystem::remove_all(folder, error);
  return 0;
}
