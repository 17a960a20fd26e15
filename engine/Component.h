#pragma once
/// Components: the behaviour attached to game objects.
///
/// Lifecycle, in the order the engine calls it (tests/engine/LifecycleTest.cpp checks it):
///  - Awake: once. At creation when the object is active in the hierarchy, otherwise at its first
///    activation. Objects built together (a scene, a prefab copy, a ConstructionScope) are all wired
///    before the first Awake runs; Awake then runs in creation order, each followed by its OnEnable.
///  - OnEnable: after Awake, and at every later activation of the object or enabling of the component.
///  - Start: once, before the component's first Update, in the frame's update phase; or earlier, in the
///    input phase, right before the first UI pointer event it receives.
///  - FixedUpdate: every physics step (0.02 s of game time), before contacts are found.
///  - OnTriggerEnter2D: after the physics step, once per pair that began to overlap.
///  - Update, then LateUpdate: every frame while active and enabled.
///  - OnDisable: at deactivation of the object (or any parent), disabling, and before destruction.
///  - OnDestroy: at the deferred destruction, for components that were awoken.
///  - OnInterrupted: between frames, when the app was interrupted (its window lost the focus or was
///    hidden, the page was sent away or turned), for every started, enabled component (Runtime::Interrupt).
/// Deactivating an object ends every timed routine and every repeated call (InvokeRepeating) of its
/// components; neither comes back at a later activation (start them again from OnEnable if wanted).
/// One-shot delayed calls (Invoke) still fire after a deactivation and end only with destruction or
/// CancelInvoke: an enemy that deactivates itself right after asking for a delayed call still gets
/// it. An object asked to be destroyed gets no further Start, Update, routine step or contact, though
/// its Ref stays valid until the frame's end.
/// Routines resume in the frame's routine phase, never in the frame in which they waited, except
/// WaitForEndOfFrame, which resumes after this frame's drawing.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Object.h"
#include "engine/Routine.h"

namespace engine {

class GameObject;
class Transform;
class Collider2D;
class Runtime;

class Component : public Object {
 public:
  Component() = default;
  ~Component() override;

  GameObject& gameObject() const { return *gameObject_; }
  Transform& transform() const;
  /// The object's name.
  const std::string& name() const;
  const std::string& tag() const;
  bool CompareTag(std::string_view tag) const;
  bool enabled() const { return enabled_; }
  /// Enabling runs OnEnable (and Awake, Start as due) when the object is active; disabling runs OnDisable.
  void enabled(bool value);
  bool isActiveAndEnabled() const;
  /// "object name (TypeName)".
  std::string ToString() const override;
  /// The class name without namespaces, e.g. "GameManager".
  std::string TypeName() const;

  template <class T>
  T* GetComponent() const;

  // Hooks; the defaults do nothing. The per-frame defaults also tell the runtime that this component
  // has no such hook, so later frames pass it over (an override must not call them).
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update();
  virtual void LateUpdate();
  virtual void FixedUpdate();
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnTriggerEnter2D(Collider2D& /*other*/) {}
  virtual void OnInterrupted() {}

  // Timed routines.
  /// Starts the routine registered under `name`; its first step runs before this returns.
  /// An unknown name or an inactive object logs an error and starts nothing.
  void StartCoroutine(std::string_view name);
  /// Starts a routine made by the caller (one with arguments), stoppable under `name`.
  void StartCoroutine(std::string_view name, Routine routine);
  /// Stops every running routine started under `name` on this component.
  void StopCoroutine(std::string_view name);
  void StopAllCoroutines();
  /// How many routines of that name run on this component.
  int RunningCoroutines(std::string_view name) const;

  // Delayed and repeated calls of registered methods, in game seconds.
  /// Calls `name` once after the delay; still fires if the object is deactivated meanwhile.
  void Invoke(std::string_view name, float delaySeconds);
  /// Calls `name` after the delay, then every period; ends when the object is deactivated.
  void InvokeRepeating(std::string_view name, float delaySeconds, float periodSeconds);
  void CancelInvoke(std::string_view name);
  void CancelInvoke();
  bool IsInvoking(std::string_view name) const;

  /// Calls the method registered under `name` now; false when there is none.
  bool CallByName(std::string_view name);

 protected:
  /// Registers a routine method so it can be started by name: RegisterRoutine("MoveBullet",
  /// &GameManager::MoveBullet).
  template <class T>
  void RegisterRoutine(std::string name, Routine (T::*method)()) {
    T* self = static_cast<T*>(this);
    routines_.emplace_back(std::move(name), [self, method] { return (self->*method)(); });
  }
  /// Registers a method for Invoke and CallByName: RegisterCall("GameOverPanel", &Enemy::GameOverPanel).
  template <class T>
  void RegisterCall(std::string name, void (T::*method)()) {
    T* self = static_cast<T*>(this);
    calls_.emplace_back(std::move(name), [self, method] { (self->*method)(); });
  }

 private:
  friend class Runtime;
  friend class GameObject;
  const std::function<void()>* FindCall(std::string_view name) const;

  GameObject* gameObject_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  std::uint8_t defaultHooks_ = 0;  // Runtime::kNoUpdate… bits of the per-frame hooks it does not override
  bool enabledCalled_ = false;     // OnEnable ran and OnDisable has not yet
  bool startQueued_ = false;
  std::size_t slot_ = 0;  // position in the runtime's component list
  std::vector<std::pair<std::string, std::function<Routine()>>> routines_;
  std::vector<std::pair<std::string, std::function<void()>>> calls_;
};

}  // namespace engine
