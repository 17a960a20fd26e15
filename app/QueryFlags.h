#pragma once
/// The page's address carries the command line: "?seed=3&autoplay=1&scene=Sandbox" becomes
/// --seed 3 --autoplay --scene Sandbox, which then goes through the command line's own parser (and
/// its messages). Plain code, so the desktop's tests check it too.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace app {

/// Splits a query string (without the "?") into decoded name/value pairs: "a=1&b&c=%20x+y" gives
/// a:"1", b:"", c:" x y". False with a reason on a malformed %-escape.
bool ParseQuery(std::string_view query, std::vector<std::pair<std::string, std::string>>& out,
                std::string& error);

/// The command-line arguments of a query. Whether a flag takes a value is the parser's to say: a flag
/// it accepts alone is a switch ("=1", "=true" or nothing turns it on, "=0" or "=false" leaves it out).
/// Flags that mean nothing in a page (--headless, --data-dir, --script ...) are refused. A name that is
/// no flag at all (a shared link's utm_source, fbclid) is left out and listed in `ignored`, when given.
/// False with a one-line reason, worded as the command line's messages are.
bool QueryToArguments(std::string_view query, std::vector<std::string>& args, std::string& error,
                      std::vector<std::string>* ignored = nullptr);

}  // namespace app
