/*
 * Keeps the subscribers of the connection event in one shared, immutable list. Adding and removing
 * copy the list, change the copy and swap it in, retrying when another thread was faster; firing
 * and counting just load the current list. Each component subscribes itself in OnEnable and
 * unsubscribes in OnDisable with an equal binding from OwnHandler.
 */
#include "foundation/NetworkManager.h"

#include <algorithm>

namespace rg {

engine::compat::AtomicSharedPtr<const NetworkManager::HandlerList> NetworkManager::onPlayerConnectedToNetwork{
    std::make_shared<const HandlerList>()};

void NetworkManager::AddOnPlayerConnectedToNetwork(const OnPlayerConnectedToNetwork& handler) {
  std::shared_ptr<const HandlerList> current = onPlayerConnectedToNetwork.load();
  while (true) {
    // A firing may be walking the current list, so the change goes into a copy.
    auto next = std::make_shared<HandlerList>(*current);
    next->push_back(handler);
    // A failed exchange has to leave the newest list in current, because the next round copies
    // from it; otherwise another thread's change would be lost.
    if (onPlayerConnectedToNetwork.compare_exchange_weak(current,
                                                         std::shared_ptr<const HandlerList>(std::move(next))))
      return;
  }
}

void NetworkManager::RemoveOnPlayerConnectedToNetwork(const OnPlayerConnectedToNetwork& handler) {
  std::shared_ptr<const HandlerList> current = onPlayerConnectedToNetwork.load();
  while (true) {
    const auto last = std::find(current->rbegin(), current->rend(), handler);
    if (last == current->rend()) return;
    auto next = std::make_shared<HandlerList>(*current);
    // Turns the reverse position into an index: a match at index 1 of three has distance 2 to
    // rend, and 2 - 1 is 1.
    next->erase(next->begin() + (std::distance(last, current->rend()) - 1));
    if (onPlayerConnectedToNetwork.compare_exchange_weak(current,
                                                         std::shared_ptr<const HandlerList>(std::move(next))))
      return;
  }
}

void NetworkManager::FirePlayerConnectedToNetwork() {
  // Holding this pointer keeps the list alive while handlers run, even if one of them removes
  // itself and the list is replaced.
  const std::shared_ptr<const HandlerList> handlers = onPlayerConnectedToNetwork.load();
  if (handlers->empty()) return;
  for (const auto& handler : *handlers) handler(true);
}

std::size_t NetworkManager::OnPlayerConnectedToNetworkCount() {
  return onPlayerConnectedToNetwork.load()->size();
}

void NetworkManager::Start() {}

void NetworkManager::OnEnable() {
  AddOnPlayerConnectedToNetwork(OwnHandler());
}

void NetworkManager::OnDisable() {
  RemoveOnPlayerConnectedToNetwork(OwnHandler());
}

void NetworkManager::HandleOnPlayerConnectedToNetwork(bool /*success*/) {}

NetworkManager::OnPlayerConnectedToNetwork NetworkManager::OwnHandler() {
  // Every call builds a new binding, but it has the same object and thunk, so the removal finds
  // what was added.
  return OnPlayerConnectedToNetwork::Bind<&NetworkManager::HandleOnPlayerConnectedToNetwork>(*this);
}

}  // namespace rg
