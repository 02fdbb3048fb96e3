// The demo game server as a process: the village it serves must be one that the download
// engine can archive whole, and every address in its pages must be served.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <queue>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include "ChildProcess.h"

namespace {

const std::string kEndMark = "\x8f\x49\x97\xb9";  // 終了 in CP932

// The values of the href and src attributes of a page, in document order.
std::vector<std::string> Addresses(const std::string& page, const std::string& attr) {
  std::vector<std::string> values;
  // Group 1 is the text between the double quotes; an empty value matches too and is returned as
  // an empty string.
  const std::regex pattern(attr + "=\"([^\"]*)\"");
  for (std::sregex_iterator it(page.begin(), page.end(), pattern), end; it != end; ++it)
    values.push_back((*it)[1]);
  return values;
}

// The query parameters of a link as the engine reads them: split at "&amp;".
std::map<std::string, std::string> LinkParams(const std::string& href) {
  std::map<std::string, std::string> params;
  auto q = href.find('?');
  if (q == std::string::npos) return params;
  // For "?vid=1#a", q is 0 and '#' is at 6, so five characters remain: "vid=1". Without a '#',
  // npos makes the count larger than the string and substr stops at its end.
  std::string query = href.substr(q + 1, href.find('#') - q - 1);
  size_t from = 0;
  // The comparison includes the size itself: after a trailing separator, from equals the size, and
  // the last piece is empty and dropped for want of a '='.
  while (from <= query.size()) {
    size_t to = query.find("&amp;", from);
    std::string piece = query.substr(from, to - from);
    auto eq = piece.find('=');
    // emplace keeps the first value when a name comes twice.
    if (eq != std::string::npos) params.emplace(piece.substr(0, eq), piece.substr(eq + 1));
    if (to == std::string::npos) break;
    from = to + 5;
  }
  return params;
}

// One server process serves the whole suite, and its log gathers the requests of all tests that
// use it. Tests that need other options start a process of their own.
class DemoServer : public ::testing::Test {
 protected:
  // The process ID in the log's name keeps test runs that overlap from sharing a file.
  static void SetUpTestSuite() {
    LogFile = (std::filesystem::temp_directory_path() /
               ("naveko-demo-server-" + std::to_string(getpid()) + ".log"))
                  .string();
    Server = new TDemoServerProcess("", LogFile);
    Port = Server->Port();
  }

  static void TearDownTestSuite() {
    // The server is stopped before its log is removed, and a clean exit is itself part of the
    // test.
    EXPECT_EQ(Server->Stop(), 0);
    delete Server;
    std::filesystem::remove(LogFile);
  }

  static httplib::Result Get(const std::string& target) {
    httplib::Client client("127.0.0.1", Port);
    return client.Get(target.c_str(), {{"Cookie", "layoutfilter=0; fixedfilter=0"}});
  }

  static std::string Page(const std::string& target) {
    auto res = Get(target);
    EXPECT_TRUE(res && res->status == 200) << target;
    // A request without an answer has already failed the expectation above; the empty page lets
    // the caller go on without reading a null result.
    return res ? res->body : std::string();
  }

  static inline TDemoServerProcess* Server = nullptr;
  static inline std::string LogFile;
  static inline int Port = 0;
};

// Walks village 1 as the download job plans it with the default query formats.
TEST_F(DemoServer, FinishedVillageIsServedDayByDayAsTheEnginePlansIt) {
  const std::string end = Page("/kvr/?vid=1");
  // Equal positions mean that the first title begins with the end mark.
  EXPECT_EQ(end.find("<title>" + kEndMark), end.find("<title>"));
  EXPECT_NE(end.find("<h2>"), std::string::npos);
  // The end page links one turn past the last day, so a largest turn of 4 gives day 3. With no
  // turn links at all, -1 leads to -2 and the assertion fails.
  int maxTurn = -1;
  for (const auto& href : Addresses(end, "href"))
    if (auto p = LinkParams(href); p.count("turn"))
      maxTurn = std::max(maxTurn, std::stoi(p["turn"]));
  ASSERT_EQ(maxTurn - 1, 3) << "the epilogue is day 3";

  Page("/kvr/?vid=1&cmd=vinfo");
  std::vector<int> pagesOfDay;
  for (int turn = 0; turn <= maxTurn - 1; ++turn) {
    const std::string day = "/kvr/?vid=1&turn=" + std::to_string(turn);
    // Stays 0 when the day's first page links to no later one. Day 2 links to page 2, which is
    // then fetched and counted as 2; the other days are counted as 1 by the max below.
    int lastPage = 0;
    for (const auto& href : Addresses(Page(day + "&move=page&pageno=1&row=200"), "href"))
      if (auto p = LinkParams(href); p.count("pageno") && std::stoi(p["pageno"]) > 1)
        lastPage = std::stoi(p["pageno"]);
    for (int page = 2; page <= lastPage; ++page)
      Page(day + "&move=page&pageno=" + std::to_string(page) + "&row=200");
    Page(day + "&row=200&cmd=memo");
    Page(day + "&row=200&cmd=hist");
    pagesOfDay.push_back(std::max(lastPage, 1));
  }
  EXPECT_EQ(pagesOfDay, (std::vector<int>{1, 1, 2, 1}));

  const std::string running = Page("/kvr/?vid=2");
  EXPECT_NE(running.find("<title>"), std::string::npos);
  EXPECT_NE(running.find("<title>" + kEndMark), running.find("<title>"));
  EXPECT_NE(running.find(kEndMark), std::string::npos) << "the word elsewhere must not count";
}

// From the village list, every link, image, style sheet and script of every page is
// served, and none of them is one that robots.txt forbids.
TEST_F(DemoServer, EveryAddressInThePagesIsServedAndAllowed) {
  std::vector<std::string> forbidden;
  std::istringstream robots(Page("/robots.txt"));
  for (std::string line; std::getline(robots, line);)
    if (line.rfind("Disallow: ", 0) == 0) forbidden.push_back(line.substr(10));
  // An empty list would let the check on forbidden addresses pass without testing anything.
  ASSERT_FALSE(forbidden.empty());

  // An address enters seen when it is found, not when it is fetched, so pages that link to each
  // other are queued once and the walk ends.
  std::set<std::string> seen{"/kvr/"};
  std::queue<std::string> pages;
  pages.push("/kvr/");
  while (!pages.empty()) {
    const std::string target = pages.front();
    pages.pop();
    auto res = Get(target);
    ASSERT_TRUE(res && res->status == 200) << target;
    // The forbidden text may not occur anywhere in the target, which is stricter than matching it
    // as a prefix.
    for (const auto& f : forbidden) EXPECT_EQ(target.find(f), std::string::npos) << target;
    // Images, style sheets and scripts must be served, but are not searched for further addresses.
    if (res->get_header_value("Content-Type").rfind("text/html", 0) != 0) continue;
    for (const char* attr : {"href", "src"}) {
      for (std::string address : Addresses(res->body, attr)) {
        address = address.substr(0, address.find('#'));
        // The server expects plain separators: "?vid=1&amp;turn=0" is requested as
        // "?vid=1&turn=0".
        for (size_t at; (at = address.find("&amp;")) != std::string::npos;)
          address.replace(at, 5, "&");
        // Addresses are resolved as seen from /kvr/: "../common/kvr.js" gives "/common/kvr.js",
        // "./kvr.css" gives "/kvr/kvr.css" and "?vid=1" gives "/kvr/?vid=1". One that was only a
        // fragment is empty by now and counts as unexpected.
        if (address.rfind("../", 0) == 0)
          address = "/" + address.substr(3);
        else if (address.rfind("./", 0) == 0)
          address = "/kvr/" + address.substr(2);
        else if (address.rfind("?", 0) == 0)
          address = "/kvr/" + address;
        else
          ADD_FAILURE() << "unexpected address " << address << " in " << target;
        if (seen.insert(address).second) pages.push(address);
      }
    }
  }
  // The list of finished villages, both of its pages.
  EXPECT_TRUE(seen.count("/kvr/?cmd=oldlog&pageno=2"));
  // Assets addressed with "./" and with "../".
  for (const char* asset :
       {"/kvr/kvr.css", "/kvr/img/kvr-title.png", "/common/kvr.js", "/common/img/lamp.png"})
    EXPECT_TRUE(seen.count(asset)) << asset;
}

TEST_F(DemoServer, AnswersWhatNamesNoPageWith404) {
  // Covers unknown villages, days and pages out of range on both sides, values that are not
  // numbers, parameters that do not go together, a bare folder, and encoded ".." steps that would
  // lead out of the served folders.
  for (const char* target :
       {"/kvr/?vid=9", "/kvr/?vid=1&turn=5&row=200", "/kvr/?vid=1&turn=2&pageno=3",
        "/kvr/?vid=1&turn=2&pageno=0", "/kvr/?vid=1&cmd=rss", "/kvr/?vid=1&turn=x", "/kvr/?vid=-1",
        "/kvr/?turn=1", "/kvr/?cmd=oldlog&pageno=3", "/kvr/?cmd=oldlog&pageno=0",
        "/kvr/?cmd=oldlog&turn=1", "/kvr/img/", "/kvr/img/none.png",
        "/common/%2E%2E/%2E%2E/villages/1/index.html", "/kvr/?vid=..%2F1"}) {
    auto res = Get(target);
    // Tells a request that got no answer apart from one with the wrong status.
    ASSERT_TRUE(res) << target;
    EXPECT_EQ(res->status, 404) << target;
  }
}

TEST_F(DemoServer, LogsEveryRequestWithItsCookie) {
  // A client of its own, since Get sends a fixed cookie. The values of 1 here, and no cookie on
  // the second request, set both lines apart from those that other tests leave in the shared log.
  httplib::Client client("127.0.0.1", Port);
  ASSERT_TRUE(client.Get("/kvr/?vid=1&turn=0&row=200&cmd=memo",
                         {{"Cookie", "layoutfilter=1; fixedfilter=1"}}));
  ASSERT_TRUE(client.Get("/kvr/img/none.png"));
  const std::string cookieLine =
      "GET\t/kvr/?vid=1&turn=0&row=200&cmd=memo\t200\t"
      "layoutfilter=1; fixedfilter=1";
  // Without a cookie the last field is empty, but its tab is still written.
  const std::string plainLine = "GET\t/kvr/img/none.png\t404\t";
  std::set<std::string> lines;
  // The server writes a line once the answer is sent, so it may come a moment later.
  for (int i = 0; i < 100 && !(lines.count(cookieLine) && lines.count(plainLine)); ++i) {
    // Waits at most 100 times 20 ms, about two seconds, and stops as soon as both lines are there.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The log is read from its start each time. The set absorbs repeated lines, and one caught
    // half written is only an extra entry.
    std::ifstream log(LogFile);
    for (std::string line; std::getline(log, line);) lines.insert(line);
  }
  EXPECT_TRUE(lines.count(cookieLine));
  EXPECT_TRUE(lines.count(plainLine));
}

// With a clock file, a driven client's time ends each line, as the file held it then.
TEST_F(DemoServer, EndsEachLogLineWithTheClockFileText) {
  // The clock file does not exist yet at the first request, so that line is expected to end in an
  // empty field.
  const std::string log = LogFile + ".clocked", clock = LogFile + ".clock";
  TDemoServerProcess server("", log, clock);
  httplib::Client client("127.0.0.1", server.Port());
  ASSERT_TRUE(client.Get("/robots.txt"));
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // next request is sent.
  std::ofstream(clock) << "12500";
  ASSERT_TRUE(client.Get("/kvr/img/none.png"));
  // The process has ended before the log is read, as the comparison below needs both lines
  // complete.
  EXPECT_EQ(server.Stop(), 0);
  std::ifstream in(log);
  std::stringstream lines;
  lines << in.rdbuf();
  EXPECT_EQ(lines.str(), "GET\t/robots.txt\t200\t\t\nGET\t/kvr/img/none.png\t404\t\t12500\n");
  std::filesystem::remove(log);
  std::filesystem::remove(clock);
}

TEST_F(DemoServer, RefusesBadOptionsAndABusyPort) {
  // Status 2 stands for a command line that cannot be understood, 1 for a valid one whose start
  // fails. 65536 is one past the largest port, and the last case asks for the port that the
  // suite's server holds.
  const std::vector<std::pair<std::vector<std::string>, int>> cases = {
      {{"--port", "x"}, 2},
      {{"--port", "65536"}, 2},
      {{"--port"}, 2},
      {{"--verbose", "1"}, 2},
      {{"--data", "/nonexistent"}, 1},
      {{"--log", "/nonexistent/demo.log", "--port", "0"}, 1},
      {{"--port", std::to_string(Port)}, 1},
  };
  for (const auto& [args, expected] : cases) {
    std::vector<std::string> argv = {NAVEKO_DEMO_SERVER};
    argv.insert(argv.end(), args.begin(), args.end());
    TChildProcess process(argv);
    EXPECT_EQ(process.Wait(), expected) << args[0] << " " << args.back();
  }
}

}  // namespace
