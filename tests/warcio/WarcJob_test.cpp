// Whole jobs of a complete archive against a raw server on loopback, whose WARC files are
// read back with warcio (npm): the exchanges as the server received and sent them, each
// once, also after a stop; a job without WARC changes nothing else; verify reads it back.

#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include <signal.h>

#include <atomic>
#include <thread>

#include "ChildProcess.h"
#include "EngineRig.h"
#include "RawServer.h"
#include "TempFolder.h"
#include "TestFiles.h"
#include "VillageServer.h"
#include "archive/VillageManifest.h"
#include "archive/WarcWriter.h"
#include "cli/CliCommand.h"
#include "cli/CliVerify.h"
#include "config/NVKSysUtils.h"
#include "config/NVKTextCodec.h"

namespace {

namespace fs = std::filesystem;
using TJson = nlohmann::json;

const std::string Robots = "/robots.txt";
const std::string Moved = "/kvr/img/a.png";  // answered with a redirect
const std::string MovedTo = "/kvr/img/moved/a.png";
const std::string Missing = "/kvr/js/app.js";  // answered 404, passed over
const std::string Gzipped = "/kvr/img/b.png";  // sent with a content coding
const std::string DayPage = "/kvr/index.cgi?vid=5&turn=1&move=page&pageno=2&row=200";

std::string Base64Decode(const std::string& text) {
  static const std::string alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned buffer = 0;
  int bits = 0;
  for (char c : text) {
    const size_t value = alphabet.find(c);
    if (value == std::string::npos) continue;
    buffer = (buffer << 6) | static_cast<unsigned>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((buffer >> bits) & 0xFF);
    }
  }
  return out;
}

std::string Head(int status, const std::string& reason, const std::string& fields) {
  return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n" + fields +
         "Connection: close\r\n\r\n";
}
std::string Plain(const std::string& body) {
  return Head(200, "OK", "Content-Length: " + std::to_string(body.size()) + "\r\n") + body;
}
std::string Chunked(const std::string& body) {
  std::string bytes = Head(200, "OK", "Transfer-Encoding: chunked\r\n");
  for (size_t at = 0; at < body.size(); at += 7) {
    const std::string chunk = body.substr(at, 7);
    char size[16];
    std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
    bytes += size + chunk + "\r\n";
  }
  return bytes + "0\r\n\r\n";
}

struct TRecord {
  std::string Type, URI, ID, ConcurrentTo, InfoID, ContentType;
  std::string Block, Payload;
  bool DigestsAgree = false;
};

// naveko-cli-driven in a program folder of its own, set for the server at CompleteArchive=1.
struct TCliProgram {
  explicit TCliProgram(const std::string& origin) {
    fs::copy_file(NAVEKO_CLI_DRIVEN, Folder.Dir() + "naveko-cli-driven");
    Folder.WriteIni(TProgramFolder::ServerSection("T1", origin + "/kvr/index.cgi"), 10,
                    TProgramFolder::TArchive::Complete);
  }
  std::unique_ptr<TChildProcess> Run(std::vector<std::string> args) const {
    args.insert(args.begin(), Folder.Dir() + "naveko-cli-driven");
    return std::make_unique<TChildProcess>(
        args, TChildProcess::TOptions{.Env = {"XDG_RUNTIME_DIR=" + Runtime.Path().string()}});
  }

  TProgramFolder Folder;
  TTempFolder Runtime;
};

class WarcJob : public testing::Test {
 protected:
  void SetUp() override {
    TVillageServer village;
    village.ServeVillage();
    httplib::Client client("127.0.0.1", village.Port());
    for (const std::string& target : VillageRequestOrder())
      Bodies[target] = client.Get(target)->body;
    for (const auto& [target, body] : Bodies) Answer(target, Plain(body));
    Answer(Robots, Chunked(Bodies[Robots]));
    Answer(Moved, Head(302, "Found", "Location: " + MovedTo + "\r\nContent-Length: 0\r\n"));
    Answer(MovedTo, Plain(Bodies[Moved]));
    Answer(Missing, Head(404, "Not Found", "Content-Length: 9\r\n") + "not found");
    const std::string coded = GzipMember(Bodies[Gzipped]);
    Answer(Gzipped, Head(200, "OK",
                         "Content-Type: image/png\r\nContent-Encoding: gzip\r\nContent-Length: " +
                             std::to_string(coded.size()) + "\r\n") +
                        coded);
  }

  void Answer(const std::string& target, const std::string& bytes) {
    Sent[target] = bytes;
    Server.On(target, [bytes](TRawConnection& c) { c.Send(bytes); });
  }

  // Village 5 at CompleteArchive=1 with the [Grobal] lines given; the failure's message.
  std::string Run(TEngineRig& rig, const std::string& globalLines = "") {
    rig.Folder.WriteIni(TProgramFolder::ServerSection("T1", Server.Origin() + "/kvr/index.cgi"), 10,
                        TProgramFolder::TArchive::Complete);
    std::string ini = ReadFile(rig.Folder.Dir() + "naveko.ini");
    ini.insert(ini.find("\r\n") + 2, globalLines);
    rig.Folder.WriteFile("naveko.ini", ini);
    rig.Create();
    rig.Start(5);
    return rig.Run();
  }

  std::string Village(const TEngineRig& rig) const { return rig.Folder.LogDir() + "T1/kvr/5/"; }

  // The records as warcio reads them.
  static std::vector<TRecord> Records(const std::string& path) {
    const std::string command =
        std::string(NAVEKO_NODE) + " " + NAVEKO_WARC_RECORDS + " '" + path + "'";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0) << command;
    std::vector<TRecord> records;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
      const TJson j = TJson::parse(line);
      const TJson& f = j.at("fields");
      const auto field = [&](const char* name) { return f.value(name, std::string()); };
      TRecord r{field("warc-type"),          field("warc-target-uri"),
                field("warc-record-id"),     field("warc-concurrent-to"),
                field("warc-warcinfo-id"),   field("content-type"),
                Base64Decode(j.at("block")), Base64Decode(j.value("payload", std::string()))};
      r.DigestsAgree =
          field("warc-block-digest") == j.at("blockDigest") &&
          (r.Type != "response" || field("warc-payload-digest") == j.at("payloadDigest"));
      records.push_back(r);
    }
    return records;
  }

  // The files below the log folder with their bytes; the manifest's times and the WARC left out.
  static std::map<std::string, std::string> Tree(const TEngineRig& rig) {
    std::map<std::string, std::string> tree;
    for (const std::string& file : rig.Folder.LogFiles())
      if (!file.ends_with(".json") && !file.ends_with("index.html") &&
          file.find(".warc.gz") == std::string::npos)
        tree[file] = ReadFile(rig.Folder.LogDir() + file);
    return tree;
  }

  std::map<std::string, std::string> Bodies;  // of the village, by target
  std::map<std::string, std::string> Sent;    // the bytes each target is answered with
  TRawServer Server;
  TEngineRig Rig;
};

TEST_F(WarcJob, HoldsEveryExchangeAsTheServerReceivedAndSentIt) {
  ASSERT_EQ(Run(Rig), "");
  const std::string warc = Village(Rig) + "naveko-village.warc.gz";
  const std::vector<TRecord> records = Records(warc);
  const std::vector<std::string> heads = Server.Heads();
  const std::vector<std::string> targets = Server.Requests();
  ASSERT_EQ(records.size(), 1 + 2 * heads.size());
  for (const std::string& target : {Robots, Moved, MovedTo, Missing, Gzipped})
    EXPECT_NE(std::find(targets.begin(), targets.end(), target), targets.end()) << target;

  EXPECT_EQ(records[0].Type, "warcinfo");
  EXPECT_NE(records[0].Block.find("village-url: " + Server.URL("/kvr/index.cgi?vid=5")),
            std::string::npos);
  std::set<std::string> ids;
  for (size_t i = 0; i < heads.size(); ++i) {
    SCOPED_TRACE(targets[i]);
    const TRecord& request = records[1 + 2 * i];
    const TRecord& response = records[2 + 2 * i];
    EXPECT_EQ(request.Type, "request");
    EXPECT_EQ(response.Type, "response");
    EXPECT_EQ(request.ContentType, "application/http;msgtype=request");
    EXPECT_EQ(response.ContentType, "application/http;msgtype=response");
    EXPECT_EQ(request.URI, Server.URL(targets[i]));
    EXPECT_EQ(response.URI, Server.URL(targets[i]));
    EXPECT_EQ(request.Block, heads[i]);
    // Framing and coding as sent: the chunks of robots.txt, the gzip bytes of the image.
    EXPECT_EQ(response.Block, Sent[targets[i]]);
    EXPECT_EQ(request.ConcurrentTo, response.ID);
    EXPECT_EQ(response.ConcurrentTo, request.ID);
    EXPECT_EQ(request.InfoID, records[0].ID);
    EXPECT_TRUE(request.DigestsAgree);
    EXPECT_TRUE(response.DigestsAgree);
    EXPECT_TRUE(ids.insert(request.ID).second && ids.insert(response.ID).second);
    if (Sent[targets[i]] == Plain(Bodies[targets[i]]) || targets[i] == Robots) {
      EXPECT_EQ(response.Payload, Bodies[targets[i]]);
    }
  }
  EXPECT_NE(heads[1].find("Cookie: layoutfilter=0; fixedfilter=0\r\n"), std::string::npos);
  // The image was saved as sent, content coding and all; so was its payload.
  EXPECT_EQ(ReadFile(Rig.Folder.LogDir() + "T1/kvr/img/b.png"), GzipMember(Bodies[Gzipped]));

  // The manifest lists the WARC file with its size and hash; no temporary name is left.
  const std::optional<TVillageManifest> manifest = ReadVillageManifest(Village(Rig));
  ASSERT_TRUE(manifest);
  const auto listed =
      std::find_if(manifest->Files.begin(), manifest->Files.end(),
                   [](const TManifestFile& f) { return f.Path.ends_with(".warc.gz"); });
  ASSERT_NE(listed, manifest->Files.end());
  EXPECT_EQ(listed->Size, static_cast<long long>(fs::file_size(warc)));
  EXPECT_EQ(listed->SHA256, FileSHA256(warc));
  for (const std::string& file : ListFiles(Village(Rig)))
    EXPECT_EQ(file.find("nvk-part"), std::string::npos) << file;
}

// WARC=0, and CompleteArchive=0, write no WARC; WARC=0 changes nothing else of the job.
TEST_F(WarcJob, WithoutWarcTheJobIsTheSame) {
  Answer(Missing, Plain("app();\n"));  // the plain archive stops at a missing asset
  ASSERT_EQ(Run(Rig), "");
  const std::vector<std::string> requests = Server.Requests();
  for (const char* lines : {"WARC=0\r\n", "CompleteArchive=0\r\n"}) {
    SCOPED_TRACE(lines);
    TEngineRig other;
    const size_t before = Server.Requests().size();
    ASSERT_EQ(Run(other, lines), "");
    for (const std::string& file : other.Folder.LogFiles())
      EXPECT_EQ(file.find(".warc"), std::string::npos) << file;
    if (std::string(lines) != "WARC=0\r\n") continue;
    const std::vector<std::string> all = Server.Requests();
    EXPECT_EQ(std::vector<std::string>(all.begin() + before, all.end()), requests);
    EXPECT_EQ(Tree(other), Tree(Rig));
  }
}

// A job stopped in the middle of a transfer, its WARC file cut off inside the record a kill
// would have been writing: no WARC under its final name; the job run again holds each
// exchange once, the stopped job's asset exchanges among them.
TEST_F(WarcJob, AStoppedJobsRecordsAreCarriedOverOnce) {
  const std::string stopAt = DayPage;
  Rig.Engine.SetTransferProgress([&] {
    const std::vector<std::string> r = Server.Requests();
    return !r.empty() && r.back() == stopAt;
  });
  EXPECT_NE(Run(Rig), "");
  Rig.Engine.StopDownload();
  const std::string final = Village(Rig) + "naveko-village.warc.gz";
  EXPECT_FALSE(fs::exists(final));
  const std::string temp = Village(Rig) + "naveko-journal.warc.gz";
  ASSERT_TRUE(fs::exists(temp));
  {
    std::FILE* f = std::fopen(temp.c_str(), "ab");
    const std::string cut = GzipMember(std::string(5000, 'x')).substr(0, 100);
    std::fwrite(cut.data(), 1, cut.size(), f);
    std::fclose(f);
  }
  const std::vector<std::string> firstJob = Server.Requests();

  Rig.Engine.SetTransferProgress(nullptr);
  Rig.Start(5);
  ASSERT_EQ(Rig.Run(), "");
  EXPECT_FALSE(fs::exists(temp));
  const std::vector<TRecord> records = Records(final);
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records[0].Type, "warcinfo");
  std::map<std::string, int> requests;
  std::set<std::string> ids;
  for (const TRecord& r : records) {
    ids.insert(r.ID);
    EXPECT_TRUE(r.DigestsAgree) << r.URI;
    if (r.Type == "request") ++requests[r.URI];
    if (r.Type != "warcinfo") {
      EXPECT_EQ(r.InfoID, records[0].ID) << r.URI;
    }
  }
  for (const TRecord& r : records)
    if (r.Type != "warcinfo") {
      EXPECT_TRUE(ids.contains(r.ConcurrentTo)) << r.URI;
    }
  for (const auto& [uri, count] : requests) EXPECT_EQ(count, 1) << uri;
  // Each target either job asked for, the stopped page excepted (its answer never came), once.
  const std::vector<std::string> all = Server.Requests();
  const std::set<std::string> expected(all.begin(), all.end());
  EXPECT_EQ(requests.size(), expected.size());
  for (const std::string& target : expected) EXPECT_TRUE(requests.contains(Server.URL(target)));
  // The image the first job fetched is found saved by the second: its exchange is carried over.
  const std::vector<std::string> second(all.begin() + firstJob.size(), all.end());
  EXPECT_EQ(std::find(second.begin(), second.end(), Gzipped), second.end());
  EXPECT_TRUE(requests.contains(Server.URL(Gzipped)));
}

// A village refused at its end page saved nothing: no records stay, and no folder for them.
TEST_F(WarcJob, ARefusedVillageLeavesNoRecords) {
  Answer("/kvr/index.cgi?vid=5", Plain(SJ("<html><title>5 テスト村</title></html>")));
  EXPECT_EQ(Run(Rig), SJ("指定した村はまだ終了していません。"));
  EXPECT_FALSE(fs::exists(Village(Rig)));
  EXPECT_EQ(Rig.Folder.LogFiles(), std::vector<std::string>{});
}

// naveko-cli --no-warc writes none for its run, and the settings file keeps WARC as it was.
TEST_F(WarcJob, NoWarcOfNavekoCliIsForOneRun) {
  Answer(Missing, Plain("app();\n"));
  TCliProgram program(Server.Origin());
  const std::string ini = ReadFile(program.Folder.Dir() + "naveko.ini");
  auto cli = program.Run({"-q", "--no-warc", "get", "T1", "5"});
  ASSERT_EQ(cli->Wait(), 0) << cli->Out() << cli->Err();
  EXPECT_TRUE(fs::exists(program.Folder.LogDir() + "T1/kvr/5/naveko-village.json"));
  for (const std::string& file : program.Folder.LogFiles())
    EXPECT_EQ(file.find(".warc"), std::string::npos) << file;
  EXPECT_EQ(ReadFile(program.Folder.Dir() + "naveko.ini"), ini);
}

// naveko-cli killed with SIGKILL while an image arrives, then run again to its end: no WARC
// under its final name after the kill; the finished one holds each exchange once.
TEST_F(WarcJob, AJobKilledDuringATransferIsCarriedOverByTheNext) {
  std::atomic<bool> stalled = false;
  Server.On(Gzipped, [&, bytes = Sent[Gzipped]](TRawConnection& c) {
    if (stalled.exchange(true)) {
      c.Send(bytes);
      return;
    }
    c.Send(bytes.substr(0, bytes.size() / 2));
    c.WaitForPeer();
  });
  TCliProgram program(Server.Origin());
  const auto run = [&] { return program.Run({"-q", "get", "T1", "5"}); };
  auto killed = run();
  for (int i = 0; i < 500 && !stalled; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(stalled);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  killed->Signal(SIGKILL);
  ASSERT_EQ(killed->Wait(), 128 + SIGKILL);
  const std::string village = program.Folder.LogDir() + "T1/kvr/5/";
  EXPECT_FALSE(fs::exists(village + "naveko-village.warc.gz"));
  ASSERT_TRUE(fs::exists(village + "naveko-journal.warc.gz"));

  auto again = run();
  ASSERT_EQ(again->Wait(), 0) << again->Out() << again->Err();
  EXPECT_FALSE(fs::exists(village + "naveko-journal.warc.gz"));
  std::map<std::string, int> requests;
  for (const TRecord& r : Records(village + "naveko-village.warc.gz")) {
    EXPECT_TRUE(r.DigestsAgree) << r.URI;
    if (r.Type == "request") ++requests[r.URI];
    if (r.Type == "response" && r.URI == Server.URL(Gzipped)) {
      EXPECT_EQ(r.Block, Sent[Gzipped]);
    }
  }
  const std::vector<std::string> all = Server.Requests();
  EXPECT_EQ(requests.size(), std::set<std::string>(all.begin(), all.end()).size());
  for (const auto& [uri, count] : requests) EXPECT_EQ(count, 1) << uri;
}

// verify: a whole village passes; a flipped byte of the WARC names its record; an asset
// that differs from the WARC's payload for its URL is named.
TEST_F(WarcJob, VerifyReadsTheWarcBack) {
  Answer(Missing, Plain("app();\n"));
  ASSERT_EQ(Run(Rig), "");
  const std::string warc = Village(Rig) + "naveko-village.warc.gz";
  const auto verify = [&](std::string& output) {
    TCliCommand command;
    command.Kind = TCliCommandKind::Verify;
    command.Folder = Village(Rig);
    std::ostringstream out, err;
    const int status = RunVerify(command, Rig.Folder.Dir(), out, err);
    output = out.str();
    return status;
  };
  std::string out;
  EXPECT_EQ(verify(out), 0) << out;
  EXPECT_NE(out.find("naveko-village.warc.gz: "), std::string::npos) << out;

  const std::string bytes = ReadFile(warc);
  const std::string asset = Rig.Folder.LogDir() + "T1/kvr/js/app.js";
  const std::string assetBytes = ReadFile(asset);
  struct TCase {
    const char* Name;
    std::function<void()> Damage;
    std::string Named;
  };
  for (const TCase& c : std::vector<TCase>{{"FlippedByte",
                                            [&] {
                                              std::string damaged = bytes;
                                              damaged[damaged.size() / 2] ^= 0x01;
                                              WriteFile(warc, damaged);
                                            },
                                            SJ("番目のレコード")},
                                           {"AssetDiffers", [&] { WriteFile(asset, "app(2);\n"); },
                                            SJ("kvr/js/app.js の内容が WARC")}}) {
    SCOPED_TRACE(c.Name);
    c.Damage();
    EXPECT_EQ(verify(out), 1) << out;
    EXPECT_NE(out.find(CP932ToUTF8(c.Named)), std::string::npos) << out;
    WriteFile(warc, bytes);
    WriteFile(asset, assetBytes);
  }
}

}  // namespace
