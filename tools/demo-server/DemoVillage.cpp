/*
 * Answers GET requests from files on disk in two steps. VillagePageFile and StaticFile turn a
 * request into a relative path by string work alone, and Send then looks on the disk and fills the
 * response. A request that names nothing and a path with no file behind it both end in the same
 * 404. The handlers share no changing state.
 */
#include "DemoVillage.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <sstream>

namespace demo {
namespace {

// The first value of a query parameter; absent and empty are the same.
std::string Param(const httplib::Params& params, const std::string& name) {
  auto it = params.find(name);
  return it == params.end() ? std::string() : it->second;
}

// A decimal number, rewritten without leading zeros; nothing for any other text.
std::optional<std::string> Decimal(const std::string& text) {
  unsigned value = 0;
  // Unsigned parsing takes no sign or space, an overflow sets ec, and "12a" stops before the end,
  // so all of these give nothing. "007" becomes "7", the form used in file names.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return std::to_string(value);
}

// A page number from 1, the first page when none is given.
std::optional<std::string> PageNumber(const std::string& text) {
  auto page = text.empty() ? std::optional<std::string>("1") : Decimal(text);
  // Decimal has already turned "00" into "0", so one comparison covers every zero. An empty
  // optional is not equal to "0" and is returned below.
  if (page == "0") return std::nullopt;
  return page;
}

const char* const kNotFound =
    "<html><head><title>404 Not Found</title></head>"
    "<body><h2>404 Not Found</h2></body></html>\n";

void Send(httplib::Response& res, const std::filesystem::path& folder,
          const std::optional<std::string>& file) {
  std::error_code ec;
  // The error_code overload reports a failed lookup as false instead of throwing; a folder is not
  // a regular file and gets 404 too.
  if (file && std::filesystem::is_regular_file(folder / *file, ec)) {
    std::ifstream in(folder / *file, std::ios::binary);
    if (in) {
      res.set_content(std::string(std::istreambuf_iterator<char>(in), {}),
                      ContentType(*file).c_str());
      return;
    }
  }
  res.status = 404;
  res.set_content(kNotFound, "text/html");
}

}  // namespace

std::optional<std::string> VillagePageFile(const httplib::Params& params) {
  const std::string vidText = Param(params, "vid");
  const std::string turnText = Param(params, "turn");
  const std::string cmd = Param(params, "cmd");
  const std::string pageText = Param(params, "pageno");
  if (vidText.empty()) {
    if (!turnText.empty()) return std::nullopt;
    if (cmd.empty()) return "index.html";
    if (cmd != "oldlog") return std::nullopt;
    auto page = PageNumber(pageText);
    if (!page) return std::nullopt;
    return "oldlog-" + *page + ".html";
  }
  auto vid = Decimal(vidText);
  if (!vid) return std::nullopt;
  const std::string folder = *vid + "/";
  // Tested before turn is read, so vinfo ignores turn, even one that is not a number.
  if (cmd == "vinfo") return folder + "vinfo.html";
  if (turnText.empty()) {
    if (cmd.empty()) return folder + "index.html";
    return std::nullopt;
  }
  auto turn = Decimal(turnText);
  if (!turn) return std::nullopt;
  // memo and hist return before pageno is parsed, so a bad page number does not matter to them.
  if (cmd == "memo") return folder + *turn + "-memo.html";
  if (cmd == "hist") return folder + *turn + "-hist.html";
  if (!cmd.empty()) return std::nullopt;
  auto page = PageNumber(pageText);
  if (!page) return std::nullopt;
  // For example, vid=07&turn=2 without pageno gives "7/2-1.html".
  return folder + *turn + "-" + *page + ".html";
}

std::optional<std::string> StaticFile(const std::string& urlPath) {
  if (urlPath.size() < 2 || urlPath.front() != '/') return std::nullopt;
  // The added slash makes a trailing one visible: "/doc/" is read as "doc" and an empty segment,
  // and is refused.
  std::istringstream segments(urlPath.substr(1) + "/");
  std::string segment;
  while (std::getline(segments, segment, '/')) {
    // The length 2 keeps the NUL in the search set; a plain C string would end before it.
    if (segment.empty() || segment == "." || segment == ".." ||
        segment.find_first_of(std::string("\\\0", 2)) != std::string::npos)
      return std::nullopt;
  }
  return urlPath.substr(1);
}

std::string ContentType(const std::string& file) {
  // The comparison is case-sensitive, so ".PNG" falls through to the last line.
  const std::string ext = std::filesystem::path(file).extension().string();
  if (ext == ".html") return "text/html; charset=Shift_JIS";
  if (ext == ".css") return "text/css";
  if (ext == ".js") return "text/javascript";
  if (ext == ".png") return "image/png";
  if (ext == ".txt") return "text/plain";
  return "application/octet-stream";
}

void ServeDemo(httplib::Server& server, const std::filesystem::path& dataDir) {
  // Must be installed before the catch-all, since the first matching pattern takes the request.
  // Each handler holds its own copy of dataDir, as it runs after this function has returned.
  server.Get("/kvr/", [dataDir](const httplib::Request& req, httplib::Response& res) {
    Send(res, dataDir / "villages", VillagePageFile(req.params));
  });
  server.Get(".*", [dataDir](const httplib::Request& req, httplib::Response& res) {
    Send(res, dataDir / "files", StaticFile(req.path));
  });
}

}  // namespace demo
