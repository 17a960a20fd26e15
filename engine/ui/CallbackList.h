#pragma once
/// A list of callbacks with two kinds of entries: persistent ones, wired by the scene, and
/// code-added ones. RemoveAllListeners clears only the code-added kind.
///
/// Invoke runs the persistent entries first, then the code-added ones, each kind in the order it was
/// added. The list as it was when Invoke began is the one that runs: a callback may add or remove
/// entries (of this list too); the change counts from the next Invoke. Invoke allocates nothing.
#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine::ui {

template <class... Args>
class CallbackList {
 public:
  using Callback = std::function<void(Args...)>;

  /// Adds a code-added callback; returns an id for RemoveListener. An empty callback is ignored (id 0).
  int AddListener(Callback callback) { return Insert(std::move(callback), false); }
  /// Adds a callback wired by the scene; it survives RemoveAllListeners.
  int AddPersistentListener(Callback callback) { return Insert(std::move(callback), true); }
  /// Removes the entry with that id (either kind); false when there is none.
  bool RemoveListener(int id) {
    if (!list_) return false;
    auto next = std::make_shared<List>(*list_);
    auto it = std::find_if(next->begin(), next->end(), [id](const Entry& e) { return e.id == id; });
    if (it == next->end()) return false;
    next->erase(it);
    list_ = std::move(next);
    return true;
  }
  /// Removes every code-added callback; the scene-wired ones stay.
  void RemoveAllListeners() {
    if (!list_ || listenerCount() == 0) return;
    auto next = std::make_shared<List>();
    for (const Entry& e : *list_)
      if (e.persistent) next->push_back(e);
    list_ = std::move(next);
  }
  int listenerCount() const { return Count(false); }
  int persistentCount() const { return Count(true); }

  void Invoke(Args... args) const {
    const std::shared_ptr<const List> snapshot = list_;
    if (!snapshot) return;
    for (const Entry& e : *snapshot)
      if (e.persistent) e.callback(args...);
    for (const Entry& e : *snapshot)
      if (!e.persistent) e.callback(args...);
  }

 private:
  struct Entry {
    int id;
    bool persistent;
    Callback callback;
  };
  using List = std::vector<Entry>;

  int Insert(Callback callback, bool persistent) {
    if (!callback) return 0;
    auto next = list_ ? std::make_shared<List>(*list_) : std::make_shared<List>();
    const int id = nextId_++;
    next->push_back({id, persistent, std::move(callback)});
    list_ = std::move(next);
    return id;
  }
  int Count(bool persistent) const {
    int n = 0;
    if (list_)
      for (const Entry& e : *list_) n += e.persistent == persistent ? 1 : 0;
    return n;
  }

  std::shared_ptr<const List> list_;  // copied on write, so a running Invoke keeps its list
  int nextId_ = 1;
};

/// The click actions of a button.
using ClickEvent = CallbackList<>;

}  // namespace engine::ui
