#pragma once
/// Base of everything the engine owns (game objects and components), and `Ref<T>`, the handle that
/// game code keeps to them.
///
/// The engine owns objects; game code never deletes them. A `Ref<T>` reads empty from the moment its
/// target is destroyed (at the end of the frame that asked for it), which is how code asks whether a
/// manager or an object "still exists".
#include <cassert>
#include <cstdint>
#include <memory>
#include <string>

namespace engine {

/// Shared liveness flag of one object; outlives the object so that handles can read it.
struct Lifetime {
  bool alive = true;
};

class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  /// Unique for the run, never reused; creation order.
  std::uint64_t InstanceId() const { return id_; }
  /// The printable form, "name (TypeName)" for a component and "name" for an object.
  virtual std::string ToString() const = 0;
  const std::shared_ptr<Lifetime>& LifetimeToken() const { return life_; }
  bool Alive() const { return life_->alive; }

 protected:
  void MarkDead() { life_->alive = false; }

 private:
  std::shared_ptr<Lifetime> life_;
  std::uint64_t id_;
};

/// A weak handle: empty once its target is destroyed. Copying never allocates.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}  // NOLINT: lets fields be reset with `= nullptr`
  Ref(T* target) : target_(target), life_(target ? target->LifetimeToken() : nullptr) {}  // NOLINT
  Ref(T& target) : Ref(&target) {}                                                        // NOLINT
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : Ref(other.Get()) {}  // NOLINT

  /// The target, or nullptr once it was destroyed (or never set).
  T* Get() const { return life_ && life_->alive ? target_ : nullptr; }
  explicit operator bool() const { return Get() != nullptr; }
  T* operator->() const {
    assert(Get() && "Ref used after its target was destroyed");
    return Get();
  }
  T& operator*() const { return *operator->(); }
  friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }
  friend bool operator==(const Ref& a, std::nullptr_t) { return a.Get() == nullptr; }

 private:
  T* target_ = nullptr;
  std::shared_ptr<Lifetime> life_;
};

}  // namespace engine
