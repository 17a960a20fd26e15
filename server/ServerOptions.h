#pragma once
/// The command line of `ringguard-server`, in the game's style: one table (ServerFlags()) of every
/// flag with its value, default, bounds and help, from which the parser, `--help` and the man page are
/// all made. `--flag value` and `--flag=value` mean the same; numbers are decimal, within their bounds;
/// a flag given twice: the last one wins; an unknown flag is refused with the nearest one suggested.
/// Every refusal is one line naming the flag (exit status 2).
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace server {

struct ServerOptions {
  std::string host = "127.0.0.1";
  int port = 8080;
  std::string database;  ///< empty: sqlite:DATA/games.sqlite
  std::string dataDir = "ringguard-server-data";
  std::string keyFile;    ///< empty: DATA/server.key
  std::string accessLog;  ///< empty: DATA/access.log; "-": standard error; "off": none
  int workers = 2;
  int maxConnections = 10000;
  double ratePerAddress = 200;
  double ratePerPlayer = 50;
  std::vector<std::string> trustedProxies;  ///< addresses whose X-Forwarded-For names the client
  std::vector<std::string> allowOrigins;    ///< origins whose browser pages may call the API
  double headerSeconds = 10, bodySeconds = 10, idleSeconds = 60;
  std::string verifier;  ///< empty: ringguard-verify beside the server; "off": scores are not verified
  int verifiers = 2;
  int verifyQueue = 64;
  bool help = false, version = false;
};

enum class ServerFlagKind { Switch, Whole, Seconds, Listen, Database, Path, Addresses, Origins };

struct ServerFlag {
  std::string_view name;
  std::string_view value;  ///< placeholder; empty for a switch
  ServerFlagKind kind = ServerFlagKind::Switch;
  double min = 0, max = 0;
  std::string_view help;
  std::string_view fallback;
  std::string_view bounds;
};

std::span<const ServerFlag> ServerFlags();
bool ParseServerOptions(const std::vector<std::string>& args, ServerOptions& out, std::string& error);
std::string ServerUsageText();
std::string ServerVersionText();
/// The man page, section 8, in roff, from the same table and sections as the help.
std::string ServerManPageText();

}  // namespace server
