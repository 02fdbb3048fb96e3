#include "net/NVKHTTP.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <map>

#include "HttpServer.h"
#include "RawServer.h"
#include "TestFiles.h"
#include "config/NVKConst.h"
#include "config/NVKResourceString.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Changes the client's settings as change says.
template <class TChange>
void Change(TNVKHTTP& http, TChange change) {
  TNVKHTTPOptions options = http.Options();
  change(options);
  http.SetOptions(options);
}

// Bytes of CP932 text, bare LF line ends and NUL bytes.
const std::string RawBody = std::string("\x91\xba\x83\x8d\x83\x4f\n\x81\x40line\n", 13) +
                            std::string("\0\0nul\0", 6) + "\x5c\x81\x5c end";

// A temporary file that already holds some bytes, as a caller's stream may.
class TTempFile {
 public:
  TTempFile() : FStream(std::tmpfile()) { std::fputs("prefix|", FStream); }
  ~TTempFile() { std::fclose(FStream); }
  FILE* Stream() const { return FStream; }
  std::string Contents() const {
    std::fflush(FStream);
    std::string text;
    std::rewind(FStream);
    for (int c; (c = std::fgetc(FStream)) != EOF;) text += static_cast<char>(c);
    return text;
  }

 private:
  FILE* FStream;
};

std::vector<std::string> HeadLines(const std::string& head) {
  std::vector<std::string> lines;
  for (size_t start = 0, end; (end = head.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    if (end > start) lines.push_back(head.substr(start, end - start));
  }
  return lines;
}

std::string Ok(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

class NVKHTTP : public ::testing::Test {
 protected:
  NVKHTTP() {
    HTTP.SetOnStatus([this](const std::string& text) { Statuses.push_back(text); });
  }

  TNVKHTTP HTTP;
  std::vector<std::string> Statuses;
};

// The failures that must reach the caller with the system's connection message.
void ExpectConnectionFailure(TNVKHTTP& http, const std::string& url) {
  try {
    http.GetText(url);
    ADD_FAILURE() << "no exception for " << url;
  } catch (const EIdSocketError& e) {
    EXPECT_EQ(e.Message, SConnectionFailed);
  }
}

TEST_F(NVKHTTP, BodyArrivesByteForByteInTextAndFile) {
  THttpServer server;
  server.Server().Get("/fixed", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(RawBody, "text/html");
  });
  server.Server().Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("text/html", [](size_t, httplib::DataSink& sink) {
      sink.write(RawBody.data(), 5);
      sink.write(RawBody.data() + 5, RawBody.size() - 5);
      sink.done();
      return true;
    });
  });
  server.Start();
  for (const char* path : {"/fixed", "/chunked"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(HTTP.GetText(server.URL(path)), RawBody);
    HTTP.Disconnect();
    TTempFile file;
    HTTP.GetFile(server.URL(path), file.Stream());
    HTTP.Disconnect();
    EXPECT_EQ(file.Contents(), "prefix|" + RawBody);
  }
}

TEST_F(NVKHTTP, RequestLineAndHeadersAsTheServerReceivesThem) {
  TRawServer server([](const std::string&) { return Ok("ok"); });
  EXPECT_EQ(HTTP.GetText(server.URL("/a/./b.cgi?vid=1&n=\x83\x65%7E#top")), "ok");
  const std::vector<std::string> lines = HeadLines(server.Heads().at(0));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "GET /a/./b.cgi?vid=1&n=\x83\x65%7E HTTP/1.1");
  EXPECT_THAT(lines, testing::IsSupersetOf({"Host: 127.0.0.1:" + std::to_string(server.Port()),
                                            std::string("Accept: text/html, */*"),
                                            std::string("Accept-Encoding: identity"),
                                            "User-Agent: " + AppUserAgent}));
  EXPECT_THAT(server.Heads().at(0), Not(HasSubstr("Cookie")));
}

// A byte that cannot stand in a request target goes percent-encoded, as a browser sends it;
// every other byte, CP932 and "%" included, goes as it is.
TEST_F(NVKHTTP, BytesThatCannotStandInARequestTargetArePercentEncoded) {
  TRawServer server([](const std::string&) { return Ok("ok"); });
  EXPECT_EQ(HTTP.GetText(
                server.URL(std::string("/img/a b\t\x01\x1f\x7f\r\n\0\x83\x5c%20~.png?q=x y", 31))),
            "ok");
  EXPECT_EQ(HeadLines(server.Heads().at(0)).at(0),
            "GET /img/a%20b%09%01%1F%7F%0D%0A%00\x83\x5c%20~.png?q=x%20y HTTP/1.1");
}

TEST_F(NVKHTTP, ProxyReceivesTheAbsoluteURLAndTheOriginsHost) {
  struct Case {
    std::string url, requestLine, host;
  } cases[] = {
      {"http://kvr.invalid/a/b.cgi?vid=1&n=\x83\x65",
       "GET http://kvr.invalid/a/b.cgi?vid=1&n=\x83\x65 HTTP/1.1", "Host: kvr.invalid"},
      {"http://kvr.invalid:80/x", "GET http://kvr.invalid:80/x HTTP/1.1", "Host: kvr.invalid"},
      {"http://kvr.invalid:8080/x#f", "GET http://kvr.invalid:8080/x HTTP/1.1",
       "Host: kvr.invalid:8080"},
  };
  TRawServer proxy([](const std::string&) { return Ok("via proxy"); });
  Change(HTTP, [&](TNVKHTTPOptions& o) { o.ProxyParams.ProxyServer = "127.0.0.1"; });
  Change(HTTP, [&](TNVKHTTPOptions& o) { o.ProxyParams.ProxyPort = proxy.Port(); });
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].url);
    EXPECT_EQ(HTTP.GetText(cases[i].url), "via proxy");
    const std::vector<std::string> lines = HeadLines(proxy.Heads().at(i));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], cases[i].requestLine);
    EXPECT_THAT(lines, testing::Contains(cases[i].host));
  }
}

// A proxy port that no connection can use fails at once, and nothing is contacted.
TEST_F(NVKHTTP, AProxyPortNoConnectionCanUseIsAConnectionFailure) {
  TRawServer proxy([](const std::string&) { return Ok("via proxy"); });
  Change(HTTP, [&](TNVKHTTPOptions& o) { o.ProxyParams.ProxyServer = "127.0.0.1"; });
  for (const int port : {0, -1, 65536, 65536 + proxy.Port()}) {
    SCOPED_TRACE(port);
    Change(HTTP, [&](TNVKHTTPOptions& o) { o.ProxyParams.ProxyPort = port; });
    ExpectConnectionFailure(HTTP, "http://kvr.invalid/x");
  }
  EXPECT_THAT(Statuses, ElementsAre());
  EXPECT_THAT(proxy.Heads(), ElementsAre());
}

// The proxy address is a host name or address and nothing else: a scheme, a port or user
// information written into it is not obeyed, the request fails and nothing is contacted.
// A host name is looked up, and the proxy is at ProxyPort.
TEST_F(NVKHTTP, AProxyAddressThatIsMoreThanAHostIsAConnectionFailure) {
  TRawServer proxy([](const std::string&) { return Ok("via proxy"); });
  TRawServer other([](const std::string&) { return Ok("via the port in the text"); });
  Change(HTTP, [&](TNVKHTTPOptions& o) { o.ProxyParams.ProxyPort = proxy.Port(); });
  const std::string port = std::to_string(other.Port());
  for (const std::string& address :
       std::vector<std::string>{"127.0.0.1:" + port, "http://127.0.0.1", "socks5h://127.0.0.1",
                                "http://127.0.0.1:" + port, "user:pw@127.0.0.1", "127.0.0.1/",
                                " 127.0.0.1", "[127.0.0.1]"}) {
    SCOPED_TRACE(address);
    Change(HTTP, [&](TNVKHTTPOptions& o) { o.ProxyParams.ProxyServer = address; });
    ExpectConnectionFailure(HTTP, "http://kvr.invalid/x");
  }
  EXPECT_THAT(Statuses, ElementsAre());
  EXPECT_THAT(proxy.Heads(), ElementsAre());
  EXPECT_THAT(other.Heads(), ElementsAre());

  Change(HTTP, [&](TNVKHTTPOptions& o) { o.ProxyParams.ProxyServer = "localhost"; });
  EXPECT_EQ(HTTP.GetText("http://kvr.invalid/x"), "via proxy");
  EXPECT_EQ(Statuses.at(0), "Resolving hostname localhost.");
  HTTP.Disconnect();
}

TEST_F(NVKHTTP, ProxyRefusingAnHTTPSTunnelIsAProtocolError) {
  TRawServer proxy([](const std::string&) {
    return "HTTP/1.1 407 Proxy Authentication Required\r\nContent-Length: 0\r\n\r\n";
  });
  Change(HTTP, [&](TNVKHTTPOptions& o) { o.ProxyParams.ProxyServer = "127.0.0.1"; });
  Change(HTTP, [&](TNVKHTTPOptions& o) { o.ProxyParams.ProxyPort = proxy.Port(); });
  try {
    HTTP.GetText("https://kvr.invalid/a/b.cgi");
    ADD_FAILURE() << "no exception";
  } catch (const EIdHTTPProtocolException& e) {
    EXPECT_EQ(e.ErrorCode, 407);
    EXPECT_EQ(e.Message, "HTTP/1.1 407 Proxy Authentication Required");
  }
  EXPECT_EQ(HeadLines(proxy.Heads().at(0)).at(0), "CONNECT kvr.invalid:443 HTTP/1.1");
}

TEST_F(NVKHTTP, FilterCookieTakesHostPortAndDirectoryOfTheURL) {
  struct Case {
    std::string url, domain, path;
  } cases[] = {
      {"http://h:8080/a/b.cgi?vid=1", "h:8080", "/a"},
      {"http://h/b.cgi", "h", "/"},
      {"http://h/a\\b\\c.cgi", "h", "/a/b"},
      {"http://h/a/b/", "h", "/a/b"},
      {"http://h/\x95\x5C/index.cgi", "h", "/\x95\x5C"},  // a folder 表, whose 0x5C is no "\\"
      {"http://h/a/\x83\x5C", "h", "/a"},  // a last piece ソ, whose 0x5C is no "\\" either
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    HTTP.ResetCookies();
    HTTP.AddFilterCookie("layoutfilter=1", c.url);
    HTTP.AddFilterCookie("layoutfilter=2", c.url);
    const std::vector<TNVKCookie>& cookies = HTTP.Cookies().Cookies();
    ASSERT_EQ(cookies.size(), 1u);
    EXPECT_EQ(cookies[0].Name, "layoutfilter");
    EXPECT_EQ(cookies[0].Value, "2");
    EXPECT_EQ(cookies[0].Domain, c.domain);
    EXPECT_EQ(cookies[0].Path, c.path);
    EXPECT_FALSE(cookies[0].Secure);
    EXPECT_FALSE(cookies[0].HasExpires);
  }
}

TEST_F(NVKHTTP, CookiesGoOnlyWhereTheSendingRuleLetsThem) {
  THttpServer server;
  std::vector<std::string> received;
  int imageHits = 0;
  server.Server().Get(".*", [&](const httplib::Request& req, httplib::Response& res) {
    received.push_back(req.path + " " + req.get_header_value("Cookie"));
    if (req.path == "/a/b.cgi") {
      res.set_header("Set-Cookie", "sid=s1");
      res.set_header("Set-Cookie2", "sec=1; Secure");
    }
    if (req.path == "/a/img/x.png" && imageHits++ == 0) {
      res.set_header("Set-Cookie", "sid=s1; Max-Age=0");
    }
    res.set_content("x", "text/plain");
  });
  server.Start();
  const std::string village = server.URL("/a/b.cgi?vid=1");
  HTTP.AddFilterCookie("layoutfilter=1", village);
  HTTP.AddFilterCookie("fixedfilter=0", village);
  HTTP.AddFilterCookie("layoutfilter=2", village);
  for (const char* path : {"/a/b.cgi", "/a/img/x.png", "/a/img/x.png", "/c/d.cgi"}) {
    HTTP.GetText(server.URL(path));
    HTTP.Disconnect();
  }
  HTTP.ResetCookies();
  HTTP.GetText(village);
  EXPECT_THAT(received,
              ElementsAre("/a/b.cgi layoutfilter=2; fixedfilter=0",
                          "/a/img/x.png layoutfilter=2; fixedfilter=0; sid=s1",
                          "/a/img/x.png layoutfilter=2; fixedfilter=0", "/c/d.cgi ", "/a/b.cgi "));
  HTTP.Disconnect();
}

TEST_F(NVKHTTP, FourRedirectsAreFollowedAndTheFifthEndsWithAnEmptyBody) {
  THttpServer server;
  std::vector<std::string> received;
  // Hop n of a chain of len answers with one of the redirect forms.
  server.Server().Get(
      R"(/chain/(\d+)/(\d+))", [&](const httplib::Request& req, httplib::Response& res) {
        const int len = std::stoi(req.matches[1]), n = std::stoi(req.matches[2]);
        received.push_back(req.method + " " + req.path + " " + req.get_header_value("Cookie"));
        if (n == len) return res.set_content("done", "text/plain");
        const std::string next = std::to_string(n + 1);
        const std::string prefix = "/chain/" + std::to_string(len) + "/";
        const std::pair<int, std::string> forms[] = {
            {301, next},
            {302, prefix + next},
            {303, "http://127.0.0.1:" + std::to_string(req.local_port) + prefix + next},
            {200, "./" + next},
        };
        res.status = forms[n % 4].first;
        res.set_header("Location", forms[n % 4].second);
        res.set_header("Set-Cookie", "hop=" + std::to_string(n));
        res.set_content("moved", "text/plain");
      });
  server.Start();

  EXPECT_EQ(HTTP.GetText(server.URL("/chain/4/0")), "done");
  EXPECT_THAT(received,
              ElementsAre("GET /chain/4/0 ", "GET /chain/4/1 hop=0", "GET /chain/4/2 hop=1",
                          "GET /chain/4/3 hop=2", "GET /chain/4/4 hop=3"));
  received.clear();
  EXPECT_EQ(HTTP.GetText(server.URL("/chain/5/0")), "");
  EXPECT_EQ(received.size(), 5u);
  TTempFile file;
  HTTP.GetFile(server.URL("/chain/5/0"), file.Stream());
  EXPECT_EQ(file.Contents(), "prefix|");
  HTTP.Disconnect();
}

TEST_F(NVKHTTP, ErrorStatusRaisesProtocolErrorAndLeavesTheFileAlone) {
  struct Case {
    int code;
    std::string statusLine, body;
  } cases[] = {
      {404, "HTTP/1.1 404 Not Found", "missing"},
      {500, "HTTP/1.1 500 Internal Server Error", "broken"},
      {304, "HTTP/1.1 304 Not Modified", ""},
      {401, "HTTP/1.1 401 Unauthorized", "who?"},
  };
  THttpServer server;
  server.Server().Get(R"(/status/(\d+))", [&](const httplib::Request& req, httplib::Response& res) {
    for (const Case& c : cases) {
      if (std::to_string(c.code) != req.matches[1]) continue;
      res.status = c.code;
      if (!c.body.empty()) res.set_content(c.body, "text/plain");
    }
  });
  server.Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const std::string url = server.URL("/status/" + std::to_string(c.code));
    try {
      HTTP.GetText(url);
      ADD_FAILURE() << "no exception";
    } catch (const EIdHTTPProtocolException& e) {
      EXPECT_EQ(e.ErrorCode, c.code);
      EXPECT_EQ(e.Message, c.statusLine);
      EXPECT_EQ(e.ErrorMessage, c.body);
    }
    TTempFile file;
    EXPECT_THROW(HTTP.GetFile(url, file.Stream()), EIdHTTPProtocolException);
    EXPECT_EQ(file.Contents(), "prefix|");
  }
  HTTP.Disconnect();
}

TEST_F(NVKHTTP, CredentialsInTheURLAnswerA401) {
  THttpServer server;
  server.Server().Get("/secret", [](const httplib::Request& req, httplib::Response& res) {
    if (req.get_header_value("Authorization") == "Basic dXNlcjpwYXNz") {  // user:pass
      return res.set_content("inside", "text/plain");
    }
    res.status = 401;
    res.set_header("WWW-Authenticate", "Basic realm=\"kvr\"");
  });
  server.Start();
  const std::string port = std::to_string(server.Port());
  EXPECT_EQ(HTTP.GetText("http://user:pass@127.0.0.1:" + port + "/secret"), "inside");
  EXPECT_THROW(HTTP.GetText("http://user:nope@127.0.0.1:" + port + "/secret"),
               EIdHTTPProtocolException);
  HTTP.Disconnect();
}

TEST_F(NVKHTTP, UnreachableServersAreConnectionFailures) {
  ExpectConnectionFailure(HTTP, "http://127.0.0.1:" + std::to_string(RefusedPort()) + "/x");
  EXPECT_EQ(Statuses.at(0), "Connecting to 127.0.0.1.");
  Statuses.clear();
  // An empty label cannot be asked of any name server, so the lookup fails locally.
  ExpectConnectionFailure(HTTP, "http://no-such-host..invalid/x");
  EXPECT_THAT(Statuses, ElementsAre("Resolving hostname no-such-host..invalid."));
}

TEST_F(NVKHTTP, ServerClosingEarlyIsAGracefulClose) {
  for (const std::string& answer :
       {std::string(), std::string("HTTP/1.1 200 OK\r\nContent-"),
        std::string("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc")}) {
    SCOPED_TRACE(answer);
    TRawServer server([&](const std::string&) { return answer; });
    try {
      HTTP.GetText(server.URL("/"));
      ADD_FAILURE() << "no exception";
    } catch (const EIdConnClosedGracefully& e) {
      EXPECT_EQ(e.Message, "Connection Closed Gracefully.");
    }
  }
}

TEST_F(NVKHTTP, SilentServerRunsIntoTheReadTimeOut) {
  TRawServer server([](const std::string&) { return std::nullopt; });
  Change(HTTP, [&](TNVKHTTPOptions& o) { o.ReadTimeout = 200; });
  ExpectConnectionFailure(HTTP, server.URL("/"));
}

TEST_F(NVKHTTP, ProxyAsksForCredentialsWith407) {
  THttpServer origin;
  origin.Server().Get("/page", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("from origin", "text/plain");
  });
  origin.Start();
  // A forwarding proxy that wants user:secret.
  THttpServer proxy;
  std::atomic<int> proxied = 0;
  proxy.Server().Get(".*", [&](const httplib::Request& req, httplib::Response& res) {
    if (req.get_header_value("Proxy-Authorization") != "Basic dXNlcjpzZWNyZXQ=") {
      res.status = 407;
      res.set_header("Proxy-Authenticate", "Basic realm=\"proxy\"");
      return res.set_content("credentials wanted", "text/plain");
    }
    ++proxied;
    httplib::Client client("127.0.0.1", origin.Port());
    const std::string prefix = origin.URL("");
    auto answer = client.Get(req.target.substr(req.target.find(prefix) == 0 ? prefix.size() : 0));
    res.status = answer ? answer->status : 502;
    if (answer) res.set_content(answer->body, "text/plain");
  });
  proxy.Start();

  Change(HTTP, [&](TNVKHTTPOptions& o) { o.ProxyParams.ProxyServer = "127.0.0.1"; });
  Change(HTTP, [&](TNVKHTTPOptions& o) { o.ProxyParams.ProxyPort = proxy.Port(); });
  Change(HTTP, [&](TNVKHTTPOptions& o) { o.ProxyParams.ProxyUsername = "user"; });
  Change(HTTP, [&](TNVKHTTPOptions& o) { o.ProxyParams.ProxyPassword = "secret"; });
  EXPECT_EQ(HTTP.GetText(origin.URL("/page")), "from origin");
  EXPECT_EQ(proxied, 1);

  Change(HTTP, [&](TNVKHTTPOptions& o) { o.ProxyParams.ProxyPassword = "wrong-secret"; });
  try {
    HTTP.GetText(origin.URL("/page"));
    ADD_FAILURE() << "no exception";
  } catch (const EIdHTTPProtocolException& e) {
    EXPECT_EQ(e.ErrorCode, 407);
    EXPECT_THAT(e.Message + e.ErrorMessage, Not(HasSubstr("wrong-secret")));
  }
  EXPECT_EQ(proxied, 1);

  // An enabled proxy with an empty address means direct connections.
  Change(HTTP, [](TNVKHTTPOptions& o) { o.ProxyParams.ProxyServer.clear(); });
  EXPECT_EQ(HTTP.GetText(origin.URL("/page")), "from origin");
  EXPECT_EQ(proxied, 1);
  HTTP.Disconnect();
}

TEST_F(NVKHTTP, HTTPSVerifiesTheServerCertificate) {
  THttpServer server(std::make_unique<httplib::SSLServer>(TestData("net/data/server.pem").c_str(),
                                                          TestData("net/data/server.key").c_str()));
  server.Server().Get("/tls", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("secure", "text/plain");
  });
  server.Start();
  // The system's CA store does not know the test CA.
  ExpectConnectionFailure(HTTP, server.URL("/tls"));
  Change(HTTP, [&](TNVKHTTPOptions& o) { o.CAFile = TestData("net/data/test-ca.pem"); });
  EXPECT_EQ(HTTP.GetText(server.URL("/tls")), "secure");
  HTTP.Disconnect();
}

TEST_F(NVKHTTP, StatusTextsFollowTheConnection) {
  THttpServer server;
  server.Server().Get("/fixed", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("x", "text/plain");
  });
  server.Server().Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
      sink.write("x", 1);
      sink.done();
      return true;
    });
  });
  server.Start();
  HTTP.GetText(server.URL("/fixed"));
  HTTP.Disconnect();
  HTTP.GetText(server.URL("/chunked"));
  HTTP.Disconnect();
  EXPECT_THAT(Statuses, ElementsAre("Connecting to 127.0.0.1.", "Connected.", "Disconnecting.",
                                    "Disconnected.", "Connecting to 127.0.0.1.", "Connected.",
                                    "Chunk Started", "Disconnecting.", "Disconnected."));
  Statuses.clear();
  TRawServer closing([](const std::string&) {
    return "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 1\r\n\r\nx";
  });
  HTTP.GetText(closing.URL("/"));
  HTTP.Disconnect();
  EXPECT_THAT(Statuses, ElementsAre("Connecting to 127.0.0.1.", "Connected.", "Disconnected."));
  Statuses.clear();
  HTTP.GetText("http://localhost:" + std::to_string(server.Port()) + "/fixed");
  EXPECT_EQ(Statuses.at(0), "Resolving hostname localhost.");
  EXPECT_EQ(Statuses.back(), "Connected.");
  HTTP.Disconnect();
}

TEST_F(NVKHTTP, ProgressReportsTheBytesSoFar) {
  const std::string body(3 * 1024 * 1024, 'b');
  THttpServer server;
  server.Server().Get("/big", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(body, "application/octet-stream");
  });
  server.Start();
  std::vector<long long> reports;
  HTTP.SetOnProgress([&](long long bytes) { reports.push_back(bytes); });
  EXPECT_EQ(HTTP.GetText(server.URL("/big")).size(), body.size());
  ASSERT_GE(reports.size(), 2u);
  EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
  EXPECT_GT(reports.back(), 0);
  EXPECT_LE(reports.back(), static_cast<long long>(body.size()));
  HTTP.Disconnect();
}

// A hook that raises (the terminal runner's stop on Ctrl-C) ends the request with its own
// exception, and the client serves the next request as usual.
TEST_F(NVKHTTP, AnExceptionFromTheProgressHookEndsTheRequest) {
  const std::string body(3 * 1024 * 1024, 'b');
  THttpServer server;
  server.Server().Get("/big", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(body, "application/octet-stream");
  });
  server.Start();
  struct EStop {};
  HTTP.SetOnProgress([](long long bytes) {
    if (bytes > 0) throw EStop();
  });
  EXPECT_THROW(HTTP.GetText(server.URL("/big")), EStop);
  HTTP.SetOnProgress(nullptr);
  EXPECT_EQ(HTTP.GetText(server.URL("/big")).size(), body.size());
  HTTP.Disconnect();
}

// What the terminal runner's summary tells: every request sent, a redirect followed and an
// error answer included, and the body bytes of every answer.
TEST_F(NVKHTTP, TrafficCountsRequestsAndBodyBytes) {
  THttpServer server;
  server.Server().Get("/a", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("12345", "text/plain");
  });
  server.Server().Get("/moved", [](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("/a");
    res.set_content("xy", "text/plain");
  });
  server.Server().Get("/gone", [](const httplib::Request&, httplib::Response& res) {
    res.status = 404;
    res.set_content("nope", "text/plain");
  });
  server.Start();
  HTTP.GetText(server.URL("/a"));
  HTTP.Disconnect();
  TTempFile file;
  HTTP.GetFile(server.URL("/moved"), file.Stream());
  HTTP.Disconnect();
  EXPECT_THROW(HTTP.GetText(server.URL("/gone")), EIdHTTPProtocolException);
  HTTP.Disconnect();
  EXPECT_THROW(HTTP.GetText("http://127.0.0.1:" + std::to_string(RefusedPort()) + "/"),
               EIdSocketError);
  EXPECT_EQ(HTTP.Traffic().Requests, 5);
  EXPECT_EQ(HTTP.Traffic().Bytes, 5 + 2 + 5 + 4);
}

// An answer that fails still leaves what it brought: its cookie is stored and its body bytes
// count, whether it was an error status or a body cut short.
TEST_F(NVKHTTP, AFailedAnswerKeepsItsCookieAndCountsItsBytes) {
  struct {
    const char* Name;
    std::string Answer;
    long long Bytes;
  } cases[] = {
      {"error status",
       "HTTP/1.1 404 Not Found\r\nSet-Cookie: sid=a\r\nContent-Length: 4\r\n\r\nnope", 4},
      {"body cut short", "HTTP/1.1 200 OK\r\nSet-Cookie: sid=a\r\nContent-Length: 100\r\n\r\nshort",
       5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TNVKHTTP http;
    TRawServer server([&](const std::string& head) -> std::optional<std::string> {
      return head.starts_with("GET /first ") ? c.Answer : Ok("ok");
    });
    EXPECT_THROW(http.GetText(server.URL("/first")), EIdException);
    http.Disconnect();
    EXPECT_EQ(http.Traffic().Bytes, c.Bytes);
    EXPECT_EQ(http.GetText(server.URL("/second")), "ok");
    EXPECT_THAT(server.Heads().at(1), HasSubstr("Cookie: sid=a\r\n"));
  }
}

}  // namespace
