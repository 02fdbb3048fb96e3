// naveko-cli's own texts in the language of the locale, read from the catalogues that the
// build puts beside the programs, in the Japanese locale that it makes for the tests. ctest
// runs these in C.UTF-8 and once more in Japanese.
#include "cli/CliText.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "CliTestSupport.h"
#include "cli/CliCommand.h"
#include "config/NVKSysUtils.h"
#include "config/NVKTextCodec.h"

namespace {

std::string U(const std::string& cp932) { return CP932ToUTF8(cp932); }

const bool kJapanese = JapaneseTestRun();

// The program reads its locale as gettext does; an empty variable counts as unset.
TEST(CliTextTest, TheLocalesLanguageChoosesTheCatalogue) {
  struct TCase {
    std::string Lang, LcAll, LcMessages, Language;
    bool Japanese;
  } cases[] = {
      {"ja_JP.UTF-8", "", "", "", true},
      {"C.UTF-8", "", "", "", false},
      {"C.UTF-8", "", "ja_JP.UTF-8", "", true},
      {"ja_JP.UTF-8", "C.UTF-8", "", "", false},
      {"C.UTF-8", "", "", "ja", true},
      // English before Japanese in the list finds the English catalogue.
      {"ja_JP.UTF-8", "", "", "en:ja", false},
      // The C locale reads no LANGUAGE; a locale that is not installed is the C locale.
      {"C", "", "", "ja", false},
      {"ja_JP.EUC-JP", "", "", "", false},
  };
  for (const TCase& c : cases) {
    TChildProcess cli({NAVEKO_CLI, "frob"},
                      {.Env = {"LANG=" + c.Lang, "LC_ALL=" + c.LcAll, "LC_MESSAGES=" + c.LcMessages,
                               "LANGUAGE=" + c.Language}});
    EXPECT_EQ(cli.Wait(), CliExitUsage);
    EXPECT_EQ(cli.Err(), c.Japanese ? "naveko-cli: 不明なコマンドです: frob\n"
                                      "詳しくは 'naveko-cli --help' を実行してください。\n"
                                    : "naveko-cli: unknown command: frob\n"
                                      "Try 'naveko-cli --help' for more information.\n")
        << c.Lang << " " << c.LcAll << " " << c.LcMessages << " " << c.Language;
  }
}

// A translation places the arguments as its language orders them, and counts take the
// language's plural forms; the texts and the arguments are CP932.
TEST(CliTextTest, ArgumentsAndCountsTakeTheirPlacesInEitherLanguage) {
  const std::string folder = UTF8ToCP932("/ホーム/村/");
  const std::pair<std::string, std::string> cases[] = {
      {TrArgs("day {1} of {2}", {"2", "5"}), kJapanese ? "5 日中 2 日目" : "day 2 of 5"},
      {TrCount("{1} request", "{1} requests", 1), kJapanese ? "1 回のリクエスト" : "1 request"},
      {TrCount("{1} request", "{1} requests", 0), kJapanese ? "0 回のリクエスト" : "0 requests"},
      {TrArgs("Villages are saved under {1}", {folder}),
       kJapanese ? "村は /ホーム/村/ の下に保存されています"
                 : "Villages are saved under /ホーム/村/"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(U(text), expected);
}

TEST(CliTextTest, PlaceholdersAreReplacedOnlyWhereTheyStand) {
  const std::pair<std::string, std::string> cases[] = {
      // A number outside the arguments stays, and so does a brace that holds no number.
      {TrArgs("{1} of {2}", {"XX"}), "XX of {2}"},
      {TrArgs("{} {x} {1", {"a"}), "{} {x} {1"},
      {TrArgs("{2}{1}{2}", {"a", "b"}), "bab"},
      // "ボ" is 0x83 0x7B in CP932: its second byte is no brace.
      {U(TrArgs("ボ1} {1}", {"x"})), "ボ1} x"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(text, expected);
}

// Only the catalogue's lookup is in the user's language: the system's error texts, which
// the job's log lines carry, read the same in every locale.
TEST(CliTextTest, TheSystemsTextsStayAsTheyAre) {
  EXPECT_EQ(U(Tr("failed")), kJapanese ? "失敗" : "failed");
  EXPECT_EQ(SysErrorMessage(ENOENT), "No such file or directory");
}

}  // namespace
