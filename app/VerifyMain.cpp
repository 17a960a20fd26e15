// ringguard-verify: verifies replays one after another for a server's pool of verifier processes.
//
// Standard input: replays, each as a 4-byte little-endian length and that many bytes. Standard
// output: one JSON line per replay, in order, flushed at once:
//   {"accepted":true,"reason":"accepted","text":"","score":215,"playSeconds":71.25,"level":0}
// A length above the largest replay is answered "too-long" and its bytes are skipped; input that ends
// inside a replay is answered "truncated" and ends the run. Exit status 0 at the end of the input.
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/Replay.h"
#include "app/ReplayVerifier.h"

namespace {

void Answer(const rg::ReplayVerdict& v, int level = -1) {
  const nlohmann::json line = {{"accepted", v.accepted},
                               {"reason", std::string(rg::ReplayErrorCode(v.error))},
                               {"text", v.reason},
                               {"score", v.score},
                               {"playSeconds", v.playSeconds},
                               {"level", level}};
  std::fputs((line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// Reads exactly n bytes (or fewer at the end of the input) into out, or skips them when out is null.
std::size_t ReadBytes(std::size_t n, std::string* out) {
  char buffer[65536];
  std::size_t done = 0;
  while (done < n) {
    const std::size_t want = std::min(sizeof buffer, n - done);
    const std::size_t got = std::fread(buffer, 1, want, stdin);
    if (out) out->append(buffer, got);
    done += got;
    if (got < want) break;
  }
  return done;
}

}  // namespace

int main() {
  std::string bytes;
  while (true) {
    unsigned char prefix[4];
    const std::size_t got = std::fread(prefix, 1, sizeof prefix, stdin);
    if (got == 0) return 0;
    if (got < sizeof prefix) {
      Answer({.error = rg::ReplayError::Truncated, .reason = "the input ends inside a replay's length"});
      return 0;
    }
    const std::uint32_t length =
        static_cast<std::uint32_t>(prefix[0]) | static_cast<std::uint32_t>(prefix[1]) << 8 |
        static_cast<std::uint32_t>(prefix[2]) << 16 | static_cast<std::uint32_t>(prefix[3]) << 24;
    if (length > rg::kMaxReplayBytes) {
      const std::size_t skipped = ReadBytes(length, nullptr);
      Answer({.error = rg::ReplayError::TooLong,
              .reason = "replay too long: " + std::to_string(length) + " bytes (at most " +
                        std::to_string(rg::kMaxReplayBytes) + ")"});
      if (skipped < length) return 0;
      continue;
    }
    bytes.clear();
    if (ReadBytes(length, &bytes) < length) {
      Answer({.error = rg::ReplayError::Truncated,
              .reason = "replay truncated: the input ends after " + std::to_string(bytes.size()) +
                        " of its " + std::to_string(length) + " bytes"});
      return 0;
    }
    // The level played, which the server checks against the board the score is submitted to.
    rg::Replay header;
    std::string unread;
    const bool decoded = rg::DecodeReplay(bytes, header, unread) == rg::ReplayError::None;
    Answer(rg::VerifyReplay(bytes), decoded ? header.playedLevel : -1);
  }
}
