#pragma once
// A server's list of finished villages, read from one list page: the villages it links and
// the further pages of the same list. A pure function of the page's text and URLs; texts
// are CP932 byte strings.

#include <string>
#include <vector>

struct TListedVillage {
  int Vid = 0;
  // The text of the first link to the village that asks for no cmd= view, tags left out
  // and blanks joined; empty when every link to it asks for one.
  std::string Title;
  bool operator==(const TListedVillage&) const = default;
};

struct TVillageListPage {
  std::vector<TListedVillage> Villages;  // in the page's order, each once
  std::vector<std::string> Pages;        // further list pages, absolute, in the order found
};

// The links of a list page whose own URL is pageURL. listURL is the first page of the list
// (the server's URL with its list query): a village link leads to its CGI with a number in
// vid=, a further page to the same CGI with every parameter of the list's query and no
// vid=. Fragments are dropped and "&amp;" in a link reads as "&".
TVillageListPage ReadVillageList(const std::string& text, const std::string& pageURL,
                                 const std::string& listURL);
