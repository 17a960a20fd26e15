// ringguard-server: the games server that RingGuard players share. Reads its flags, makes its data
// directory and key, opens and migrates the database, listens, and serves until SIGTERM or SIGINT.
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/Debug.h"
#include "server/AccessLog.h"
#include "server/Crypto.h"
#include "server/HttpServer.h"
#include "server/OpenStorage.h"
#include "server/ServerOptions.h"
#include "server/VerifierPool.h"

namespace {

// The database's own messages (set-aside files, full disks) go to standard error, one line each.
class StderrSink final : public engine::LogSink {
 public:
  void Write(engine::LogLevel level, std::string_view message, const engine::Object*) override {
    const char* tag = level == engine::LogLevel::Error     ? "error: "
                      : level == engine::LogLevel::Warning ? "warning: "
                                                           : "";
    std::fprintf(stderr, "ringguard-server: %s%.*s\n", tag, static_cast<int>(message.size()), message.data());
  }
};

int Refuse(const std::string& why, int status) {
  std::fprintf(stderr, "ringguard-server: %s\n", why.c_str());
  return status;
}

// Each connection is a descriptor: take the hard limit, so that --max-connections is what binds.
void RaiseDescriptorLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

}  // namespace

int main(int argc, char** argv) {
  server::ServerOptions options;
  std::string error;
  if (!server::ParseServerOptions(std::vector<std::string>(argv + 1, argv + argc), options, error))
    return Refuse(error + "; see ringguard-server --help", 2);
  if (options.help) {
    std::fputs(server::ServerUsageText().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::puts(server::ServerVersionText().c_str());
    return 0;
  }
  StderrSink sink;
  engine::Debug::SetSink(&sink);

  const std::filesystem::path data = options.dataDir;
  std::error_code ec;
  std::filesystem::create_directories(data, ec);
  if (ec || !std::filesystem::is_directory(data))
    return Refuse("cannot make the data directory " + data.string() + ": " + ec.message(), 1);

  const std::filesystem::path keyPath =
      options.keyFile.empty() ? data / "server.key" : std::filesystem::path(options.keyFile);
  auto key = server::ServerKey::LoadOrMake(keyPath, error);
  if (!key) return Refuse(error, 1);

  const std::string database =
      options.database.empty() ? "sqlite:" + (data / "games.sqlite").string() : options.database;
  auto opened = server::OpenStorage({.database = database, .connections = options.workers + 1});
  if (!opened.storage) return Refuse(opened.error, 1);

  server::AccessLog log;
  const std::string logPath = options.accessLog.empty()    ? (data / "access.log").string()
                              : options.accessLog == "off" ? std::string()
                                                           : options.accessLog;
  if (!log.Open(logPath, error)) return Refuse(error, 1);

  // The verifier: only when named. The game does not send its replays with its scores yet, so a server
  // that verified by default would refuse every score it posts.
  std::unique_ptr<server::VerifierPool> verifier;
  const std::string verifierPath = options.verifier.empty() ? "off" : options.verifier;
  if (verifierPath != "off") {
    if (::access(verifierPath.c_str(), X_OK) != 0)
      return Refuse("--verifier: cannot run " + verifierPath + ": " + std::strerror(errno), 1);
    verifier = std::make_unique<server::VerifierPool>(
        server::VerifierPoolOptions{.program = verifierPath,
                                    .processes = options.verifiers,
                                    .queueLimit = static_cast<std::size_t>(options.verifyQueue)});
  }

  RaiseDescriptorLimit();
  server::ServerConfig config{.host = options.host,
                              .port = options.port,
                              .workers = options.workers,
                              .headerSeconds = options.headerSeconds,
                              .bodySeconds = options.bodySeconds,
                              .idleSeconds = options.idleSeconds,
                              .maxConnections = options.maxConnections,
                              .ratePerAddress = options.ratePerAddress,
                              .ratePerPlayer = options.ratePerPlayer,
                              .trustedProxies = options.trustedProxies,
                              .allowOrigins = options.allowOrigins,
                              .verifier = verifier.get()};
  server::HttpServer http(config, *opened.storage, *key, log);
  if (!http.Listen(error)) return Refuse(error, 1);
  const int status = http.Run([&] {
    std::printf("ringguard-server: listening on http://%s (%s database, schema %d, %s)\n",
                http.Address().c_str(), opened.storage->Engine().c_str(), opened.storage->SchemaVersion(),
                verifier ? ("scores verified by " + std::to_string(options.verifiers) + " verifiers").c_str()
                         : "scores not verified");
    std::fflush(stdout);
  });
  // Replays still waiting are answered before the storage that their scores would enter closes.
  verifier.reset();
  opened.storage.reset();
  engine::Debug::SetSink(nullptr);
  return status;
}
