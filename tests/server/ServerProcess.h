#pragma once
// The real ringguard-server as a child process on 127.0.0.1 (a free port), and a small HTTP/1.1
// client over plain sockets, for the tests that speak to it.
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace servertest {

struct Response {
  int status = 0;                              ///< 0: no answer (connection closed or timed out)
  std::map<std::string, std::string> headers;  ///< lower-case names
  std::string body;
};

/// Sends `raw` bytes on a fresh connection and reads one answer (until the body's Content-Length, or
/// until the server closes).
Response Exchange(int port, const std::string& raw, double timeoutSeconds = 10);
/// One request with a JSON body (none when empty) and an optional bearer token.
Response Request(int port, const std::string& method, const std::string& target, const std::string& body = "",
                 const std::string& token = "");

/// A JSON field's raw text from a flat answer ("id" → "42", "token" → the string without quotes).
std::string Field(const std::string& json, const std::string& key);

class ServerProcess {
 public:
  /// Starts the server on `dataDir` with the extra flags and environment ("NAME=value"); waits for its
  /// start line. ok() tells whether it is listening.
  ServerProcess(const std::filesystem::path& dataDir, std::vector<std::string> flags = {},
                std::vector<std::string> env = {});
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  bool ok() const { return port_ > 0; }
  int port() const { return port_; }
  pid_t pid() const { return pid_; }
  /// Sends the signal and waits for the exit; the exit status (or 128 + signal).
  int Stop(int signal);
  /// Everything the server wrote on standard error so far (after it exited: all of it).
  std::string Errors() const;
  /// The start line, or the first lines of the output when it did not start.
  const std::string& startOutput() const { return startOutput_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  std::filesystem::path errFile_;
  std::string startOutput_;
};

/// The storage engine the test binary's servers run on: "sqlite", or "postgresql" when
/// RINGGUARD_TEST_POSTGRESQL is set (then each data directory has a database on a private cluster).
std::string TestEngine();

/// Runs the server binary to its end with these flags; the exit status, with its output in `out`.
int RunServer(const std::vector<std::string>& flags, std::string& out, std::vector<std::string> env = {});

/// A player made and signed in: id, secret, token.
struct Player {
  std::string id, secret, token;
};
Player NewPlayer(int port);

/// A fresh directory under the system's temporary one, removed by the destructor.
class TempDir {
 public:
  explicit TempDir(const std::string& name);
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace servertest
