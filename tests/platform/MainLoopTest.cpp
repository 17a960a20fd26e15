/*
 * Drives a MainLoop by hand with made-up times and checks which queued callbacks a Pump runs, in
 * what order and on which thread. Callbacks go in through Post or PostAt and leave their trace in
 * locals captured by reference, so those locals must still exist when Pump is called. Queuing runs
 * nothing; the time given to Pump decides what is due.
 */
#include "platform/MainLoop.h"

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Log.h"
#include "platform/Services.h"

namespace platform {
namespace {

TEST(MainLoopTest, RunsDueEntriesByTimeThenInQueueOrder) {
  MainLoop loop;
  std::vector<std::string> order;
  loop.PostAt(2.0, [&] { order.push_back("timer 2"); });
  loop.PostAt(1.0, [&] { order.push_back("timer 1a"); });
  loop.Post([&] { order.push_back("post"); });
  loop.PostAt(1.0, [&] { order.push_back("timer 1b"); });
  EXPECT_TRUE(order.empty());

  loop.Pump(0.5);
  EXPECT_EQ(order, std::vector<std::string>{"post"});
  // 1.5 has passed both 1.0 timers but not the one at 2.0. The two share a time, so the order of
  // queuing decides between them.
  loop.Pump(1.5);
  EXPECT_EQ(order, (std::vector<std::string>{"post", "timer 1a", "timer 1b"}));
  loop.Pump(1.0);  // time never goes back: still 1.5
  EXPECT_DOUBLE_EQ(loop.Now(), 1.5);
  loop.Pump(2.0);
  EXPECT_EQ(order.back(), "timer 2");
  EXPECT_EQ(loop.Pending(), 0u);
}

TEST(MainLoopTest, EntriesQueuedWhilePumpingWaitForTheNextPump) {
  MainLoop loop;
  int runs = 0;
  // A named std::function, because the callback has to refer to itself to queue itself again.
  std::function<void()> again = [&] {
    ++runs;
    loop.Post(again);
    loop.PostAt(0.0, [&] { ++runs; });  // already due, still waits
  };
  loop.Post(again);
  loop.Pump(1.0);
  EXPECT_EQ(runs, 1);
  loop.Pump(1.0);
  // The second pump runs the two entries the first one left, again and the 0.0 timer: 1 + 2 = 3.
  EXPECT_EQ(runs, 3);
}

TEST(MainLoopTest, PostFromOtherThreadsArrivesOnThePumpingThread) {
  MainLoop loop;
  const std::thread::id main = std::this_thread::get_id();
  int onMain = 0;
  std::vector<std::thread> workers;
  workers.reserve(4);
  for (int w = 0; w < 4; ++w) {
    workers.emplace_back([&] {
      for (int i = 0; i < 250; ++i) {
        // onMain needs no lock: it changes when a callback runs, and that happens in Pump, after
        // the workers are joined.
        loop.Post([&] { onMain += std::this_thread::get_id() == main; });
      }
    });
  }
  for (std::thread& t : workers) {
    t.join();
  }
  loop.Pump(0);
  EXPECT_EQ(onMain, 1000);
}

TEST(MainLoopTest, AThrowingCallbackIsLoggedAndTheRestStillRun) {
  CaptureSink log;
  ScopedServices installed{{.log = &log}};
  MainLoop loop;
  bool after = false;
  loop.Post([] { throw std::runtime_error("boom"); });
  loop.Post([&] { after = true; });
  loop.PostAt(std::nan(""), [&] {});  // a NaN time is due at once, not lost
  loop.Pump(0);
  EXPECT_TRUE(after);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "boom"));
  EXPECT_EQ(loop.Pending(), 0u);
}

}  // namespace
}  // namespace platform
