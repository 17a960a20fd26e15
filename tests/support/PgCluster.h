#pragma once
// A private PostgreSQL cluster for the tests of one test binary: started once, at its first use, by
// scripts/pg-cluster in a fresh temporary directory (as an unprivileged account when the tests run as
// root), stopped and removed when the binary exits, and, through the script's watcher, also when the
// binary crashes or is killed. Each test takes a fresh database of its own (FreshDatabase).
#include <libpq-fe.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace testsupport {

class PgCluster {
 public:
  /// The cluster of this binary; Ready() is false (with a test failure) when it could not start.
  static PgCluster& Shared() {
    static PgCluster cluster;
    return cluster;
  }

  bool Ready() const { return !url_.empty(); }
  /// The address of the cluster's database "ringguard".
  const std::string& Url() const { return url_; }
  /// The socket directory, for addresses of other databases.
  const std::string& Host() const { return host_; }

  /// Makes an empty database of its own for one test and answers its address ("" on failure).
  std::string FreshDatabase() {
    if (!Ready()) return {};
    static std::atomic<int> next{0};
    const std::string name = "test_" + std::to_string(getpid()) + "_" + std::to_string(next++);
    if (!Command("CREATE DATABASE " + name)) return {};
    return "postgresql:///" + name + "?host=" + host_ + "&user=ringguard";
  }

  /// Runs SQL (of the test's own making) on the database at `url`; false with a test failure on error.
  static bool Run(const std::string& url, const std::string& sql) {
    PGconn* c = PQconnectdb(url.c_str());
    bool ok = PQstatus(c) == CONNECTION_OK;
    if (ok) {
      PGresult* r = PQexec(c, sql.c_str());
      const ExecStatusType s = PQresultStatus(r);
      ok = s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
      if (!ok) ADD_FAILURE() << sql << ": " << PQresultErrorMessage(r);
      PQclear(r);
    } else {
      ADD_FAILURE() << "cannot connect to " << url << ": " << PQerrorMessage(c);
    }
    PQfinish(c);
    return ok;
  }

  ~PgCluster() {
    if (dir_.empty()) return;
    const std::string stop = std::string(RG_SOURCE_DIR) + "/scripts/pg-cluster stop " + dir_;
    if (std::system(stop.c_str()) != 0)
      fprintf(stderr, "PgCluster: could not stop the cluster in %s\n", dir_.c_str());
  }
  PgCluster(const PgCluster&) = delete;
  PgCluster& operator=(const PgCluster&) = delete;

 private:
  PgCluster() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ringguard-pg-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      ADD_FAILURE() << "cannot make a directory for the cluster";
      return;
    }
    dir_ = pattern;
    const std::string start = std::string(RG_SOURCE_DIR) + "/scripts/pg-cluster start " + dir_ + " --watch " +
                              std::to_string(getpid());
    FILE* out = popen(start.c_str(), "r");
    char line[1024] = {};
    const bool read = out && fgets(line, sizeof line, out) != nullptr;
    const int status = out ? pclose(out) : -1;
    std::string url = read ? line : "";
    while (!url.empty() && (url.back() == '\n' || url.back() == '\r')) url.pop_back();
    if (status != 0 || !url.starts_with("postgresql://")) {
      ADD_FAILURE() << "scripts/pg-cluster could not start a cluster in " << dir_;
      return;
    }
    url_ = url;
    host_ = dir_ + "/socket";
  }

  bool Command(const std::string& sql) const { return Run(url_, sql); }

  std::string dir_;
  std::string url_;
  std::string host_;
};

}  // namespace testsupport
