// The browser's cross-origin rules at the real server: only the origins given with --allow-origin get
// the headers that let their page read an answer, and only their preflights are answered.
#include <gtest/gtest.h>

#include <string>

#include "server/ServerProcess.h"

namespace servertest {
namespace {

// Allowed by name in the first test and left unnamed in the second, so that the same origin shows
// both outcomes.
constexpr const char* kPage = "http://127.0.0.1:8080";

// An empty origin leaves the Origin line out. Whatever is passed as extra must be whole header
// lines, each ending in CRLF, because Content-Length and the blank line follow it directly.
std::string Raw(const std::string& method, const std::string& target, const std::string& origin,
                const std::string& extra = "") {
  std::string raw = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
  if (!origin.empty()) raw += "Origin: " + origin + "\r\n";
  return raw + extra + "Content-Length: 0\r\n\r\n";
}

// A missing header reads as empty, so comparing with "" checks that the server did not send it.
// Names are looked up in lower case.
std::string Header(const Response& r, const std::string& name) {
  const auto it = r.headers.find(name);
  return it == r.headers.end() ? std::string() : it->second;
}

TEST(CorsTest, OnlyAnAllowedOriginIsAnsweredForItsPage) {
  TempDir dir("cors");
  // The option takes several origins in one value, separated by commas.
  ServerProcess server(dir.path(), {"--allow-origin", std::string(kPage) + ",https://games.example.org"});
  ASSERT_TRUE(server.ok()) << server.startOutput();
  const std::string preflight =
      "Access-Control-Request-Method: POST\r\n"
      "Access-Control-Request-Headers: authorization, content-type\r\n";

  // The scheme is sent in capitals on purpose: it must match the configured origin regardless of
  // case, and the answer must echo the origin as the client wrote it.
  const Response allowed =
      Exchange(server.port(), Raw("OPTIONS", "/v1/players", "HTTP://127.0.0.1:8080", preflight));
  EXPECT_EQ(allowed.status, 204);
  EXPECT_EQ(Header(allowed, "access-control-allow-origin"), "HTTP://127.0.0.1:8080");
  EXPECT_EQ(Header(allowed, "access-control-allow-methods"), "GET, POST, PUT");
  EXPECT_EQ(Header(allowed, "access-control-allow-headers"), "Authorization, Content-Type");
  EXPECT_EQ(Header(allowed, "access-control-allow-credentials"), "");

  const Response made = Exchange(server.port(), Raw("POST", "/v1/players", kPage));
  EXPECT_EQ(made.status, 201);
  EXPECT_EQ(Header(made, "access-control-allow-origin"), kPage);
  EXPECT_EQ(Header(made, "access-control-expose-headers"), "Retry-After");
  // The answer differs by origin, so a cache must not hand one origin's copy to another.
  EXPECT_EQ(Header(made, "vary"), "Origin");

  // The first differs from the allowed page by its port alone, and "null" is what browsers send
  // for an opaque origin.
  for (const std::string other : {"http://127.0.0.1:8081", "http://evil.test", "null"}) {
    const Response refused = Exchange(server.port(), Raw("OPTIONS", "/v1/players", other, preflight));
    EXPECT_EQ(refused.status, 405) << other;
    EXPECT_EQ(Header(refused, "access-control-allow-origin"), "") << other;
    // The request itself is still served. Without the allow header it is the browser that keeps
    // the answer from the page.
    const Response served = Exchange(server.port(), Raw("GET", "/v1/health", other));
    EXPECT_EQ(served.status, 200) << other;
    EXPECT_EQ(Header(served, "access-control-allow-origin"), "") << other;
  }
}

TEST(CorsTest, NoOriginIsAllowedUnlessNamedAndABadOneIsRefused) {
  TempDir dir("cors-none");
  ServerProcess server(dir.path());
  ASSERT_TRUE(server.ok()) << server.startOutput();
  const Response r = Exchange(server.port(), Raw("GET", "/v1/health", kPage));
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(Header(r, "access-control-allow-origin"), "");
  // In turn: no scheme, a path after the host, a scheme other than http or https, and no host.
  // Each must stop the start with 2 and a message naming the option.
  for (const char* bad : {"127.0.0.1:8080", "http://host/path", "ftp://host", "http://"}) {
    std::string out;
    EXPECT_EQ(RunServer({"--allow-origin", bad}, out), 2) << bad;
    EXPECT_NE(out.find("--allow-origin"), std::string::npos) << out;
  }
}

}  // namespace
}  // namespace servertest
