// Requests a hostile or broken client sends, each answered with its error while the server keeps
// serving: oversized parts, malformed and deep JSON, wrong types and ranges, bad UTF-8 and control
// characters, a client that sends a byte a second, and floods past the rate limits.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "server/ServerProcess.h"

namespace servertest {
namespace {

// Builds the request by hand so that a test can send what a proper client would not.
// Content-Length is taken from the body in bytes, so it is right even for broken UTF-8, and a
// refusal is due to the content and not to a wrong length. An empty token leaves the Authorization
// line out.
std::string Post(const std::string& target, const std::string& body, const std::string& token,
                 const std::string& extraHeaders = "") {
  std::string raw = "POST " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n";
  if (!token.empty()) raw += "Authorization: Bearer " + token + "\r\n";
  return raw + extraHeaders + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

TEST(HostileRequestTest, EachIsAnsweredWithItsErrorAndTheServerKeepsServing) {
  TempDir dir("hostile");
  ServerProcess server(dir.path(), {"--rate-per-address", "0", "--rate-per-player", "0"});
  ASSERT_TRUE(server.ok()) << server.startOutput() << server.Errors();
  const Player p = NewPlayer(server.port());
  const std::string scores = "/v1/leaderboards/rg.leaderboard.easy/scores";
  const std::string name = "/v1/players/me";
  // Swaps the method by dropping the four letters of POST and putting PUT in front; the rest of
  // the request is the same.
  auto put = [&](const std::string& body) {
    std::string raw = Post(name, body, p.token);
    return "PUT" + raw.substr(4);
  };
  std::string manyHeaders;
  // A hundred fields of 15 or 16 bytes come to about 1.6 KB, far less than the single 10 KB field
  // tried below, so it is their number that is refused.
  for (int i = 0; i < 100; ++i) manyHeaders += "X-Filler-" + std::to_string(i) + ": x\r\n";
  // 200 brackets are opened and closed again, so the text is well-formed JSON and only its depth
  // can be the reason for the refusal.
  std::string deep(200, '[');
  deep = "{\"score\":" + deep + std::string(200, ']') + "}";

  struct Case {
    const char* what;
    std::string raw;
    int status;
    const char* error;
  };
  // Text that is not acceptable JSON gets 400, while JSON that parses but holds a wrong value gets
  // 422. Hence a raw control byte is bad_json, but the same character written as an escape is
  // invalid_name. The oversized bodies are padded with spaces, which JSON allows, so only their
  // size is wrong. C3 28 is a two-byte lead without its continuation byte, and C0 AF spells a
  // slash in more bytes than UTF-8 permits.
  const Case cases[] = {
      {"request line of 5 KiB", "GET /v1/health?" + std::string(5000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n",
       414, "uri_too_long"},
      {"100 header fields", "GET /v1/health HTTP/1.1\r\nHost: x\r\n" + manyHeaders + "\r\n", 431,
       "headers_too_large"},
      {"one field of 10 KiB",
       "GET /v1/health HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(10000, 'b') + "\r\n\r\n", 431,
       "headers_too_large"},
      {"body of 20 KiB", put("{\"name\":\"x\"" + std::string(20000, ' ') + "}"), 413, "body_too_large"},
      // A submit carries its replay: its limit is higher, but a limit all the same.
      {"submit of 100 KiB", Post(scores, "{\"score\":1" + std::string(100 * 1024, ' ') + "}", p.token), 413,
       "body_too_large"},
      {"not a request", "HELLO THERE\r\n\r\n", 400, "bad_request"},
      {"malformed JSON", Post(scores, "{\"score\":", p.token), 400, "bad_json"},
      {"not an object", Post(scores, "[1]", p.token), 400, "bad_json"},
      {"deep JSON", Post(scores, deep, p.token), 400, "bad_json"},
      {"trailing text", Post(scores, "{\"score\":1} x", p.token), 400, "bad_json"},
      {"a key twice", Post(scores, "{\"score\":1,\"score\":2}", p.token), 400, "bad_json"},
      {"score as text", Post(scores, "{\"score\":\"100\"}", p.token), 422, "invalid_field"},
      {"score as bool", Post(scores, "{\"score\":true}", p.token), 422, "invalid_field"},
      {"score null", Post(scores, "{\"score\":null}", p.token), 422, "invalid_field"},
      {"negative score", Post(scores, "{\"score\":-1}", p.token), 422, "invalid_field"},
      {"fractional score", Post(scores, "{\"score\":12.5}", p.token), 422, "invalid_field"},
      {"exponent score", Post(scores, "{\"score\":1e3}", p.token), 422, "invalid_field"},
      {"score above 10^9", Post(scores, "{\"score\":1000000001}", p.token), 422, "invalid_field"},
      {"score beyond 64 bits", Post(scores, "{\"score\":99999999999999999999999}", p.token), 422,
       "invalid_field"},
      {"unknown field", Post(scores, "{\"score\":1,\"board\":2}", p.token), 422, "invalid_field"},
      {"missing field", Post(scores, "{}", p.token), 422, "invalid_field"},
      {"invalid UTF-8 in a name", put("{\"name\":\"bad\xC3\x28\"}"), 400, "bad_json"},
      {"overlong UTF-8 in a name", put("{\"name\":\"bad\xC0\xAF\"}"), 400, "bad_json"},
      {"raw control character in a name", put("{\"name\":\"bad\x01\"}"), 400, "bad_json"},
      {"escaped control character in a name", put("{\"name\":\"bad\\u0001\"}"), 422, "invalid_name"},
      {"lone surrogate in a name", put("{\"name\":\"bad\\ud800\"}"), 400, "bad_json"},
      {"no token", Post(scores, "{\"score\":1}", ""), 401, "unauthorized"},
  };
  for (const Case& c : cases) {
    const Response r = Exchange(server.port(), c.raw);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
    EXPECT_EQ(Field(r.body, "error"), c.error) << c.what;
    // Asked after every case, so that a request that brings the server down is named by its own
    // line.
    EXPECT_EQ(Request(server.port(), "GET", "/v1/health").status, 200) << "after " << c.what;
  }
  // Nothing of the refused submits was kept.
  EXPECT_EQ(Request(server.port(), "GET", "/v1/leaderboards/rg.leaderboard.easy/me", "", p.token).status,
            404);
}

TEST(HostileRequestTest, AClientThatSendsAByteASecondIsCutOff) {
  TempDir dir("slow");
  ServerProcess server(dir.path(), {"--header-timeout", "1.5", "--body-timeout", "1.5"});
  ASSERT_TRUE(server.ok()) << server.startOutput();
  // The first request dawdles in its header, the second in its body, so each of the two time-outs
  // is met once.
  for (const std::string& request :
       {std::string(
            "GET /v1/health HTTP/1.1\r\nHost: x\r\nX-Slow: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\r\n\r\n"),
        Post("/v1/players", "{}                                  ", "")}) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(server.port()));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // The header whole at once for the body case, so that the body's own time-out is the one met.
    std::size_t sent = 0;
    if (request.starts_with("POST")) {
      // The body starts 4 characters after the start of the blank line's CRLF CRLF.
      sent = request.find("\r\n\r\n") + 4;
      ::send(fd, request.data(), sent, MSG_NOSIGNAL);
    }
    const auto start = std::chrono::steady_clock::now();
    std::string answer;
    char buf[1024];
    // Each turn sends one byte and waits about a second in all, which is less than the 1.5 seconds
    // allowed. A time-out that started afresh with every byte would never run out here; only one
    // over the whole header or body does.
    while (sent < request.size()) {
      // Sending fails once the server has closed the connection. MSG_NOSIGNAL turns that into an
      // error return instead of a SIGPIPE, which would end the test process.
      if (::send(fd, request.data() + sent, 1, MSG_NOSIGNAL) != 1) break;
      ++sent;
      timeval tv{0, 500000};
      ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      // Waits up to half a second. Data is kept, 0 means the server has closed, and a negative
      // result is as a rule just the wait running out, so the loop goes on.
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n > 0) answer.append(buf, static_cast<std::size_t>(n));
      if (n == 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(500));  // with the wait above: a byte a second
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ::close(fd);
    // Bytes left unsent show that the server ended the exchange and that the loop did not simply
    // finish. Sending either request whole at this pace would take far longer than the 6 seconds
    // allowed below.
    EXPECT_LT(sent, request.size()) << "the slow client was never cut off";
    EXPECT_LT(seconds, 6);
    EXPECT_NE(answer.find("408"), std::string::npos) << answer;
    EXPECT_NE(answer.find("\"timeout\""), std::string::npos) << answer;
    EXPECT_EQ(Request(server.port(), "GET", "/v1/health").status, 200);
  }
}

TEST(HostileRequestTest, AFloodPastTheRateLimitIsAnswered429UntilTheBucketRefills) {
  TempDir dir("flood");
  ServerProcess server(dir.path(), {"--rate-per-address", "20", "--rate-per-player", "5"});
  ASSERT_TRUE(server.ok()) << server.startOutput();
  int ok = 0, limited = 0;
  std::string retry;
  for (int i = 0; i < 80; ++i) {
    Response r = Request(server.port(), "GET", "/v1/health");
    if (r.status == 200) ++ok;
    if (r.status == 429) {
      ++limited;
      // Overwritten by each refusal, so the check after the loop sees the last one.
      retry = r.headers["retry-after"];
      EXPECT_EQ(Field(r.body, "error"), "rate_limited");
    }
  }
  // A burst of twice the rate, and a little refill while the loop ran.
  EXPECT_GE(ok, 40);
  // A rate of 20 gives a bucket of 40. Up to 69 successes leave room for 29 refilled tokens, or
  // about 1.5 seconds of looping on a slow machine.
  EXPECT_LT(ok, 70);
  // Every answer must be a 200 or a 429; a dropped connection or other error would make the sum
  // fall short.
  EXPECT_EQ(ok + limited, 80);
  EXPECT_EQ(retry, "1");
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  EXPECT_EQ(Request(server.port(), "GET", "/v1/health").status, 200);

  // One player's bucket is its own: 10 at once, then 429, whatever the address's bucket holds.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  // The pause before this refills the address's bucket: 2.1 seconds at 20 a second is 42, more
  // than its 40. Making the player and the 14 reads then fit in it, so a 429 among them can only
  // come from the player's own bucket.
  const Player p = NewPlayer(server.port());
  int playerOk = 0;
  for (int i = 0; i < 14; ++i)
    playerOk += Request(server.port(), "GET", "/v1/achievements", "", p.token).status == 200;
  EXPECT_GE(playerOk, 10);
  // A rate of 5 gives a burst of 10; two more allow for 0.4 seconds of refill.
  EXPECT_LE(playerOk, 12);
}

// Behind a trusted proxy each client has its own bucket, named by the proxy's X-Forwarded-For; from
// anyone else the header is ignored, so a client cannot pick a fresh bucket by writing one.
TEST(HostileRequestTest, OnlyATrustedProxyNamesTheClientOfTheRateLimit) {
  // Thirty requests with the X-Forwarded-For of each; how many were answered 429.
  auto burst = [](int port, const std::function<std::string(int)>& forwarded) {
    int limited = 0;
    for (int i = 0; i < 30; ++i) {
      const Response r = Exchange(port,
                                  "GET /v1/health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
                                  "X-Forwarded-For: " +
                                      forwarded(i) + "\r\n\r\n");
      // The comparison counts as 1 or 0.
      limited += r.status == 429;
    }
    return limited;
  };
  TempDir trusted("proxy");
  ServerProcess behind(trusted.path(), {"--rate-per-address", "2", "--trusted-proxy", "10.0.0.9,127.0.0.1"});
  ASSERT_TRUE(behind.ok()) << behind.startOutput() << behind.Errors();
  // Ten clients, three requests each: every bucket holds a burst of four.
  EXPECT_EQ(burst(behind.port(), [](int i) { return "203.0.113.7, 198.51.100." + std::to_string(i % 10); }),
            0);
  // One client, whatever it wrote before the address the proxy added: past its burst.
  EXPECT_GT(
      burst(behind.port(), [](int i) { return "198.51.100." + std::to_string(i % 10) + ", 203.0.113.8"; }),
      20);

  TempDir direct("noproxy");
  ServerProcess open(direct.path(), {"--rate-per-address", "2"});
  ASSERT_TRUE(open.ok());
  // Even from loopback the header carries no weight unless --trusted-proxy names the sender. Had
  // it been believed, the ten addresses would have had three requests each and nothing would have
  // been refused.
  EXPECT_GT(burst(open.port(), [](int i) { return "198.51.100." + std::to_string(i % 10); }), 20)
      << "an untrusted X-Forwarded-For picked the bucket";
}

TEST(HostileRequestTest, ConnectionsPastTheLimitAreAnswered503AndClosed) {
  TempDir dir("connections");
  ServerProcess server(dir.path(), {"--max-connections", "3"});
  ASSERT_TRUE(server.ok()) << server.startOutput();
  // The held connections never send a byte: an idle connection takes up a place as well.
  std::vector<int> held;
  for (int i = 0; i < 3; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(server.port()));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    held.push_back(fd);
  }
  // connect returns when the kernel has finished the handshake, which may be before the server has
  // accepted and counted the connection. The pause lets it catch up, so that the next request is
  // surely the fourth.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const Response refused = Request(server.port(), "GET", "/v1/health");
  EXPECT_EQ(refused.status, 503) << refused.body;
  EXPECT_EQ(Field(refused.body, "error"), "unavailable");
  EXPECT_EQ(refused.headers.count("retry-after"), 1u);
  for (int fd : held) ::close(fd);
  // The server needs a moment to notice the closed sockets and free their places.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(Request(server.port(), "GET", "/v1/health").status, 200);
}

}  // namespace
}  // namespace servertest
