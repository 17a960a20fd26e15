// The desktop downloader against a real HTTP server on loopback: each failure of the contract with its
// kind and message, answers only through the main loop, cancelling by destruction.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "platform/MainLoop.h"
#include "platform/net/desktop/CurlDownloader.h"
#include "support/TestHttpServer.h"

namespace {

using testsupport::TestHttpServer;

// The fixture makes a new server, loop and downloader for each test, so request counts start at
// zero. A request answers only while its handle lives and the loop is pumped, which is what both
// helpers take care of.
class DownloaderTest : public ::testing::Test {
 protected:
  // Small limits keep the failures quick: a hanging answer ends after 1 s, the third redirect is
  // one too many, and a body may have 1000 bytes.
  DownloaderTest()
      : downloader(loop,
                   {.connectTimeoutMs = 2000, .totalTimeoutMs = 1000, .maxRedirects = 2, .maxBytes = 1000}) {
    server.Add("/ok", TestHttpServer::Respond("200 OK", "hello"));
    server.Add("/moved", TestHttpServer::Respond("302 Found", "", "Location: /ok\r\n"));
    // Leads to itself, so only the limit on redirects ends it.
    server.Add("/loop", TestHttpServer::Respond("302 Found", "", "Location: /loop\r\n"));
    server.Add("/missing", TestHttpServer::Respond("404 Not Found", "gone"));
    server.Add("/broken", TestHttpServer::Respond("500 Internal Server Error", "oops"));
    server.Add("/hang", TestHttpServer::Hang());
    server.Add("/big", TestHttpServer::Respond("200 OK", std::string(5000, 'x')));
    // The same 5000 bytes without an announced size. The limit then has to be kept by counting
    // what arrives, as no header warns beforehand.
    server.Add("/big-unsized", TestHttpServer::Respond("200 OK", std::string(5000, 'x'), "", false));
    server.Add("/exact", TestHttpServer::Respond("200 OK", std::string(1000, 'y')));
    server.Add("/to-file", TestHttpServer::Respond("302 Found", "", "Location: file:///etc/hostname\r\n"));
    server.Add("/limited", TestHttpServer::Respond("429 Too Many Requests", R"({"error":"rate_limited"})",
                                                   "Retry-After: 7\r\n"));
  }

  /// Pumps until the request of Send answers; nullopt after 10 s.
  std::optional<platform::Download> Exchange(platform::HttpRequest request) {
    std::optional<platform::Download> answer;
    // The handle has to be held until the answer is there, because destroying it cancels the
    // request.
    auto pending = downloader.Send(std::move(request), [&](platform::Download d) { answer = std::move(d); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!answer && std::chrono::steady_clock::now() < deadline) {
      // The loop's time plays no part here, so it stays at 0. The waiting is done on the real
      // clock, with a short sleep that leaves the processor to the transfer.
      loop.Pump(0);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return answer;
  }

  /// Pumps the main loop until the download answers; nullopt after 10 s.
  std::optional<platform::Download> Fetch(const std::string& url) {
    std::optional<platform::Download> answer;
    auto request = downloader.Get(url, [&](platform::Download d) { answer = std::move(d); });
    // Checked before the first pump: an answer from inside Get would reach a caller who does not
    // yet hold the handle.
    EXPECT_FALSE(answer) << "never answered inside Get";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!answer && std::chrono::steady_clock::now() < deadline) {
      loop.Pump(0);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return answer;
  }

  TestHttpServer server;
  platform::MainLoop loop;
  // Declared last because its constructor takes the loop. It is also destroyed first, while the
  // loop and the server still exist.
  platform::CurlDownloader downloader;
};

TEST_F(DownloaderTest, ABodyArrivesWithItsStatusAlsoAfterARedirect) {
  for (const char* path : {"/ok", "/moved"}) {
    const auto d = Fetch(server.Url(path));
    ASSERT_TRUE(d) << path;
    EXPECT_TRUE(d->ok()) << d->message;
    EXPECT_EQ(d->message, "");
    EXPECT_EQ(d->status, 200);
    EXPECT_EQ(std::string(d->body.begin(), d->body.end()), "hello");
  }
  // The limit is inclusive: 1000 bytes pass, and the next test has 5000 refused.
  const auto exact = Fetch(server.Url("/exact"));
  ASSERT_TRUE(exact);
  EXPECT_TRUE(exact->ok()) << "a body of exactly the limit is allowed: " << exact->message;
}

TEST_F(DownloaderTest, EachFailureHasItsKindAndOneLineThatSaysWhy) {
  using E = platform::DownloadError;
  struct Case {
    std::string url;
    E error;
    // The beginning of the reason, right after the address. It is empty for the unreachable
    // server, where the wording is left open.
    std::string says;
  } cases[] = {
      {server.Url("/missing"), E::HttpStatus, "the server answered HTTP 404"},
      {server.Url("/broken"), E::HttpStatus, "the server answered HTTP 500"},
      {server.Url("/loop"), E::TooManyRedirects, "more than 2 redirects"},
      {server.Url("/to-file"), E::BadAddress, "a redirect leads out of http and https"},
      {server.Url("/big"), E::TooLarge, "the body is larger than 1000 bytes"},
      {server.Url("/big-unsized"), E::TooLarge, "the body is larger than 1000 bytes"},
      {server.Url("/hang"), E::TimedOut, "timed out"},
      {"http://127.0.0.1:1/nobody", E::Unreachable, ""},
      {"file:///etc/hostname", E::BadAddress, "only http and https addresses are downloaded"},
      {"", E::BadAddress, "the address is empty"},
      {"http://a b/", E::BadAddress, "the address holds a blank"},
      {"https://" + std::string(9000, 'a'), E::BadAddress, "the address is longer than 8192 characters"},
  };
  for (const Case& c : cases) {
    // One case has an address of more than 9000 characters, which would flood the test's output.
    const std::string shortUrl = c.url.substr(0, 60);
    const auto d = Fetch(c.url);
    ASSERT_TRUE(d) << shortUrl;
    EXPECT_EQ(d->error, c.error) << shortUrl << ": " << d->message;
    // rfind from position 0 finds the text only at the very start, so this checks a prefix. The
    // whole address is part of it, even the over-long one.
    EXPECT_EQ(d->message.rfind("Cannot download '" + c.url + "': " + c.says, 0), 0u) << d->message;
    EXPECT_EQ(d->message.find('\n'), std::string::npos);
    // Get drops the body of an error answer: "gone" and "oops" were sent but must not be mistaken
    // for the file that was asked for.
    EXPECT_TRUE(d->body.empty()) << shortUrl;
  }
}

TEST_F(DownloaderTest, SendKeepsAnErrorsBodyAndItsRetryAfterButNotARedirect) {
  const auto limited = Exchange({.url = server.Url("/limited"), .headers = {{"Accept", "application/json"}}});
  ASSERT_TRUE(limited);
  EXPECT_EQ(limited->error, platform::DownloadError::HttpStatus);
  EXPECT_EQ(limited->status, 429);
  // The seconds of the Retry-After header as a number. The last check of this test shows -1 for an
  // answer without that header.
  EXPECT_EQ(limited->retryAfter, 7);
  EXPECT_EQ(std::string(limited->body.begin(), limited->body.end()), R"({"error":"rate_limited"})");
  const auto moved = Exchange({.url = server.Url("/moved")});
  ASSERT_TRUE(moved);
  EXPECT_TRUE(moved->ok()) << moved->message;
  // Where Get would go on to /ok and answer 200, Send hands back the 302 itself and counts it as
  // no failure.
  EXPECT_EQ(moved->status, 302) << "Send follows no redirect";
  EXPECT_EQ(moved->retryAfter, -1);
}

TEST_F(DownloaderTest, SendRefusesARequestThatCouldSmuggleAnotherOne) {
  // The requests are refused before a connection is made. A line break in a value would end that
  // header and begin another one, and a name with a blank or a colon would be read differently by
  // the server.
  struct Case {
    platform::HttpRequest request;
    std::string says;
  } cases[] = {
      {{.url = server.Url("/ok"), .headers = {{"X-A", "1\r\nX-B: 2"}}}, "holds a control character"},
      {{.url = server.Url("/ok"), .headers = {{"X A:", "1"}}}, "is not a plain token"},
      {{.method = "CONNECT", .url = server.Url("/ok")}, "is not GET, POST, PUT or DELETE"},
      {{.method = "POST", .url = server.Url("/ok"), .body = std::string(1001, '{')},
       "larger than 1000 bytes"},
  };
  for (Case& c : cases) {
    // The request is passed by value, so the case itself stays unchanged.
    const auto d = Exchange(c.request);
    ASSERT_TRUE(d) << c.says;
    EXPECT_EQ(d->error, platform::DownloadError::BadAddress) << d->message;
    EXPECT_NE(d->message.find(c.says), std::string::npos) << d->message;
  }
  EXPECT_EQ(server.RequestCount(), 0) << "nothing refused reached the server";
}

TEST_F(DownloaderTest, TheStepAfterTheTransferRunsOffTheMainThreadBeforeTheAnswer) {
  const std::thread::id mainThread = std::this_thread::get_id();
  // Set by the step, so an empty value afterwards means that the step did not run.
  std::optional<std::thread::id> stepThread;
  std::optional<platform::Download> answer;
  auto request = downloader.Get(
      server.Url("/ok"), [&](platform::Download d) { answer = std::move(d); },
      [&](platform::Download& d, const std::atomic<bool>&) {
        stepThread = std::this_thread::get_id();
        // Replaces "hello". Finding "changed" in the answer proves that the step worked on the
        // same download, and before it was delivered.
        d.body.assign({'c', 'h', 'a', 'n', 'g', 'e', 'd'});
      });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!answer && std::chrono::steady_clock::now() < deadline) loop.Pump(0);
  ASSERT_TRUE(answer);
  ASSERT_TRUE(stepThread);
  EXPECT_NE(*stepThread, mainThread);
  EXPECT_EQ(std::string(answer->body.begin(), answer->body.end()), "changed");
}

TEST_F(DownloaderTest, CancellingTellsTheStepAfterTheTransferAndWaitsForNothingElse) {
  // A step that runs until it is told to stop, as a picture's decoding does; a request that did not
  // tell it would wait for its 20 s here.
  std::atomic<bool> running{false}, toldToStop{false};
  bool answered = false;
  auto request = downloader.Get(
      server.Url("/ok"), [&](platform::Download) { answered = true; },
      [&](platform::Download&, const std::atomic<bool>& cancelled) {
        running = true;
        // An upper end, so that a missing signal makes the test fail slowly and not hang for good.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!cancelled.load() && std::chrono::steady_clock::now() < giveUp)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        toldToStop = cancelled.load();
      });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Waits until the step is really running, since a cancel before that would not show that it is
  // told. The loop need not be pumped for the step to start.
  while (!running && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_TRUE(running);
  request.reset();  // returns once the worker has ended
  EXPECT_TRUE(toldToStop);
  // Gives an answer that was queued in spite of the cancel its chance to run.
  loop.Pump(0);
  EXPECT_FALSE(answered);
}

TEST_F(DownloaderTest, ACancelledRequestNeverAnswersEvenWhenItsAnswerWasQueued) {
  bool answered = false;
  auto hanging = downloader.Get(server.Url("/hang"), [&](platform::Download) { answered = true; });
  auto finished = downloader.Get(server.Url("/ok"), [&](platform::Download) { answered = true; });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Looks at the queue without pumping, so the answer of /ok is ready but not delivered. That is
  // the moment when a cancel could come too late.
  while (loop.Pending() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_EQ(loop.Pending(), 1u) << "the quick answer is queued";
  // One request is cancelled in the middle of its transfer and the other after its end; the pump
  // below must call neither.
  hanging.reset();
  finished.reset();
  loop.Pump(0);
  EXPECT_FALSE(answered);
}

}  // namespace

namespace {

// Searches the kernel's list of this process's mapped files for the name, which works on Linux.
// The list is read afresh on each call, so a library loaded in between is seen. If it cannot be
// opened the result is false.
bool Mapped(const std::string& library) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find(library) != std::string::npos) return true;
  return false;
}

// libcurl is loaded by the first transfer, not before it, and not for an address that is refused
// before any transfer. (ctest runs each test in a process of its own; where an earlier test of the same
// process downloaded, there is nothing to see.)
const bool gLibcurlMappedAtStart = Mapped("libcurl");

TEST_F(DownloaderTest, LibcurlIsLoadedByTheFirstTransferAndNotBefore) {
  // The value was taken while static objects were initialized, before main ran a test. If it is
  // true, the program itself depends on libcurl and no test loaded it.
  ASSERT_FALSE(gLibcurlMappedAtStart) << "libcurl is linked: mapped before any test ran";
  if (Mapped("libcurl")) GTEST_SKIP() << "an earlier test of this process loaded libcurl";
  // The address is refused by its scheme alone, so there must be no reason yet to load the
  // library.
  const auto refused = Fetch("file:///etc/hostname");
  ASSERT_TRUE(refused);
  EXPECT_FALSE(Mapped("libcurl")) << "loaded for an address that is refused";
  const auto d = Fetch(server.Url("/ok"));
  ASSERT_TRUE(d);
  EXPECT_TRUE(d->ok()) << d->message;
  EXPECT_TRUE(Mapped("libcurl"));
}

// Without the library every download fails as the unreachable server's would, with the loader's reason
// in its one line, again and again, and answers through the main loop as always.
TEST(DownloaderWithoutLibcurl, EachDownloadFailsWithTheLoadersReasonAndTheLoopGoesOn) {
  TestHttpServer server;
  server.Add("/ok", TestHttpServer::Respond("200 OK", "hello"));
  platform::MainLoop loop;
  // Takes the default limits and a library name that does not exist, so loading fails in the same
  // way on each machine.
  platform::CurlDownloader downloader(loop, {}, "libcurl-nowhere.so.4");
  // Repeated because a failed load must not leave the downloader in a state where the second or
  // third request hangs, crashes or says something else.
  for (int i = 0; i < 3; ++i) {
    std::optional<platform::Download> answer;
    auto request = downloader.Get(server.Url("/ok"), [&](platform::Download d) { answer = std::move(d); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!answer && std::chrono::steady_clock::now() < deadline) {
      loop.Pump(0);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->error, platform::DownloadError::Unreachable);
    // Checks the message only up to the loader's own words, as they may differ between systems.
    // The next check looks for the one part of them that matters.
    EXPECT_EQ(
        answer->message.rfind("Cannot download '" + server.Url("/ok") +
                                  "': the web client is not available: cannot load libcurl-nowhere.so.4: ",
                              0),
        0u)
        << answer->message;
    EXPECT_NE(answer->message.find("No such file"), std::string::npos) << answer->message;
    EXPECT_EQ(answer->message.find('\n'), std::string::npos);
    EXPECT_TRUE(answer->body.empty());
  }
}

}  // namespace
