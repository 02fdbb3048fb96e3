// References of a page or style sheet to other addresses: which ones name a place by
// themselves, and the absolute URL that a relative one means. Plain text work on CP932 byte
// strings: nothing is decoded, and "&amp;" in a query stays as it is written.
#pragma once

#include <string>

#include "web/NVKWebUtils.h"

// True when the reference begins with a scheme and ":" ("http:", "data:", "mailto:"):
// it names its target by itself and leads nowhere in the saved files.
bool HasURLScheme(const std::string& reference);

// The absolute URL that reference means in a document whose own URL is baseURL (an
// absolute URL with "://"), resolved as a browser resolves it: a scheme keeps the
// reference whole; "//" takes the base's scheme; "/" the base's host; "?" the base's path;
// "#" the whole base; a path the base's folder, with "." and ".." segments applied.
std::string ResolveReference(const std::string& baseURL, const std::string& reference);

// The parameters of a query read with both separators, "&amp;" as the server writes it
// inside HTML and a bare "&" as some links mix into it.
TNVKHashedStringList SplitQueryBothSeparators(const std::string& query);
