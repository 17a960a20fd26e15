#pragma once
/// NetworkManager: owns the class-level event that announces that the player connected to the
/// network. Nothing in the game fires it yet; it is the hook for a future server connection.
///
/// Every active NetworkManager is subscribed exactly while it is active: activation adds its
/// HandleOnPlayerConnectedToNetwork, deactivation removes it. FirePlayerConnectedToNetwork calls every
/// handler, in subscription order, with true; with no handler it does nothing.
///
/// Threads: add and remove are lock-free and safe against each other from any thread: the handler
/// list is immutable and replaced as a whole by compare-and-swap. A firing works on the list it read
/// at its start, so handlers added or removed meanwhile count from the next firing.
#include <cstddef>
#include <memory>
#include <vector>

#include "engine/compat/AtomicSharedPtr.h"

#include "foundation/BoundMethod.h"
#include "foundation/Singleton.h"

namespace rg {

class NetworkManager : public Singleton<NetworkManager> {
 public:
  /// The delegate type of the event: takes `success`.
  using OnPlayerConnectedToNetwork = BoundMethod<bool>;

  /// Subscribes the handler (once more each time it is added).
  static void AddOnPlayerConnectedToNetwork(const OnPlayerConnectedToNetwork& handler);
  /// Takes out the last subscription of that handler; one that is not subscribed changes nothing.
  static void RemoveOnPlayerConnectedToNetwork(const OnPlayerConnectedToNetwork& handler);
  /// Calls every handler with true, if there are any.
  static void FirePlayerConnectedToNetwork();
  /// How many handlers are subscribed now.
  static std::size_t OnPlayerConnectedToNetworkCount();

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  using HandlerList = std::vector<OnPlayerConnectedToNetwork>;

  void HandleOnPlayerConnectedToNetwork(bool success);
  OnPlayerConnectedToNetwork OwnHandler();

  static engine::compat::AtomicSharedPtr<const HandlerList> onPlayerConnectedToNetwork;
};

}  // namespace rg
