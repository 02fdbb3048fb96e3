// The pages and files of the demo game server, and how a request finds them.
//
// The data folder holds the game CGI's views under villages/ and every other file under
// files/, by its URL path (robots.txt, style sheets, scripts, images):
//
//   villages/index.html                the village list: /kvr/ without vid
//   villages/oldlog-<pageno>.html      a page of the list of finished villages: cmd=oldlog
//   villages/<vid>/index.html          the village's own view: vid alone
//   villages/<vid>/vinfo.html          its information: cmd=vinfo
//   villages/<vid>/<turn>-<pageno>.html   a page of a day, cut at 200 rows
//   villages/<vid>/<turn>-memo.html    the day's memo: cmd=memo
//   villages/<vid>/<turn>-hist.html    the day's memo history: cmd=hist
//
// The pages are CP932 bytes and are served as they are.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <httplib.h>

namespace demo {

// The path below villages/ of the view that a query to the game CGI asks for, or nothing
// when the query names none. Numbers are decimal; turn without vid, an unknown cmd and a
// page number 0 name nothing. row is not looked at: the pages hold 200 rows.
std::optional<std::string> VillagePageFile(const httplib::Params& params);

// The path below files/ for a URL path, or nothing for a folder or a path with an empty,
// "." or ".." segment.
std::optional<std::string> StaticFile(const std::string& urlPath);

// The Content-Type of a file by its extension; pages are Shift_JIS.
std::string ContentType(const std::string& file);

// Installs the handlers: the game CGI at /kvr/ and the files everywhere else. A request
// that finds no file gets 404.
void ServeDemo(httplib::Server& server, const std::filesystem::path& dataDir);

}  // namespace demo
