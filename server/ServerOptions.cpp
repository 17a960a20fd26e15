// The parser walks the arguments once, looking each up in the table and checking its value against the
// row's kind and bounds. The help and the man page render the same rows and sections.
#include "server/ServerOptions.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>
#include <sstream>

#include "server/Cors.h"

namespace server {

namespace {

// The project's VERSION, from the build.
constexpr std::string_view kVersion = RG_SERVER_VERSION;

// clang-format off
constexpr std::array kFlags = {
    ServerFlag{"--help", "", ServerFlagKind::Switch, 0, 0, "Show this help and exit.", "", ""},
    ServerFlag{"--version", "", ServerFlagKind::Switch, 0, 0, "Show the version and exit.", "", ""},
    ServerFlag{"--listen", "HOST:PORT", ServerFlagKind::Listen, 0, 65535,
               "The address and port to listen on; port 0 takes a free one (the start line names it).",
               "127.0.0.1:8080 (this machine only)", "an IPv4 address or [IPv6] address, a colon and a port 0 to 65535"},
    ServerFlag{"--database", "URL", ServerFlagKind::Database, 0, 0,
               "Where the players and scores are kept: sqlite:PATH, an embedded SQLite file, or "
               "postgresql://USER@HOST/NAME, a PostgreSQL 15 database that several servers can share.",
               "sqlite:DATA/games.sqlite", "sqlite:PATH or postgresql://..., at most 4095 bytes"},
    ServerFlag{"--data-dir", "DIR", ServerFlagKind::Path, 0, 0,
               "The server's directory: its SQLite file, key file and access log unless named; made if missing.",
               "./ringguard-server-data", "a directory name of at most 4095 bytes"},
    ServerFlag{"--key-file", "FILE", ServerFlagKind::Path, 0, 0,
               "The server's key: it signs the access tokens and keys the hashes of the players' secrets. "
               "Made at the first start, readable by its owner only; servers that share a database share it.",
               "DATA/server.key", "a file name of at most 4095 bytes"},
    ServerFlag{"--access-log", "FILE", ServerFlagKind::Path, 0, 0,
               "One line per request (no tokens, no bodies); '-' writes to standard error, 'off' writes none.",
               "DATA/access.log", "a file name, '-' or 'off'"},
    ServerFlag{"--workers", "N", ServerFlagKind::Whole, 1, 256, "Threads that serve connections.", "2",
               "a whole number from 1 to 256"},
    ServerFlag{"--max-connections", "N", ServerFlagKind::Whole, 1, 1000000,
               "Open connections at most; one more is answered 503 and closed.", "10000",
               "a whole number from 1 to 1000000"},
    ServerFlag{"--rate-per-address", "N", ServerFlagKind::Whole, 0, 1000000,
               "Requests a second one client address may make, in bursts of twice that; 0: no limit.", "200",
               "a whole number from 0 to 1000000"},
    ServerFlag{"--rate-per-player", "N", ServerFlagKind::Whole, 0, 1000000,
               "Requests a second one player may make, in bursts of twice that; 0: no limit.", "50",
               "a whole number from 0 to 1000000"},
    ServerFlag{"--trusted-proxy", "ADDR[,ADDR...]", ServerFlagKind::Addresses, 0, 0,
               "Reverse proxies in front of the server: for a request that comes from one of them, the last "
               "address of its X-Forwarded-For header is the client's, for the rate limit and the access log. "
               "From any other address the header is ignored.",
               "none (the connection's address is the client's)", "IP addresses separated by commas, at most 16"},
    ServerFlag{"--verifier", "PATH", ServerFlagKind::Path, 0, 0,
               "The program that plays each submitted replay again: a score is entered only when its replay "
               "ends in it. 'off' enters scores unverified, without replays required (for benchmarks and old "
               "clients).",
               "off: the game does not send its replays yet, so a server that asked for them would refuse its "
               "scores",
               "a file name (ringguard-verify beside ringguard-server, when it is built) or 'off'"},
    ServerFlag{"--verifiers", "N", ServerFlagKind::Whole, 1, 256,
               "Verifier processes, each playing one replay at a time (about one core each while busy).", "2",
               "a whole number from 1 to 256"},
    ServerFlag{"--verify-queue", "N", ServerFlagKind::Whole, 1, 100000,
               "Replays that may wait for a verifier; a submit beyond them is answered 503 with Retry-After.",
               "64", "a whole number from 1 to 100000"},
    ServerFlag{"--allow-origin", "ORIGIN[,ORIGIN...]", ServerFlagKind::Origins, 0, 0,
               "Origins whose browser pages may call the API (the game's page served from another address): "
               "their answers carry Access-Control-Allow-Origin and their preflights are answered.",
               "none (a page of another origin cannot read the answers)",
               "scheme://host[:port] separated by commas, at most 16, or * for every origin"},
    ServerFlag{"--header-timeout", "S", ServerFlagKind::Seconds, 0.1, 3600,
               "Seconds from a request's first byte to the end of its header; a slower client gets 408 and is cut off.",
               "10", "a decimal number from 0.1 to 3600"},
    ServerFlag{"--body-timeout", "S", ServerFlagKind::Seconds, 0.1, 3600,
               "Seconds from the end of a header to the end of its body.", "10", "a decimal number from 0.1 to 3600"},
    ServerFlag{"--idle-timeout", "S", ServerFlagKind::Seconds, 0.1, 86400,
               "Seconds a kept-alive connection may wait for its next request.", "60",
               "a decimal number from 0.1 to 86400"},
};
// clang-format on

constexpr std::size_t kMaxPath = 4095;

// Makes user input fit for a one-line error message. Control bytes below 0x20 and DEL become '?',
// so a newline inside an argument cannot split the message, while bytes from 0x80 up pass
// unchanged. Only the first 64 bytes are kept; a longer input ends in "..." inside the closing
// quote.
std::string Shown(std::string_view s) {
  std::string out = "'";
  for (std::size_t i = 0; i < s.size() && i < 64; ++i) {
    // The cast keeps bytes from 0x80 up positive where char is signed; otherwise they would
    // compare below 0x20 and turn into '?'.
    const auto c = static_cast<unsigned char>(s[i]);
    out += c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
  }
  return out + (s.size() > 64 ? "...'" : "'");
}

// Accepts decimal digits and, when `fraction` is set, a single point anywhere among them: "10",
// "0.5", ".5" and "5." pass. Signs, spaces, exponents, "inf" and "nan" are refused here, before a
// more lenient number reader sees them.
bool Digits(std::string_view t, bool fraction) {
  bool point = false;
  std::size_t digits = 0;
  for (char c : t) {
    if (c >= '0' && c <= '9')
      ++digits;
    else if (c == '.' && fraction && !point)
      point = true;
    else
      return false;
  }
  // At least one digit is needed, so the empty string and a lone "." are refused.
  return digits > 0;
}

// Reads a decimal number and returns it only when it lies within min and max, both included. For
// --workers, with bounds 1 and 256, "256" gives 256 while "0" and "257" give nullopt. Callers
// treat nullopt as an invalid value, whatever the reason.
std::optional<double> Number(std::string_view t, bool fraction, double min, double max) {
  if (!Digits(t, fraction)) return std::nullopt;
  double v = 0;
  if (fraction) {
    // Digits has already ruled out everything but digits and one point, so the stream has no
    // trailing text to leave unread.
    std::istringstream in{std::string(t)};
    in >> v;
  } else {
    // Whole numbers go through long long, so one with too many digits, such as
    // 99999999999999999999, comes back as a range error and is refused instead of wrapping to a
    // value that might fit the bounds.
    long long n = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
    if (ec != std::errc() || p != t.data() + t.size()) return std::nullopt;
    v = static_cast<double>(n);
  }
  if (!std::isfinite(v) || v < min || v > max) return std::nullopt;
  return v;
}

// Looks for an exact, case-sensitive match, so abbreviations are not taken. The pointer leads into
// the constant table and stays valid for the whole run; null means that no row has the name.
const ServerFlag* Find(std::string_view name) {
  for (const auto& f : kFlags)
    if (f.name == name) return &f;
  return nullptr;
}

// Counts the fewest single-character insertions, deletions and replacements that turn `a` into
// `b`, with one row of the usual edit-distance table instead of the full grid. "--worker" against
// "--workers" gives 1, a single insertion. Swapping two neighbouring letters counts as 2.
std::size_t Distance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  // Turning an empty prefix of `a` into the first j characters of `b` takes j insertions.
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // `diag` holds the cell up and to the left. It has to be saved before row[0] is overwritten,
    // since the row is updated in place.
    std::size_t diag = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // The old row[j] is the cell above. It is kept because it becomes the diagonal of the next
      // column once row[j] has its new value.
      const std::size_t up = row[j];
      // The three candidates are, in order, deleting from `a`, inserting from `b`, and replacing,
      // which costs nothing when the characters are equal.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diag = up;
    }
  }
  return row[b.size()];
}

// A list separated by commas, at most 16 entries, each one that `valid` takes; `out` is set only when
// the whole list is.
template <typename Valid>
bool CommaList(const std::string& v, std::vector<std::string>& out, Valid valid) {
  // Collects into a local list, so that a bad entry late in the value leaves `out` as it was.
  std::vector<std::string> list;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = v.find(',', start);
    // Entries are taken as they stand, without trimming spaces. Neighbouring commas or one at the
    // end produce an empty entry, which also goes to `valid`: "a,,b" is tried as "a", "" and "b".
    std::string one = v.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (!valid(one)) return false;
    list.push_back(std::move(one));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (list.size() > 16) return false;
  // Replaces the earlier list rather than adding to it, so a repeated list flag keeps just its
  // last value.
  out = std::move(list);
  return true;
}

// Checks `v` by the row's kind and stores it in the field chosen by the row's name; false means
// refused, with `o` unchanged. A new row in the table needs its own name line here too: without
// one, a Whole, Seconds or Path value would be accepted and stored nowhere.
bool SetValue(const ServerFlag& f, const std::string& v, ServerOptions& o) {
  const std::string_view name = f.name;
  switch (f.kind) {
    case ServerFlagKind::Whole: {
      const auto n = Number(v, false, f.min, f.max);
      if (!n) return false;
      // The cast cannot overflow, because Number has held the value to the row's bounds and the
      // largest one among the Whole rows is 1000000.
      const int i = static_cast<int>(*n);
      if (name == "--workers") o.workers = i;
      if (name == "--max-connections") o.maxConnections = i;
      if (name == "--rate-per-address") o.ratePerAddress = i;
      if (name == "--rate-per-player") o.ratePerPlayer = i;
      if (name == "--verifiers") o.verifiers = i;
      if (name == "--verify-queue") o.verifyQueue = i;
      return true;
    }
    case ServerFlagKind::Seconds: {
      const auto s = Number(v, true, f.min, f.max);
      if (!s) return false;
      if (name == "--header-timeout") o.headerSeconds = *s;
      if (name == "--body-timeout") o.bodySeconds = *s;
      if (name == "--idle-timeout") o.idleSeconds = *s;
      return true;
    }
    case ServerFlagKind::Listen: {
      // Splits at the last colon, since an IPv6 address has colons of its own: "[::1]:8080" gives
      // host "[::1]" and port "8080". A colon at position 0 would leave an empty host and is
      // refused, which also makes host.front() below valid.
      std::size_t colon = v.rfind(':');
      if (colon == std::string::npos || colon == 0) return false;
      std::string host = v.substr(0, colon);
      if (host.front() == '[') {
        // Fewer than three characters would mean nothing between the brackets, as in "[]:80".
        if (host.size() < 3 || host.back() != ']') return false;
        // The brackets belong to the command line's notation only; o.host gets the bare address,
        // "::1" for "[::1]".
        host = host.substr(1, host.size() - 2);
      }
      const auto port = Number(std::string_view(v).substr(colon + 1), false, f.min, f.max);
      if (!port || host.size() > 64) return false;
      // Only hex digits, dots and colons pass, so a host name such as "localhost" is refused; the
      // option takes numeric addresses.
      for (char c : host)
        if (!(std::isxdigit(static_cast<unsigned char>(c)) || c == '.' || c == ':')) return false;
      // Host and port are stored together after both have passed, so a bad port does not leave a
      // new host behind.
      o.host = host;
      o.port = static_cast<int>(*port);
      return true;
    }
    case ServerFlagKind::Database:
      // The prefix decides which database is meant, so it is required, in lower case. A bare
      // "sqlite:" names no file and is refused.
      if (v.size() > kMaxPath || !(v.starts_with("sqlite:") || v.starts_with("postgresql://")) ||
          v == "sqlite:")
        return false;
      o.database = v;
      return true;
    case ServerFlagKind::Path:
      // An empty path is refused because an empty field in ServerOptions already means that the
      // default applies.
      if (v.empty() || v.size() > kMaxPath) return false;
      if (name == "--data-dir") o.dataDir = v;
      if (name == "--key-file") o.keyFile = v;
      if (name == "--access-log") o.accessLog = v;
      if (name == "--verifier") o.verifier = v;
      return true;
    case ServerFlagKind::Addresses:
      return CommaList(v, o.trustedProxies, [](const std::string& one) {
        // Entries are checked by length and alphabet, so a proxy has to be given by its address:
        // "proxy.local" fails at its first letter.
        if (one.empty() || one.size() > 45) return false;
        for (char c : one)
          if (!(std::isxdigit(static_cast<unsigned char>(c)) || c == '.' || c == ':')) return false;
        return true;
      });
    case ServerFlagKind::Origins:
      // CheckOrigin returns text that is empty when the origin is accepted. That text is dropped
      // here, and the parser's message names the row's bounds instead.
      return CommaList(v, o.allowOrigins, [](const std::string& one) { return CheckOrigin(one).empty(); });
    // ParseServerOptions deals with switches before it calls this function, so a switch that
    // arrives here is refused.
    case ServerFlagKind::Switch:
      break;
  }
  return false;
}

// One entry of a section: `term` is printed on a line of its own, with `text` indented below it.
struct Item {
  std::string term, text;
};
// A titled group of entries after the options. Both renderers go through the items in the order
// they are listed.
struct Section {
  std::string title, intro;
  std::vector<Item> items;
};

// Has no full stop at the end, because the help adds one after it while the NAME line of the man
// page uses it bare.
constexpr std::string_view kSummary = "the games server that RingGuard players share";

// Plain text without line breaks or markup: the help wraps it, and the man page escapes it through
// Roff and leaves the filling to the formatter.
std::string Description() {
  return "ringguard-server keeps the players, the three level leaderboards (all time, this ISO week and "
         "this UTC day) and the seven achievements of RingGuard for many players at once, and serves them "
         "as JSON over HTTP/1.1 under /v1 (docs/server-api.md). With --verifier, every submitted score "
         "carries "
         "the replay of its game, which a pool of verifier processes plays again: only a score that the "
         "replay ends in is entered, and the replay of each all-time entry is kept for anyone to watch. It "
         "starts on an "
         "embedded SQLite file in its "
         "data directory; several servers can share one PostgreSQL database and one key file.";
}

// Texts here are written once for both outputs, so they must stay free of roff escapes; Roff would
// print a backslash literally. Sections appear in this order in the help and in the man page.
std::vector<Section> Sections() {
  return {
      {"Signals",
       "",
       {{"SIGTERM, SIGINT",
         "Stop: no new connections, every request already read is answered, the database's last writes are "
         "committed, exit status 0."}}},
      {"Files",
       "",
       {{"DATA/games.sqlite", "The embedded database (with its -wal and -shm files)."},
        {"DATA/server.key",
         "The server's key, mode 0600; it is never logged. Losing it signs every player out "
         "and makes their secrets unusable."},
        {"DATA/access.log", "One line per request."}}},
      {"Environment",
       "",
       {{"RINGGUARD_TEST_CLOCK_FILE",
         "For tests only, never in production: the server's clock reads its time from the first line of this "
         "file (Unix seconds or 2027-01-03T23:59:59Z), read again whenever the file changes."}}},
      {"Exit status",
       "",
       {{"0", "Stopped by SIGTERM or SIGINT."},
        {"1",
         "Could not start: the data directory, the key file, the database or the address cannot be used, "
         "or the database has a newer schema than this server."},
        {"2", "Refused: a bad flag or value."}}},
      {"Examples",
       "",
       {{"ringguard-server", "Serve on 127.0.0.1:8080 from ./ringguard-server-data."},
        {"ringguard-server --listen 0.0.0.0:8080 --data-dir /var/lib/ringguard-server",
         "Serve every interface (behind a reverse proxy that terminates TLS)."},
        {"ringguard-server --database postgresql://ringguard@db/ringguard --key-file "
         "/etc/ringguard/server.key",
         "One of several servers on one PostgreSQL database."}}},
  };
}

// Gives "--workers N" for an option and just "--help" for a switch, whose placeholder is empty.
std::string FlagTerm(const ServerFlag& f) {
  return std::string(f.name) + (f.value.empty() ? "" : " " + std::string(f.value));
}

// Joins help, default and bounds into one paragraph. For --workers it reads "Threads that serve
// connections. Default: 2. Takes a whole number from 1 to 256." The full stops are added here, so
// `fallback` and `bounds` in the table must not end with one.
std::string FlagDetails(const ServerFlag& f) {
  std::string out(f.help);
  if (!f.fallback.empty()) out += " Default: " + std::string(f.fallback) + ".";
  if (!f.bounds.empty()) out += " Takes " + std::string(f.bounds) + ".";
  return out;
}

// Fills lines greedily up to `width` bytes, indent included. The first line gets no indent of its
// own: the caller has to write it, and `col` starts at `indent` on that understanding. Runs of
// white space shrink to one space, and the result has no newline at its end.
std::string Wrap(const std::string& text, std::size_t indent, std::size_t width) {
  std::string out, word;
  std::size_t col = indent;
  std::istringstream in(text);
  bool first = true;
  while (in >> word) {
    // The 1 is the space before the word. At width 100 and column 95, a word of four still fits
    // (95 + 1 + 4 = 100), while one of five moves to the next line. A word wider than a line is
    // not split and sticks out.
    if (!first && col + 1 + word.size() > width) {
      out += "\n" + std::string(indent, ' ');
      col = indent;
    } else if (!first) {
      out += ' ';
      ++col;
    }
    out += word;
    col += word.size();
    first = false;
  }
  return out;
}

// Escapes plain text for roff: a backslash becomes \e, and a hyphen becomes \-, which keeps option
// names such as --help as real minus signs that can be searched and copied.
std::string Roff(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '\\')
      out += "\\e";
    else if (c == '-')
      out += "\\-";
    else
      out += c;
  }
  // A line that begins with a dot or an apostrophe is a roff request and would vanish from the
  // page; the zero-width \& in front makes it text. Only the start of the string is looked at, so
  // `s` must be a single line.
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
  return out;
}

std::string Upper(std::string s) {
  // toupper is undefined for negative values other than EOF, hence the cast to unsigned char.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// The span views the constant table without copying it, so it stays valid for the whole run.
std::span<const ServerFlag> ServerFlags() {
  return kFlags;
}

// Applies the arguments from left to right and stops at the first refusal, with one line in
// `error`. Flags before the bad one have already been written to `out`, so it should not be used
// after false. --help and --version only set their fields; later arguments are still checked.
bool ParseServerOptions(const std::vector<std::string>& args, ServerOptions& out, std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const std::size_t eq = arg.find('=');
    const std::string name = arg.substr(0, eq);
    const ServerFlag* f = Find(name);
    if (!f) {
      // Shown cleans and shortens the name; the substr then takes off the quotes it adds. Stray
      // words without dashes end up here too, since there are no positional arguments.
      error = "unknown option: " + Shown(name).substr(1, Shown(name).size() - 2);
      std::string_view best;
      // Starting at 3 means that only a flag at most two edits away is suggested. The comparison
      // is strict, so the earlier row wins a tie: "--verifer" is 1 from --verifier and 2 from
      // --verifiers, and the first is offered.
      std::size_t bestDistance = 3;
      for (const auto& k : kFlags) {
        const std::size_t d = Distance(name, k.name);
        if (d < bestDistance) bestDistance = d, best = k.name;
      }
      if (!best.empty()) error += " (did you mean " + std::string(best) + "?)";
      return false;
    }
    if (f->kind == ServerFlagKind::Switch) {
      // Even "--help=" is refused, because the '=' alone counts as giving a value.
      if (eq != std::string::npos) {
        error = std::string(f->name) + " takes no value";
        return false;
      }
      if (f->name == "--help") out.help = true;
      if (f->name == "--version") out.version = true;
      continue;
    }
    std::string value;
    // "--listen=" supplies an empty value, which SetValue then refuses as invalid; it is not
    // reported as missing.
    if (eq != std::string::npos) {
      value = arg.substr(eq + 1);
    } else if (i + 1 < args.size() && !args[i + 1].starts_with("--")) {
      // Steps over the argument just used, so the loop does not read it as a flag. The test above
      // leaves arguments starting with "--" alone: "--workers --help" reports a missing value,
      // while "--access-log -" works.
      value = args[++i];
    } else {
      error = "missing value for " + std::string(f->name) + " (" + std::string(f->value) + ")";
      return false;
    }
    if (!SetValue(*f, value, out)) {
      error = "invalid value for " + std::string(f->name) + ": " + Shown(value) + " (takes " +
              std::string(f->bounds) + ")";
      return false;
    }
  }
  return true;
}

std::string ServerVersionText() {
  return "ringguard-server " + std::string(kVersion);
}

std::string ServerUsageText() {
  // The width counts bytes and includes the indent, which must match the spaces written before
  // each Wrap call below.
  constexpr std::size_t kWidth = 100, kIndent = 6;
  std::ostringstream out;
  out << "ringguard-server " << kVersion << ": " << kSummary << ".\n\n"
      << Wrap(Description(), 0, kWidth) << "\n\n"
      << "Usage: ringguard-server [OPTION]...\n"
      << "Every option takes its value as --option VALUE or --option=VALUE; numbers are "
         "decimal.\n\nOptions\n";
  for (const auto& f : kFlags)
    out << "  " << FlagTerm(f) << "\n"
        << std::string(kIndent, ' ') << Wrap(FlagDetails(f), kIndent, kWidth) << "\n";
  for (const auto& s : Sections()) {
    out << "\n" << s.title << "\n";
    for (const auto& item : s.items)
      out << "  " << item.term << "\n"
          << std::string(kIndent, ' ') << Wrap(item.text, kIndent, kWidth) << "\n";
  }
  out << "\nThe manual page, ringguard-server(8), says the same.\n";
  return out.str();
}

// Builds the page from the rows and sections the help uses. Table texts go through Roff, while the
// fixed strings here carry their roff escapes already and must not be passed through it.
std::string ServerManPageText() {
  std::ostringstream out;
  out << ".\\\" The manual page of ringguard-server, made from its --help text at build time.\n"
      << ".TH RINGGUARD-SERVER 8 \"\" \"RingGuard " << kVersion << "\" \"System administration\"\n"
      << ".SH NAME\nringguard-server \\- " << Roff(kSummary) << "\n"
      << ".SH SYNOPSIS\n.B ringguard-server\n[\\fIOPTION\\fR]...\n"
      << ".SH DESCRIPTION\n"
      << Roff(Description()) << "\n"
      << ".SH OPTIONS\nEvery option takes its value as \\fB\\-\\-option\\fR \\fIVALUE\\fR or "
         "\\fB\\-\\-option\\fR=\\fIVALUE\\fR; numbers are decimal.\n";
  for (const auto& f : kFlags) {
    // .TP takes the next line as the tag and what follows as its indented body, so the term must
    // stay on one line. \fB, \fI and \fR switch to bold, italic and roman.
    out << ".TP\n\\fB" << Roff(f.name) << "\\fR";
    if (!f.value.empty()) out << " \\fI" << Roff(f.value) << "\\fR";
    out << "\n" << Roff(FlagDetails(f)) << "\n";
  }
  for (const auto& s : Sections()) {
    out << ".SH " << Upper(s.title) << "\n";
    for (const auto& item : s.items)
      out << ".TP\n\\fB" << Roff(item.term) << "\\fR\n" << Roff(item.text) << "\n";
  }
  return out.str();
}

}  // namespace server
