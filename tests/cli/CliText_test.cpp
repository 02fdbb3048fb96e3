// naveko-cli's own texts in the language of the locale, read from the catalogues that the
// build puts beside the test programs, in the Japanese locale that it makes for the tests.
#include "cli/CliText.h"

#include <gtest/gtest.h>
#include <libintl.h>

#include <cerrno>
#include <cstdlib>

#include "CliTestSupport.h"
#include "config/NVKSysUtils.h"
#include "config/NVKTextCodec.h"

namespace {

std::string U(const std::string& cp932) { return CP932ToUTF8(cp932); }

class CliTextTest : public ::testing::Test {
 protected:
  void SetUp() override { UseTestLocale(); }
  void TearDown() override { UseTestLocale(); }
  // The locale variables as a user's environment has them, the ones not named unset.
  void Locale(const char* lang, const char* lcAll = nullptr, const char* lcMessages = nullptr,
              const char* language = nullptr) {
    const std::pair<const char*, const char*> variables[] = {
        {"LANG", lang}, {"LC_ALL", lcAll}, {"LC_MESSAGES", lcMessages}, {"LANGUAGE", language}};
    for (const auto& [name, value] : variables)
      value != nullptr ? setenv(name, value, 1) : unsetenv(name);
    // gettext keeps what it found under a locale's name, whatever LANGUAGE says next, until
    // it is told that the catalogues may have changed.
    textdomain(textdomain(nullptr));
  }
};

TEST_F(CliTextTest, TheLocalesLanguageChoosesTheCatalogue) {
  struct TCase {
    const char* Lang;
    const char* LcAll;
    const char* LcMessages;
    const char* Language;
    bool Japanese;
  } cases[] = {
      {"ja_JP.UTF-8", nullptr, nullptr, nullptr, true},
      {"C.UTF-8", nullptr, nullptr, nullptr, false},
      {"C.UTF-8", nullptr, "ja_JP.UTF-8", nullptr, true},
      {"ja_JP.UTF-8", "C.UTF-8", nullptr, nullptr, false},
      {"C.UTF-8", nullptr, nullptr, "ja", true},
      // English before Japanese in the list finds the English catalogue.
      {"ja_JP.UTF-8", nullptr, nullptr, "en:ja", false},
      // The C locale reads no LANGUAGE; a locale that is not installed is the C locale.
      {"C", nullptr, nullptr, "ja", false},
      {"ja_JP.EUC-JP", nullptr, nullptr, nullptr, false},
  };
  for (const TCase& c : cases) {
    Locale(c.Lang, c.LcAll, c.LcMessages, c.Language);
    EXPECT_EQ(U(Tr("no village to archive")),
              c.Japanese ? "保存する村がありません" : "no village to archive")
        << c.Lang << " " << (c.LcAll ? c.LcAll : "-") << " " << (c.LcMessages ? c.LcMessages : "-")
        << " " << (c.Language ? c.Language : "-");
  }
}

// A translation places the arguments as its language orders them, and counts take the
// language's plural forms; the texts and the arguments are CP932.
TEST_F(CliTextTest, ArgumentsAndCountsTakeTheirPlacesInEitherLanguage) {
  const std::string folder = UTF8ToCP932("/ホーム/村/");
  Locale("C.UTF-8");
  EXPECT_EQ(TrArgs("day {1} of {2}", {"2", "5"}), "day 2 of 5");
  EXPECT_EQ(TrCount("{1} request", "{1} requests", 1), "1 request");
  EXPECT_EQ(TrCount("{1} request", "{1} requests", 0), "0 requests");
  EXPECT_EQ(U(TrArgs("Villages are saved under {1}", {folder})),
            "Villages are saved under /ホーム/村/");
  Locale("ja_JP.UTF-8");
  EXPECT_EQ(U(TrArgs("day {1} of {2}", {"2", "5"})), "5 日中 2 日目");
  EXPECT_EQ(U(TrCount("{1} request", "{1} requests", 1)), "1 回のリクエスト");
  EXPECT_EQ(U(TrCount("{1} request", "{1} requests", 2)), "2 回のリクエスト");
  EXPECT_EQ(U(TrArgs("Villages are saved under {1}", {folder})),
            "村は /ホーム/村/ の下に保存されています");
}

TEST_F(CliTextTest, PlaceholdersAreReplacedOnlyWhereTheyStand) {
  const std::pair<std::string, std::string> cases[] = {
      // A number outside the arguments stays, and so does a brace that holds no number.
      {TrArgs("unknown server ID: {1} (configured: {2})", {"XX"}),
       "unknown server ID: XX (configured: {2})"},
      {TrArgs("{} {x} {1", {"a"}), "{} {x} {1"},
      // "ボ" is 0x83 0x7B in CP932: its second byte is no brace.
      {U(TrArgs("ボ1} {1}", {"x"})), "ボ1} x"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(text, expected);
}

// Only the catalogue's lookup is in the user's language: the system's error texts, which
// the job's log lines carry, read the same in every locale.
TEST_F(CliTextTest, TheSystemsTextsStayAsTheyAre) {
  Locale("ja_JP.UTF-8");
  ASSERT_EQ(U(Tr("failed")), "失敗");
  EXPECT_EQ(SysErrorMessage(ENOENT), "No such file or directory");
}

}  // namespace
