#include "cli/CliText.h"

#include <libintl.h>
#include <locale.h>

#include <vector>

#include "config/NVKSysUtils.h"
#include "config/NVKTextCodec.h"

namespace {

constexpr const char* Domain = "naveko-cli";

// The catalogues, <language>/LC_MESSAGES/naveko-cli.mo, lie in "locale/" beside the
// executable of a build tree or an unpacked program, else in the installed prefix's folder.
std::string CatalogueFolder() {
  const std::string beside = ExecutableFolderOnDisk() + "locale";
  return DirectoryExists(UTF8ToCP932(beside)) ? beside : NAVEKO_INSTALL_LOCALEDIR;
}

// The user's messages locale (LC_ALL, LC_MESSAGES or LANG), with the catalogue's folder
// bound: made once, so that a run speaks one language. Its texts come as UTF-8 whatever the
// locale's charset. Nothing when the locale is not installed. The global locale takes the
// user's messages for the moment of a copy (glibc's newlocale would keep a copy of LOCPATH
// that it never frees).
locale_t MessagesLocale() {
  static const locale_t messages = [] {
    bindtextdomain(Domain, CatalogueFolder().c_str());
    bind_textdomain_codeset(Domain, "UTF-8");
    const std::string before = setlocale(LC_MESSAGES, nullptr);
    if (setlocale(LC_MESSAGES, "") == nullptr) return static_cast<locale_t>(0);
    const locale_t copy = duplocale(LC_GLOBAL_LOCALE);
    setlocale(LC_MESSAGES, before.c_str());
    return copy;
  }();
  return messages;
}

// The translation of singular (or plural, for count) as the UTF-8 catalogue holds it. Only
// this lookup runs in the user's messages locale: the process stays in the "C" locale, so
// numbers, the engine and the system's error texts (strerror) read the same everywhere.
std::string Lookup(const char* singular, const char* plural, unsigned long count) {
  const locale_t messages = MessagesLocale();
  if (messages == static_cast<locale_t>(0)) return count == 1 ? singular : plural;
  const locale_t before = uselocale(messages);
  std::string text = dngettext(Domain, singular, plural, count);
  uselocale(before);
  return text;
}

// format (CP932) with "{1}", "{2}", ... replaced by the arguments in their order.
std::string ReplaceArgs(const std::string& format, std::initializer_list<std::string> args) {
  const std::vector<std::string> values(args);
  std::string result;
  for (size_t i = 0; i < format.size(); ++i) {
    // A "{" may be the second byte of a CP932 character.
    if (IsCP932LeadByte(static_cast<unsigned char>(format[i])) && i + 1 < format.size()) {
      result += format.substr(i++, 2);
      continue;
    }
    const size_t close = format.find('}', i);
    if (format[i] == '{' && close != std::string::npos && close > i + 1 && close < i + 5 &&
        format.find_first_not_of("0123456789", i + 1) == close) {
      const size_t number = std::stoul(format.substr(i + 1, close - i - 1));
      if (number >= 1 && number <= values.size()) {
        result += values[number - 1];
        i = close;
        continue;
      }
    }
    result += format[i];
  }
  return result;
}

}  // namespace

void ReadCliLanguage() { MessagesLocale(); }

std::string Tr(const char* text) { return UTF8ToCP932(Lookup(text, text, 1)); }

std::string TrArgs(const char* text, std::initializer_list<std::string> args) {
  return ReplaceArgs(Tr(text), args);
}

std::string TrCount(const char* singular, const char* plural, long long count) {
  const unsigned long n = static_cast<unsigned long>(count < 0 ? -count : count);
  return ReplaceArgs(UTF8ToCP932(Lookup(singular, plural, n)), {std::to_string(count)});
}
