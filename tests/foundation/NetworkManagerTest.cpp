/*
 * Exercises an event whose handler list belongs to the class and not to an object. Active managers
 * put themselves on the list, and tests add their own handlers, fire the event and read a journal
 * of who was called and in which order. Because the list outlives each test and its runtime, every
 * test has to leave it empty, which the fixture checks before the next one starts.
 */
#include "foundation/NetworkManager.h"

#include <gtest/gtest.h>

#include <thread>

#include "support/FoundationTestSupport.h"

namespace {

using Handler = rg::NetworkManager::OnPlayerConnectedToNetwork;

// Several listeners share one journal, so its entries show the order of calls across all of them.
struct Listener {
  std::vector<std::string>* journal;
  std::string name;
  void Heard(bool success) { journal->push_back(name + (success ? ":true" : ":false")); }
};

class NetworkManagerTest : public testsupport::FoundationTest {
 protected:
  // A handler left behind by an earlier test is caught here, before it can distort counts or
  // journals.
  NetworkManagerTest() { EXPECT_EQ(rg::NetworkManager::OnPlayerConnectedToNetworkCount(), 0u); }
};

TEST_F(NetworkManagerTest, EachActiveManagerIsSubscribedExactlyWhileActive) {
  rg::NetworkManager& a = engine::GameObject::Create("A").AddComponent<rg::NetworkManager>();
  rg::NetworkManager& b = engine::GameObject::Create("B").AddComponent<rg::NetworkManager>();
  EXPECT_EQ(rg::NetworkManager::OnPlayerConnectedToNetworkCount(), 2u);
  rg::NetworkManager::FirePlayerConnectedToNetwork();

  a.gameObject().SetActive(false);
  EXPECT_EQ(rg::NetworkManager::OnPlayerConnectedToNetworkCount(), 1u);
  // If switching off failed to unsubscribe, three rounds would raise the count from 1 to 4.
  for (int i = 0; i < 3; ++i) {
    b.gameObject().SetActive(false);
    b.gameObject().SetActive(true);
  }
  EXPECT_EQ(rg::NetworkManager::OnPlayerConnectedToNetworkCount(), 1u) << "at most one entry per object";
  // Destroying an active object must unsubscribe it too. The frame carries the destruction out,
  // and the list is empty again for the next test.
  engine::Destroy(b.gameObject());
  rt.Frame(0.02f);
  EXPECT_EQ(rg::NetworkManager::OnPlayerConnectedToNetworkCount(), 0u);
}

TEST_F(NetworkManagerTest, FiringCallsEveryHandlerInOrderWithTrue) {
  std::vector<std::string> journal;
  Listener first{&journal, "first"}, second{&journal, "second"};
  const Handler h1 = Handler::Bind<&Listener::Heard>(first);
  const Handler h2 = Handler::Bind<&Listener::Heard>(second);

  rg::NetworkManager::FirePlayerConnectedToNetwork();  // no handlers: nothing
  rg::NetworkManager::AddOnPlayerConnectedToNetwork(h1);
  rg::NetworkManager::AddOnPlayerConnectedToNetwork(h2);
  // The same handler may be on the list more than once and is then called once per entry.
  rg::NetworkManager::AddOnPlayerConnectedToNetwork(h1);
  rg::NetworkManager::FirePlayerConnectedToNetwork();
  EXPECT_EQ(journal, (std::vector<std::string>{"first:true", "second:true", "first:true"}));

  journal.clear();
  // The list is h1, h2, h1. Dropping the last match leaves first, second; dropping the first match
  // would leave second, first.
  rg::NetworkManager::RemoveOnPlayerConnectedToNetwork(h1);  // the last h1 goes
  rg::NetworkManager::FirePlayerConnectedToNetwork();
  EXPECT_EQ(journal, (std::vector<std::string>{"first:true", "second:true"}));

  Listener stranger{&journal, "stranger"};
  rg::NetworkManager::RemoveOnPlayerConnectedToNetwork(Handler::Bind<&Listener::Heard>(stranger));
  EXPECT_EQ(rg::NetworkManager::OnPlayerConnectedToNetworkCount(), 2u)
      << "removing a stranger changes nothing";

  // One h1 entry is left after the removal above, so a single call for each handler empties the
  // list.
  rg::NetworkManager::RemoveOnPlayerConnectedToNetwork(h1);
  rg::NetworkManager::RemoveOnPlayerConnectedToNetwork(h2);
  journal.clear();
  rg::NetworkManager::FirePlayerConnectedToNetwork();
  EXPECT_TRUE(journal.empty());
}

/// Adds a handler for `other` while the event fires; it counts from the next firing.
struct Subscriber {
  std::vector<std::string>* journal;
  Listener* other;
  void Heard(bool) {
    journal->push_back("subscriber");
    // Adding from inside a firing must neither block nor extend the round of calls under way.
    rg::NetworkManager::AddOnPlayerConnectedToNetwork(Handler::Bind<&Listener::Heard>(*other));
  }
};

TEST_F(NetworkManagerTest, AFiringWorksOnTheListItReadAtItsStart) {
  std::vector<std::string> journal;
  Listener late{&journal, "late"};
  Subscriber s{&journal, &late};
  const Handler hs = Handler::Bind<&Subscriber::Heard>(s);
  rg::NetworkManager::AddOnPlayerConnectedToNetwork(hs);
  // This firing read a list holding only the subscriber, so the listener added meanwhile is not
  // called.
  rg::NetworkManager::FirePlayerConnectedToNetwork();
  EXPECT_EQ(journal, (std::vector<std::string>{"subscriber"}));
  // With the subscriber gone, the second firing finds just the late listener and adds no further
  // entry.
  rg::NetworkManager::RemoveOnPlayerConnectedToNetwork(hs);
  rg::NetworkManager::FirePlayerConnectedToNetwork();
  EXPECT_EQ(journal, (std::vector<std::string>{"subscriber", "late:true"}));
  rg::NetworkManager::RemoveOnPlayerConnectedToNetwork(Handler::Bind<&Listener::Heard>(late));
  EXPECT_EQ(rg::NetworkManager::OnPlayerConnectedToNetworkCount(), 0u);
}

TEST_F(NetworkManagerTest, AddAndRemoveFromManyThreadsLoseNothing) {
  constexpr int kThreads = 8, kRounds = 250;
  std::vector<std::string> journal;
  std::vector<Listener> listeners;
  // All listeners exist before the first thread starts, so the vector does not grow while threads
  // read from it.
  for (int t = 0; t < kThreads; ++t) listeners.push_back({&journal, "l" + std::to_string(t)});
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop goes on changing it. The threads add and remove but
    // do not fire, so the shared journal is never written concurrently.
    threads.emplace_back([&, t] {
      const Handler h = Handler::Bind<&Listener::Heard>(listeners[t]);
      for (int r = 0; r < kRounds; ++r) {
        rg::NetworkManager::AddOnPlayerConnectedToNetwork(h);
        rg::NetworkManager::AddOnPlayerConnectedToNetwork(h);
        rg::NetworkManager::RemoveOnPlayerConnectedToNetwork(h);
      }
    });
  }
  for (auto& th : threads) th.join();
  // Each round adds two entries and removes one, a net gain of one: 8 threads times 250 rounds
  // leaves 2000.
  EXPECT_EQ(rg::NetworkManager::OnPlayerConnectedToNetworkCount(),
            static_cast<std::size_t>(kThreads * kRounds));
  // Handlers are bound anew here, so removal relies on two handlers being equal when they have the
  // same object and method.
  for (int t = 0; t < kThreads; ++t)
    for (int r = 0; r < kRounds; ++r)
      rg::NetworkManager::RemoveOnPlayerConnectedToNetwork(Handler::Bind<&Listener::Heard>(listeners[t]));
  EXPECT_EQ(rg::NetworkManager::OnPlayerConnectedToNetworkCount(), 0u);
}

}  // namespace
