// The checks a server record passes before the server dialog or naveko-cli server saves it,
// with the job's own expander for the query formats.
#include <gtest/gtest.h>

#include "config/NVKConst.h"
#include "config/NVKServerCheck.h"
#include "config/NVKSysUtils.h"
#include "config/NVKTextCodec.h"
#include "engine/QueryFormat.h"

namespace {

// The two records differ only in their ID, so a clash reported by the check can only come from the
// ID.
std::vector<TKVRServer> TwoServers() {
  TKVRServer a = NewServerRecord("HN");
  a.ServerName = "a";
  a.URL = "http://a.test/kvr/";
  TKVRServer b = a;
  b.ID = "KT";
  return {a, b};
}

// Checks a record against the two above. With an index in replacing the record is an edit of that
// entry, without one it is new. An empty result means accepted.
std::string ErrorOf(const TKVRServer& server, std::optional<size_t> replacing = std::nullopt) {
  return CP932ToUTF8(ServerRecordError(server, TwoServers(), replacing, QueryFormatError));
}

}  // namespace

TEST(ServerRecordCheck, EachRefusedInputHasItsMessage) {
  const std::string badID =
      "サーバの ID に「/」「\\」「,」「]」、前後の空白、制御文字は使えません。";
  const std::string badURL =
      "URL には http:// か https:// で始まり、ホスト名を含むアドレスを入力してください。";
  struct TCase {
    const char* Key;
    std::string Value;
    std::string Message;
  };
  // IDs are compared without regard to case, and the message names the ID already in the list. The
  // long URL has 14 + 2048 = 2062 bytes, over the limit of 2047. The query parts are joined with
  // "&" before the check, so "row=%d&x=%d" asks for four numbers where three are given.
  const TCase cases[] = {
      {"ID", "", "サーバの ID を入力してください。"},
      {"ID", ".", "サーバの ID に「.」と「..」は使えません。"},
      {"ID", "..", "サーバの ID に「.」と「..」は使えません。"},
      {"ID", "a/b", badID},
      {"ID", "a\\b", badID},
      {"ID", "a,b", badID},
      {"ID", "a]b", badID},
      {"ID", " ab", badID},
      {"ID", "ab ", badID},
      {"ID", "a\tb", badID},
      {"ID", "a\x7F", badID},
      {"ID", "KT", "ID が KT のサーバはすでにあります。"},
      {"ID", "kt", "ID が KT のサーバはすでにあります。"},
      {"ServerName", "", "サーバ名 (ServerName) を入力してください。"},
      {"ServerName", "a\nb", "ServerName に制御文字は使えません。"},
      {"URL", "", badURL},
      {"URL", "ftp://a.test/", badURL},
      {"URL", "http://", badURL},
      {"URL", "https:///kvr/", badURL},
      {"URL", "http://user@:80/", badURL},
      {"URL", "http://a.test/" + std::string(2048, 'x'), "URL が長すぎます (2047 バイトまで)。"},
      {"FilterLayout", "3", "FilterLayout は 0、1、2 のいずれかです。"},
      {"FilterLayout", "-1", "FilterLayout は 0、1、2 のいずれかです。"},
      {"QueryTurn", "turn=%s",
       "書式 'turn=%s&move=page&pageno=%d&row=%d' が無効か、または引数と互換性がありません"},
      {"QueryRow", "row=%d&x=%d",
       "書式 'turn=%d&move=page&pageno=%d&row=%d&x=%d' が無効か、または引数と互換性がありません"},
      {"QueryPageNo", "p=%", "書式 'turn=%d&p=%&row=%d' が無効か、または引数と互換性がありません"},
  };
  for (const TCase& c : cases) {
    TKVRServer server = TwoServers()[0];
    // Starts from a valid record with an unused ID, so the one field changed below is the only
    // reason for a refusal.
    server.ID = "NEW";
    // SetServerKey throws for "ID", which is no key of the section, so the field is set directly.
    if (std::string(c.Key) == "ID")
      server.ID = c.Value;
    else
      SetServerKey(server, c.Key, c.Value);
    EXPECT_EQ(ErrorOf(server), c.Message) << c.Key << "=" << c.Value;
  }
}

TEST(ServerRecordCheck, AcceptedRecords) {
  TKVRServer edited = TwoServers()[1];
  // Without the index 1 the record's own ID, KT, would be reported as already taken.
  EXPECT_EQ(ErrorOf(edited, 1), "") << "a record keeps its own ID";
  edited.URL = "HTTPS://[::1]:8080/cgi?x=1";
  edited.FilterLayout = 2;
  edited.QueryTurn = "turn=%.2d";
  edited.QueryRow = "";  // fewer placeholders leave the surplus numbers out
  EXPECT_EQ(ErrorOf(edited, 1), "");
  edited.ID = "村_1";
  EXPECT_EQ(ErrorOf(edited, 1), "");
}

TEST(ServerRecordCheck, KeysAsTheFileNamesThem) {
  EXPECT_EQ(ServerKeyNames(),
            (std::vector<std::string>{"ServerName", "URL", "FilterLayout", "QueryVid", "QueryTurn",
                                      "QueryPageNo", "QueryRow", "QueryVillageList"}));
  TKVRServer server = NewServerRecord("X");
  // A new record must read back the default of every key.
  for (const std::string& key : ServerKeyNames())
    EXPECT_EQ(ServerKeyValue(server, key), ServerKeyDefault(key)) << key;
  // Key names are matched without regard to case.
  SetServerKey(server, "queryturn", "t=%d");
  EXPECT_EQ(server.QueryTurn, "t=%d");
  EXPECT_THROW(SetServerKey(server, "FilterLayout", "two"), EConvertError);
  try {
    SetServerKey(server, "ID", "Y");
    ADD_FAILURE() << "ID is no key of the section";
  } catch (const Exception& e) {
    EXPECT_EQ(CP932ToUTF8(e.Message), "ID はサーバの設定項目ではありません。");
  }
}

TEST(ServerRecordCheck, TextsThatCP932CannotHoldAreRefusedNeverWrittenAsQuestionMarks) {
  EXPECT_EQ(ServerTextFromUTF8("ServerName", "霧笛譚テスト ①"), UTF8ToCP932("霧笛譚テスト ①"));
  // A question mark typed by the user must pass, so the check cannot simply look for "?" in the
  // converted text.
  EXPECT_EQ(ServerTextFromUTF8("ServerName", "what?"), "what?");
  // Besides characters outside CP932, a byte that is not valid UTF-8 is refused with the same
  // message.
  for (const std::string text : {"Ελληνικά 😀", "한국어", "bad \xFF byte"}) {
    try {
      ServerTextFromUTF8("ServerName", text);
      ADD_FAILURE() << text;
    } catch (const Exception& e) {
      EXPECT_EQ(CP932ToUTF8(e.Message),
                "ServerName に Shift_JIS (CP932) で書けない文字があります。");
    }
  }
}
