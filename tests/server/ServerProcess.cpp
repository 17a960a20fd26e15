/*
 * Starts the server binary as a child process and speaks HTTP to it over loopback. A long-lived
 * server reports its port on its first output line, and the constructor waits for that line; a run
 * to the end collects the output and the exit status instead. Requests are built as text, sent on
 * a new connection each, and the growing answer is parsed again after every read until it is
 * whole. Standard error goes to a file next to the data directory, which outlives the process and
 * is removed with the temporary directory.
 */
#include "server/ServerProcess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/PgCluster.h"

namespace servertest {

namespace {

// With RINGGUARD_TEST_POSTGRESQL=1 in the environment every server of the test binary runs on the
// binary's private PostgreSQL cluster instead of SQLite, on a database of its data directory's own:
// a restart on the same directory finds what it wrote.
std::vector<std::string> DatabaseFlags(const std::filesystem::path& dataDir) {
  if (TestEngine() != "postgresql") return {};
  static std::map<std::string, std::string> databases;
  // The directory's path is the key and the map lasts as long as the test binary, so tests need
  // directories of different names to get databases of their own.
  std::string& url = databases[dataDir.string()];
  if (url.empty()) url = testsupport::PgCluster::Shared().FreshDatabase();
  return {"--database", url};
}

// The steady clock does not jump when the system time is set, so deadlines hold. Only differences
// between two values mean anything.
double Seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int Connect(int port) {
  // Close-on-exec keeps a server started later from inheriting the connection, which would hold it
  // open after this side has closed it. The caller owns the returned descriptor; -1 means no
  // connection.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Parses an answer held whole in `data`; false while it is not whole yet.
bool ParseResponse(const std::string& data, bool closed, Response& out) {
  const std::size_t end = data.find("\r\n\r\n");
  if (end == std::string::npos) return false;
  Response r;
  std::istringstream head(data.substr(0, end));
  std::string line;
  std::getline(head, line);
  // "HTTP/1.1 200" is 12 characters long and its status begins at index 9, so a shorter first line
  // has no full status.
  if (line.size() < 12) return false;
  r.status = std::atoi(line.c_str() + 9);
  while (std::getline(head, line)) {
    // getline cuts at the line feed and leaves the carriage return, which would otherwise end up
    // in the header's value.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string value = line.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.erase(value.begin());
    r.headers[name] = value;
  }
  // A 100 is an interim answer with the real one behind it. Parsing goes on after its blank line,
  // whose two line ends are the 4 characters skipped.
  if (r.status == 100) return ParseResponse(data.substr(end + 4), closed, out);
  const auto length = r.headers.find("content-length");
  if (length != r.headers.end()) {
    const std::size_t n = std::stoul(length->second);
    // With the blank line at index 100 and a length of 20, the answer is whole at 124 bytes; until
    // then the caller reads on.
    if (data.size() < end + 4 + n) return false;
    r.body = data.substr(end + 4, n);
  } else {
    // Without a Content-Length only the close marks the body's end.
    if (!closed) return false;
    r.body = data.substr(end + 4);
  }
  // The result is handed over only when whole, so after a failure the caller's status stays 0.
  out = std::move(r);
  return true;
}

}  // namespace

Response Exchange(int port, const std::string& raw, double timeoutSeconds) {
  Response out;
  const int fd = Connect(port);
  if (fd < 0) return out;
  std::size_t sent = 0;
  while (sent < raw.size()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error; without it SIGPIPE would
    // end the test binary.
    const ssize_t n = ::send(fd, raw.data() + sent, raw.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;  // the server may answer and close before it reads everything
    sent += static_cast<std::size_t>(n);
  }
  std::string data;
  const double deadline = Seconds() + timeoutSeconds;
  char buf[65536];
  while (Seconds() < deadline) {
    // The wait is cut into steps of 50 ms so that the deadline is looked at again even when
    // nothing arrives. The deadline covers the reading, not the sending above.
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) {
      // The server has closed, so what is there is parsed a last time, now accepting a body
      // without a length. An answer cut short leaves the status at 0.
      ParseResponse(data, true, out);
      break;
    }
    data.append(buf, static_cast<std::size_t>(n));
    if (ParseResponse(data, false, out)) break;
  }
  ::close(fd);
  return out;
}

Response Request(int port, const std::string& method, const std::string& target, const std::string& body,
                 const std::string& token) {
  std::string raw = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
  if (!token.empty()) raw += "Authorization: Bearer " + token + "\r\n";
  // A POST or PUT without a body still states a length of 0, so the server need not guess whether
  // one follows.
  if (!body.empty() || method == "POST" || method == "PUT")
    raw += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
  raw += "\r\n" + body;
  return Exchange(port, raw);
}

// A text search, not a JSON parser: the first match wins, no space may follow the colon, and
// escapes stay as they are. From {"id":42,"name":"A"} the key id gives 42 and name gives A. A
// missing key gives an empty string.
std::string Field(const std::string& json, const std::string& key) {
  const std::string tag = "\"" + key + "\":";
  const std::size_t at = json.find(tag);
  if (at == std::string::npos) return {};
  std::size_t i = at + tag.size();
  if (i < json.size() && json[i] == '"') {
    const std::size_t end = json.find('"', i + 1);
    return json.substr(i + 1, end - i - 1);
  }
  std::size_t end = i;
  while (end < json.size() && json[end] != ',' && json[end] != '}' && json[end] != ']') ++end;
  return json.substr(i, end - i);
}

std::string TestEngine() {
  // Only the variable's presence counts, so setting it to 0 also selects PostgreSQL.
  return std::getenv("RINGGUARD_TEST_POSTGRESQL") ? "postgresql" : "sqlite";
}

ServerProcess::ServerProcess(const std::filesystem::path& dataDir, std::vector<std::string> flags,
                             std::vector<std::string> env) {
  errFile_ = dataDir.string() + ".stderr";
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return;
  std::vector<std::string> args = {RG_SERVER_BINARY, "--data-dir", dataDir.string(), "--listen",
                                   "127.0.0.1:0"};
  args.insert(args.end(), flags.begin(), flags.end());
  // The flag is recognised as an element of its own, so a test that names its database passes
  // "--database" and the value separately.
  if (std::find(flags.begin(), flags.end(), "--database") == flags.end()) {
    const auto database = DatabaseFlags(dataDir);
    args.insert(args.end(), database.begin(), database.end());
  }
  // The tests of scores without replays run unverified; those of verification name their verifier.
  if (std::find(flags.begin(), flags.end(), "--verifier") == flags.end()) {
    args.push_back("--verifier");
    args.push_back("off");
  }
  pid_ = ::fork();
  // The copies made by dup2 survive the exec, while the pipe's own descriptors are closed by it.
  // putenv keeps the pointers it is given, and these strings stay alive until the exec.
  if (pid_ == 0) {
    ::dup2(out[1], 1);
    const int err = ::open(errFile_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    ::dup2(err, 2);
    for (const auto& e : env) ::putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  std::string line;
  const double deadline = Seconds() + 30;
  char c;
  while (Seconds() < deadline) {
    pollfd p{out[0], POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    // End of file means that the child exited before a full line. It can be seen only because the
    // parent has closed its own writing end above.
    if (::read(out[0], &c, 1) != 1) break;
    if (c == '\n') break;
    line += c;
  }
  ::close(out[0]);
  startOutput_ = line;
  const std::size_t at = line.find("127.0.0.1:");
  if (at != std::string::npos) port_ = std::atoi(line.c_str() + at + 10);
}

ServerProcess::~ServerProcess() {
  if (pid_ > 0) Stop(SIGKILL);
}

// Waits without a time limit until the child is gone. SIGKILL, number 9, gives 137. A second call
// returns -1, because the pid is cleared: the system may give that number to another process.
int ServerProcess::Stop(int signal) {
  if (pid_ <= 0) return -1;
  ::kill(pid_, signal);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
  port_ = 0;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The file is opened for appending at each start, so after a restart on the same directory it also
// holds the earlier server's lines.
std::string ServerProcess::Errors() const {
  std::ifstream in(errFile_);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Passes just the given flags, with no data directory, database or verifier added. The output is
// appended to what the caller's string already holds.
int RunServer(const std::vector<std::string>& flags, std::string& out, std::vector<std::string> env) {
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
  std::vector<std::string> args = {RG_SERVER_BINARY};
  args.insert(args.end(), flags.begin(), flags.end());
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipeFds[1], 1);
    ::dup2(pipeFds[1], 2);
    for (const auto& e : env) ::putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  // The pipe is read to its end before the wait: a child with much to say would block on a full
  // pipe and never exit.
  char buf[4096];
  ssize_t n;
  while ((n = ::read(pipeFds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Makes the player, then signs in with the secret from the first answer. Nothing is checked here;
// a failed request shows as empty fields.
Player NewPlayer(int port) {
  Player p;
  const Response made = Request(port, "POST", "/v1/players");
  p.id = Field(made.body, "id");
  p.secret = Field(made.body, "secret");
  const Response token =
      Request(port, "POST", "/v1/tokens", "{\"id\":" + p.id + ",\"secret\":\"" + p.secret + "\"}");
  p.token = Field(token.body, "token");
  return p;
}

TempDir::TempDir(const std::string& name) {
  // The process id keeps test binaries that run side by side apart. Leftovers of an earlier
  // process with the same id are removed first.
  path_ = std::filesystem::temp_directory_path() / ("rg-server-" + name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

// The error codes keep a failed removal from throwing out of the destructor. Declare the directory
// before its servers, so that they are destroyed, and so stopped, first.
TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
  std::filesystem::remove(path_.string() + ".stderr", ec);
}

}  // namespace servertest
