// ringguard-load: the load generator of scripts/bench server. Simulated players on keep-alive
// connections to one or more ringguard-server processes on the loopback network, spread over several
// threads (each an epoll loop over its share of the connections, one request in flight per connection).
// The phases run one after another for a fixed time each, the players made in the first phase signing
// in, submitting and reading in the later ones; each phase prints one JSON line: answers a second and
// p50/p99 latency of the answers with a 2xx status, and the count of every other status.
//
//   ringguard-load --target 127.0.0.1:8080[,127.0.0.1:8081] [--threads 4] [--connections 64]
//                  [--seconds 5] [--phases new-player,sign-in,submit,top,around-me] [--board ID]
#include <sys/epoll.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "HttpConnection.h"
#include "Latency.h"

namespace loadgen {
namespace {

using Clock = std::chrono::steady_clock;

// The order matters: Worker::Run compares with `>` to find the phases that need a token, so those
// must stay after SignIn.
enum class Phase { NewPlayer, SignIn, Submit, Top, AroundMe };

struct PhaseName {
  Phase phase;
  const char* name;
};
// Read in both directions: Main turns --phases names into values and, when reporting, a value back
// into its name.
constexpr PhaseName kPhases[] = {{Phase::NewPlayer, "new-player"},
                                 {Phase::SignIn, "sign-in"},
                                 {Phase::Submit, "submit"},
                                 {Phase::Top, "top"},
                                 {Phase::AroundMe, "around-me"}};

// The command line's settings. The workers keep a reference to this object, so it must outlive
// them and stay unchanged while they run.
struct Options {
  std::vector<Target> targets;
  int threads = 4;
  int connections = 64;
  double seconds = 5;
  std::vector<Phase> phases;
  std::string board = "rg.leaderboard.easy";
  int aroundCount = 10;
};

// A simulated player, known by its index in its worker's players_. `best` is the highest score
// sent so far, whether or not the server accepted it; `scored` turns true with the first accepted
// submit.
struct Player {
  std::int64_t id = 0;
  std::string secret;
  std::string token;
  std::int64_t best = 0;
  bool scored = false;
};

/// A connection's request in flight: when it was sent and for which player.
struct InFlight {
  // Taken before the request text is built, so the latency includes building, sending and waiting.
  Clock::time_point sent;
  std::size_t player = 0;
};

// One thread's share of the load: its own epoll set, connections, players and results. Nothing
// mutable is shared between workers, so Run needs no locks; Main reads the results only after
// joining the threads. Players and tokens last from phase to phase, while latency_ starts afresh
// in each.
class Worker {
 public:
  // The seed differs per worker but is fixed, so each has its own repeatable random sequence.
  Worker(const Options& options, int index, int connections) : options_(options), rng_(0x5eed + index) {
    epoll_ = epoll_create1(EPOLL_CLOEXEC);
    for (int i = 0; i < connections; ++i) {
      // `index + i * threads` numbers the connections across all workers, which spreads them
      // evenly over the targets. With 4 threads and 2 targets, worker 0 gets numbers 0, 4, 8 and
      // so on, all on the first target, and worker 1 gets 1, 5, 9, all on the second.
      const Target& target = options.targets[(index + i * options.threads) % options.targets.size()];
      conns_.push_back(std::make_unique<HttpConnection>(target));
    }
    inFlight_.resize(conns_.size());
  }
  ~Worker() { close(epoll_); }

  Latency& Result() { return latency_; }
  std::size_t Players() const { return players_.size(); }
  const std::string& Error() const { return error_; }

  /// Runs one phase until `seconds` have passed and every answer in flight has come.
  void Run(Phase phase, double seconds) {
    phase_ = phase;
    latency_ = {};
    next_ = 0;
    // Players are per worker, so this looks at the ones this worker made itself. On return
    // latency_ is already empty, so the phase reports no samples from here.
    if (phase != Phase::NewPlayer && players_.empty()) {
      error_ = "no players: the new-player phase must come first";
      return;
    }
    if (phase > Phase::SignIn && signedIn_.empty()) {
      error_ = "no player has a token: the sign-in phase must come first";
      return;
    }
    const auto deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    // Every connection starts with one request; after that, each answer triggers the next one on
    // the same connection.
    for (std::size_t c = 0; c < conns_.size(); ++c) Issue(c);
    epoll_event events[256];
    for (;;) {
      const bool over = Clock::now() >= deadline;
      if (over) {
        bool busy = false;
        for (const auto& conn : conns_) busy = busy || conn->Busy();
        // Answers still due get up to ten seconds after the deadline, so a server that never
        // replies cannot hang the run.
        if (!busy || Clock::now() >= deadline + std::chrono::seconds(10)) break;
      }
      // The 10 ms timeout lets the loop check the deadline even when no socket has anything to
      // report.
      const int n = epoll_wait(epoll_, events, 256, 10);
      for (int e = 0; e < n; ++e) {
        const std::size_t c = events[e].data.u64;
        HttpConnection& conn = *conns_[c];
        std::string error;
        if ((events[e].events & EPOLLOUT) && conn.WantsWrite()) {
          // Once the request is out, EPOLLOUT must go: the socket stays writable, and
          // level-triggered epoll would wake the loop again and again.
          if (!conn.OnWritable(error) && error.empty()) Watch(c, EPOLLIN);
        }
        Response answer;
        // Hang-ups and errors go through OnReadable too, because recv then reports the cause and
        // the connection gets closed.
        if (error.empty() && (events[e].events & (EPOLLIN | EPOLLHUP | EPOLLERR))) {
          if (conn.OnReadable(answer, error)) {
            Answered(c, answer);
            // After the deadline, late answers are still counted but no new request follows, so
            // the connections fall idle one by one.
            if (Clock::now() < deadline) Issue(c);
            continue;
          }
        }
        if (!error.empty()) {
          latency_.failures[0] += 1;
          if (error_.empty()) error_ = error;
          if (Clock::now() < deadline) Issue(c);
        }
      }
    }
    for (auto& conn : conns_) {
      if (conn->Busy()) conn->Close();  // an answer that never came: counted as broken
    }
  }

 private:
  // Replaces the set of events awaited on a connection. The index travels in the event data, which
  // is how Run finds the connection again.
  void Watch(std::size_t c, std::uint32_t events) {
    epoll_event ev{};
    ev.events = events;
    ev.data.u64 = c;
    epoll_ctl(epoll_, EPOLL_CTL_MOD, conns_[c]->Fd(), &ev);
  }

  void Issue(std::size_t c) {
    HttpConnection& conn = *conns_[c];
    std::string error;
    // Sockets open lazily: on a connection's first request, or on the next one after an error
    // closed it. Closing took the old descriptor out of the epoll set, so the new one needs
    // EPOLL_CTL_ADD.
    if (conn.Fd() < 0) {
      if (!conn.Connect(error)) {
        error_ = error;
        latency_.failures[0] += 1;
        return;
      }
      epoll_event ev{};
      ev.events = EPOLLIN;
      ev.data.u64 = c;
      epoll_ctl(epoll_, EPOLL_CTL_ADD, conn.Fd(), &ev);
    }
    InFlight& f = inFlight_[c];
    f.sent = Clock::now();
    conn.Send(Request(f), error);
    if (!error.empty()) {
      latency_.failures[0] += 1;
      return;
    }
    // While the connection is still being made, send takes nothing and WantsWrite stays true;
    // EPOLLOUT then signals that writing can go on.
    Watch(c, conn.WantsWrite() ? EPOLLIN | EPOLLOUT : EPOLLIN);
  }

  // Builds the current phase's request and notes the chosen player in `f`, so that Answered can
  // credit the answer to that player. A new-player request has no player yet and leaves the field
  // alone.
  std::string Request(InFlight& f) {
    const std::string& board = options_.board;
    switch (phase_) {
      case Phase::NewPlayer:
        return BuildRequest("POST", "/v1/players", "", "");
      case Phase::SignIn: {
        // Every player signs in in turn, so each one has a fresh token for the later phases.
        f.player = next_++ % players_.size();
        const Player& p = players_[f.player];
        return BuildRequest("POST", "/v1/tokens", nlohmann::json{{"id", p.id}, {"secret", p.secret}}.dump(),
                            "");
      }
      case Phase::Submit: {
        // A better score every time: each submit is a real write, the work a rising best costs.
        f.player = signedIn_[rng_() % signedIn_.size()];
        Player& p = players_[f.player];
        // Raised on sending rather than on the answer, so two submits in flight for one player
        // carry different, rising scores. A step is 1 to 1000.
        p.best += 1 + static_cast<std::int64_t>(rng_() % 1000);
        return BuildRequest("POST", "/v1/leaderboards/" + board + "/scores",
                            "{\"score\":" + std::to_string(p.best) + "}", p.token);
      }
      case Phase::Top:
        f.player = signedIn_[rng_() % signedIn_.size()];
        return BuildRequest("GET", "/v1/leaderboards/" + board + "?window=all&limit=100", "",
                            players_[f.player].token);
      case Phase::AroundMe:
        // A player with a score on the board: around-me answers 404 for one without.
        f.player = scored_.empty() ? signedIn_[rng_() % signedIn_.size()] : scored_[rng_() % scored_.size()];
        return BuildRequest(
            "GET", "/v1/leaderboards/" + board + "/around-me?count=" + std::to_string(options_.aroundCount),
            "", players_[f.player].token);
    }
    return {};
  }

  // Sorts an answer into latency samples or failures, and learns from it what later phases need:
  // players from new-player, tokens from sign-in, scorers from submit.
  void Answered(std::size_t c, const Response& answer) {
    const InFlight& f = inFlight_[c];
    if (answer.status < 200 || answer.status > 299) {
      latency_.failures[answer.status] += 1;
      if (error_.empty())
        error_ = "status " + std::to_string(answer.status) + ": " + answer.body.substr(0, 200);
      return;
    }
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - f.sent).count();
    latency_.micros.push_back(static_cast<std::uint32_t>(micros));
    // Only a player's first accepted submit adds it to scored_; duplicates would make it likelier
    // to be drawn for around-me.
    if (phase_ == Phase::Submit && !players_[f.player].scored) {
      players_[f.player].scored = true;
      scored_.push_back(f.player);
    }
    if (phase_ == Phase::NewPlayer || phase_ == Phase::SignIn) {
      // Parsing without exceptions gives a discarded value on malformed JSON. The latency sample
      // is already recorded by then.
      const auto body = nlohmann::json::parse(answer.body, nullptr, false);
      if (body.is_discarded()) return;
      if (phase_ == Phase::NewPlayer && body.contains("id") && body["id"].is_number_integer() &&
          body.contains("secret") && body["secret"].is_string()) {
        players_.push_back(
            {.id = body["id"].get<std::int64_t>(), .secret = body["secret"].get<std::string>()});
      } else if (phase_ == Phase::SignIn && body.contains("token") && body["token"].is_string()) {
        Player& p = players_[f.player];
        // The sign-in phase may reach a player more than once: the token is replaced each time,
        // but the index is listed only with the first.
        if (p.token.empty()) signedIn_.push_back(f.player);
        p.token = body["token"].get<std::string>();
      }
    }
  }

  const Options& options_;
  std::mt19937_64 rng_;
  int epoll_ = -1;
  std::vector<std::unique_ptr<HttpConnection>> conns_;
  std::vector<InFlight> inFlight_;
  std::vector<Player> players_;
  std::vector<std::size_t> signedIn_;  // the players with a token, for the phases that need one
  std::vector<std::size_t> scored_;    // the players with a score on the board
  Phase phase_ = Phase::NewPlayer;
  std::size_t next_ = 0;
  Latency latency_;
  std::string error_;
};

int Usage(const std::string& message) {
  std::fprintf(stderr,
               "ringguard-load: %s\nusage: ringguard-load --target HOST:PORT[,HOST:PORT...] [--threads N] "
               "[--connections N] [--seconds S] [--phases new-player,sign-in,submit,top,around-me] "
               "[--board ID] [--around-count K]\n",
               message.c_str());
  return 2;
}

// The whole text must be a number above 0 and at most `max`; "5s" fails on its trailing letter,
// and an empty text on `end == text`. `out` is written even on failure.
bool ParsePositive(const char* text, double max, double& out) {
  char* end = nullptr;
  out = std::strtod(text, &end);
  return end != text && *end == '\0' && out > 0 && out <= max;
}

// Returns 0 on success, 1 if some phase got no 2xx answer at all, and 2 for a bad command line.
int Main(int argc, char** argv) {
  Options o;
  o.phases = {Phase::NewPlayer, Phase::SignIn, Phase::Submit, Phase::Top, Phase::AroundMe};
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    // Every option takes a value, so arguments are consumed in pairs.
    if (i + 1 >= argc) return Usage("missing value for " + flag);
    const char* value = argv[++i];
    double number = 0;
    if (flag == "--target") {
      std::stringstream list(value);
      std::string item;
      while (std::getline(list, item, ',')) {
        Target t;
        if (!ParseTarget(item, t)) return Usage("invalid target: " + item);
        o.targets.push_back(t);
      }
    } else if (flag == "--threads" && ParsePositive(value, 256, number)) {
      o.threads = static_cast<int>(number);
    } else if (flag == "--connections" && ParsePositive(value, 10000, number)) {
      o.connections = static_cast<int>(number);
    } else if (flag == "--seconds" && ParsePositive(value, 3600, number)) {
      o.seconds = number;
    } else if (flag == "--around-count" && ParsePositive(value, 100, number)) {
      o.aroundCount = static_cast<int>(number);
    } else if (flag == "--board") {
      o.board = value;
    } else if (flag == "--phases") {
      // A given list replaces the default one, and the phases run in the order written.
      o.phases.clear();
      std::stringstream list(value);
      std::string item;
      while (std::getline(list, item, ',')) {
        bool known = false;
        for (const auto& p : kPhases) {
          if (item == p.name) {
            o.phases.push_back(p.phase);
            known = true;
          }
        }
        if (!known) return Usage("unknown phase: " + item);
      }
    } else {
      // A known option with a bad number lands here as well: for "--threads abc" ParsePositive
      // fails and no other branch matches.
      return Usage("unknown option or invalid value: " + flag + " " + value);
    }
  }
  if (o.targets.empty()) return Usage("--target is required");
  // More threads than connections would leave workers with nothing to drive.
  o.threads = std::min(o.threads, o.connections);

  std::vector<std::unique_ptr<Worker>> workers;
  for (int t = 0; t < o.threads; ++t) {
    // The remainder goes to the first workers: 10 connections on 4 threads make 3, 3, 2 and 2.
    const int share = o.connections / o.threads + (t < o.connections % o.threads ? 1 : 0);
    workers.push_back(std::make_unique<Worker>(o, t, share));
  }
  int status = 0;
  for (Phase phase : o.phases) {
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    // Each phase gets new threads, but the workers persist and carry their players along. The join
    // below must come before any result is read.
    for (auto& w : workers) threads.emplace_back([&w, phase, &o] { w->Run(phase, o.seconds); });
    for (auto& t : threads) t.join();
    // Includes the wait for late answers after the deadline, so it can exceed --seconds; the rate
    // is divided by this real time.
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    Latency all;
    std::string error;
    for (auto& w : workers) {
      all.Merge(w->Result());
      if (error.empty()) error = w->Error();
    }
    nlohmann::json line;
    for (const auto& p : kPhases) {
      if (p.phase == phase) line["phase"] = p.name;
    }
    line["answers"] = all.micros.size();
    line["seconds"] = wall;
    line["per_second"] = static_cast<double>(all.micros.size()) / wall;
    // With 1000 samples the p50 index is 500, the 501st smallest.
    line["p50_ms"] = all.PercentileMs(50);
    line["p99_ms"] = all.PercentileMs(99);
    // Starts as an empty object so that a phase without failures prints {} rather than null. Key
    // "0" stands for broken connections.
    nlohmann::json failures = nlohmann::json::object();
    for (const auto& [code, n] : all.failures) failures[std::to_string(code)] = n;
    line["failures"] = failures;
    if (!error.empty()) line["first_error"] = error;
    std::printf("%s\n", line.dump().c_str());
    // Shows each phase's line at once even when stdout is a pipe, which would otherwise be
    // buffered.
    std::fflush(stdout);
    if (all.micros.empty()) status = 1;
  }
  return status;
}

}  // namespace
}  // namespace loadgen

int main(int argc, char** argv) {
  return loadgen::Main(argc, argv);
}
