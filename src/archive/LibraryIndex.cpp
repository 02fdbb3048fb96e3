/*
 * Renders the library as one HTML page and puts it in place of the index file. LibraryIndexHTML
 * goes over the villages twice, first to count and then to write, and starts a new section
 * wherever the server ID changes, so it needs them grouped by server. Village texts pass through
 * Escape and link addresses through Href before they enter the markup. WriteLibraryIndex reads,
 * renders and replaces under a single lock.
 */
#include "archive/LibraryIndex.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "archive/VillageManifest.h"
#include "config/NVKResourceString.h"
#include "config/NVKSingleInstance.h"
#include "config/NVKSysUtils.h"
#include "config/NVKTextCodec.h"
#include "web/HTMLText.h"

namespace {

const char* const PageHead = R"(<!DOCTYPE html>
<html lang="ja">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>保存した村の一覧</title>
<style>
body { font-family: sans-serif; margin: 1em; color: #222; background: #fbfbf8; }
h1 { font-size: 1.4em; margin: 0 0 .4em; }
h2 { font-size: 1.15em; margin: 1.6em 0 .4em; padding-bottom: .2em; border-bottom: 2px solid #5a7fa8; }
h2 small { color: #666; font-weight: normal; }
p.summary { color: #555; margin: 0; }
div.scroll { overflow-x: auto; }
table { border-collapse: collapse; width: 100%; }
th, td { padding: .35em .6em; border-bottom: 1px solid #ddd; text-align: left; white-space: nowrap; }
th { background: #eef2f6; font-weight: normal; color: #444; }
td.title { white-space: normal; min-width: 10em; }
td.number, th.number { text-align: right; font-variant-numeric: tabular-nums; }
tr.incomplete td { color: #888; background: #f6f0f0; }
span.state { font-size: .85em; padding: .1em .5em; border-radius: .8em; background: #dcefdc; color: #264d26; }
tr.incomplete span.state { background: #f2d9d9; color: #7a2a2a; }
a { color: #1f5fa0; }
</style>
</head>
<body>
<h1>保存した村の一覧</h1>
)";

// The character references are put in while the text is still CP932; the conversion comes last
// because the page is UTF-8.
std::string Escape(const std::string& cp932) {
  return CP932ToUTF8(EncodeCharacterReferences(cp932));
}

// A relative address of a path on disk: every byte but the unreserved ones and "/" escaped.
std::string Href(const std::string& cp932Path) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  // The bytes must be unsigned: a negative char would be out of range for isalnum and would index
  // before the start of digits. The UTF-8 form is escaped byte by byte, so a space (0x20) becomes
  // "%20" and a character of three bytes becomes three such groups.
  for (unsigned char c : CP932ToUTF8(cp932Path)) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += digits[c >> 4];
      out += digits[c & 15];
    }
  }
  return out;
}

// The content goes in as it is, so callers escape it first; that also lets Row pass in links and
// spans.
std::string Cell(const std::string& utf8, const char* cls = nullptr) {
  return std::string(cls ? "<td class=\"" + std::string(cls) + "\">" : "<td>") + utf8 + "</td>";
}

std::string Row(const TLibraryVillage& v) {
  const std::string title = v.Title.empty() ? "(無題)" : Escape(v.Title);
  std::string row = v.Complete ? "<tr>" : "<tr class=\"incomplete\">";
  row += Cell(std::to_string(v.Vid), "number");
  // v.Folder is relative to the log folder, where the index page lies too, so the address works
  // wherever the whole folder is moved.
  row += Cell("<a href=\"" + Href(v.Folder + VillageEndPageName) + "\">" + title + "</a>", "title");
  row += Cell(v.Days > 0 ? std::to_string(v.Days) : "", "number");
  row += Cell(std::to_string(v.Pages), "number");
  // FromFolder does not count assets, so the cell of an incomplete village is left blank instead
  // of claiming 0.
  row += Cell(v.Complete ? std::to_string(v.Assets) : "", "number");
  row += Cell(ReadableSize(v.Bytes), "number");
  row += Cell(ReadableTime(v.SavedAt));
  row += Cell("<span class=\"state\">" +
              Escape(v.Complete ? SVillageComplete : SVillageIncomplete) + "</span>");
  return row + "</tr>\n";
}

}  // namespace

std::string ReadableSize(long long bytes) {
  if (bytes < 1000) return std::to_string(bytes) + " B";
  const char* units[] = {"kB", "MB", "GB", "TB", "PB", "EB"};
  // The first division already makes kB, which is why the units start there and unit at 0. For 1
  // 234 567 the value is 1234.567, then 1.234567 after one turn of the loop, printed as "1.2 MB".
  double value = static_cast<double>(bytes) / 1000;
  size_t unit = 0;
  // The unit is chosen by the value as printed, so that 999 999 B reads "1.0 MB", not
  // "1000 kB", and 9 960 B "10 kB", not "10.0 kB".
  while (std::round(value) >= 1000 && unit + 1 < std::size(units)) {
    value /= 1000;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, std::round(value * 10) < 100 ? "%.1f %s" : "%.0f %s", value,
                units[unit]);
  return text;
}

std::string ReadableTime(std::time_t time) {
  if (time == 0) return "";
  std::tm local = {};
  // localtime_r fills the caller's struct, where localtime would share one static buffer between
  // threads.
  localtime_r(&time, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}

std::string LibraryIndexHTML(const std::vector<TLibraryVillage>& villages) {
  std::string page = PageHead;
  size_t servers = 0, incomplete = 0;
  for (size_t i = 0; i < villages.size(); ++i) {
    // The same test opens a section below, so the number in the summary agrees with the sections
    // written: IDs a, a, b make two.
    if (i == 0 || villages[i].ServerID != villages[i - 1].ServerID) ++servers;
    if (!villages[i].Complete) ++incomplete;
  }
  page += "<p class=\"summary\">" + std::to_string(villages.size()) + " 村、" +
          std::to_string(servers) + " サーバ" +
          (incomplete > 0 ? "（未完了 " + std::to_string(incomplete) + " 村）" : "") + "</p>\n";
  for (size_t i = 0; i < villages.size(); ++i) {
    const TLibraryVillage& v = villages[i];
    if (i == 0 || v.ServerID != villages[i - 1].ServerID) {
      // Closes the section of the server before. The last one has no successor to do this and is
      // closed after the loop; with no villages, neither happens and the page ends after its
      // summary.
      if (i > 0) page += "</tbody>\n</table>\n</div>\n</section>\n";
      page += "<section>\n<h2>" + Escape(v.ServerName) + " <small>(" + Escape(v.ServerID) +
              ")</small></h2>\n<div class=\"scroll\">\n<table>\n<thead><tr>"
              "<th class=\"number\">村</th><th>タイトル</th><th class=\"number\">日数</th>"
              "<th class=\"number\">ページ</th><th class=\"number\">素材</th>"
              "<th class=\"number\">サイズ</th><th>保存日時</th><th>状態</th></tr></thead>\n"
              "<tbody>\n";
    }
    page += Row(v);
  }
  if (!villages.empty()) page += "</tbody>\n</table>\n</div>\n</section>\n";
  return page + "</body>\n</html>\n";
}

void WriteLibraryIndex(const std::string& logPath,
                       const std::map<std::string, std::string>& serverNames) {
  // Cuts the trailing "/", so logPath must not be empty. The folder has to exist before the file
  // can be made in it.
  ForceDirectories(logPath.substr(0, logPath.size() - 1));
  // Taken before ReadLibrary runs, and declared before file so that it is destroyed after it: the
  // lock is still held while the file object cleans up, even when an exception leaves this
  // function.
  TNVKWriterLock lock(LibraryIndexLockName);
  TAtomicFile file(logPath + LibraryIndexName);
  file.Write(LibraryIndexHTML(ReadLibrary(logPath, serverNames)));
  file.Commit();
}
