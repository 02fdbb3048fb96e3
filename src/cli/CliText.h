#pragma once
// naveko-cli's own texts (usage, help, batch-file errors, the summary, list and verify) in
// the language of the user's locale. The system's own messages (the job's log lines and the
// engine's error texts) never pass through here: they read the same in every locale.
// Every own text is written in English at its call, inside Tr, TrArgs or TrCount, which is
// how the catalogue's extraction finds it. The texts come back in CP932, as every text
// inside the program, for the terminal window to write as UTF-8.

#include <initializer_list>
#include <string>

// Reads the user's locale for the texts of the run, before the run starts threads (the
// reading switches the process's messages locale for a moment); the first text reads it
// otherwise. The language stays for the run.
void ReadCliLanguage();
// The text in the user's language: the catalogue's translation when LC_ALL, LC_MESSAGES,
// LANG or LANGUAGE ask for a language that has one, else the text itself.
std::string Tr(const char* text);
// The text in the user's language with "{1}", "{2}", ... replaced by the arguments (CP932)
// in their order, so that a translation may place them otherwise. A number outside the
// arguments stays as it is.
std::string TrArgs(const char* text, std::initializer_list<std::string> args);
// The singular or the plural text for count (as the language forms its plurals), in the
// user's language, with "{1}" replaced by count.
std::string TrCount(const char* singular, const char* plural, long long count);
