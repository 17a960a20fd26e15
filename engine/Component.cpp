/*
 * Connects a component to its game object and to that object's runtime, which carries out the
 * scheduling of hooks, routines and delayed calls. The component holds its own state flags and the
 * tables of named routines and calls, and the by-name methods look a name up there before they
 * hand work on. Nearly every method goes through gameObject_, which is null until
 * GameObject::Attach sets it, so a constructor can register names but must not start, invoke or
 * query anything.
 */
#include "engine/Component.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Runtime.h"

namespace engine {

// Runs only when Update is not overridden. It records that fact in defaultHooks_ and has the
// runtime take note, so an override that called it would mark its own hook as absent.
void Component::Update() {
  defaultHooks_ |= Runtime::kNoUpdate;
  gameObject_->runtime().SyncLive(*this);
}

void Component::LateUpdate() {
  defaultHooks_ |= Runtime::kNoLateUpdate;
  gameObject_->runtime().SyncLive(*this);
}

void Component::FixedUpdate() {
  defaultHooks_ |= Runtime::kNoFixedUpdate;
  gameObject_->runtime().SyncLive(*this);
}

Component::~Component() = default;

Transform& Component::transform() const {
  return gameObject_->transform();
}
const std::string& Component::name() const {
  return gameObject_->name();
}
const std::string& Component::tag() const {
  return gameObject_->tag();
}
bool Component::CompareTag(std::string_view t) const {
  return gameObject_->CompareTag(t);
}

void Component::enabled(bool value) {
  // Setting the current value again must not notify the runtime, or OnEnable and OnDisable could
  // run without a real change.
  if (enabled_ == value) return;
  enabled_ = value;
  gameObject_->runtime().OnComponentEnabledChanged(*this);
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && gameObject_->activeInHierarchy();
}

// Demangles the dynamic type and keeps what follows the last "::", so engine::ui::Button gives
// "Button". If demangling fails, the raw type name is used instead.
std::string Component::TypeName() const {
  const char* mangled = typeid(*this).name();
  int status = 0;
  // __cxa_demangle returns a malloc'd buffer, hence std::free as the deleter.
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                   std::free);
  std::string full = status == 0 && demangled ? demangled.get() : mangled;
  auto pos = full.rfind("::");
  return pos == std::string::npos ? full : full.substr(pos + 2);
}

std::string Component::ToString() const {
  return gameObject_->name() + " (" + TypeName() + ")";
}

void Component::StartCoroutine(std::string_view name) {
  // The first registration wins when a name was registered twice.
  for (auto& [n, make] : routines_) {
    if (n == name) {
      StartCoroutine(name, make());
      return;
    }
  }
  Debug::LogError("Coroutine '" + std::string(name) + "' is not a routine of " + TypeName(), this);
}

void Component::StartCoroutine(std::string_view name, Routine routine) {
  if (!gameObject_->activeInHierarchy()) {
    Debug::LogError("Coroutine '" + std::string(name) + "' couldn't be started because the game object '" +
                        gameObject_->name() + "' is inactive",
                    this);
    return;
  }
  gameObject_->runtime().StartRoutine(*this, name, std::move(routine));
}

void Component::StopCoroutine(std::string_view name) {
  gameObject_->runtime().StopRoutines(*this, name);
}
void Component::StopAllCoroutines() {
  gameObject_->runtime().StopAllRoutines(*this);
}
int Component::RunningCoroutines(std::string_view name) const {
  return gameObject_->runtime().CountRoutines(*this, name);
}

// The result points into calls_, so a later RegisterCall can invalidate it; use it at once.
const std::function<void()>* Component::FindCall(std::string_view name) const {
  for (const auto& [n, fn] : calls_)
    if (n == name) return &fn;
  return nullptr;
}

void Component::Invoke(std::string_view name, float delaySeconds) {
  // The negative period marks a call that does not repeat.
  InvokeRepeating(name, delaySeconds, -1.0f);
}

void Component::InvokeRepeating(std::string_view name, float delaySeconds, float periodSeconds) {
  if (!FindCall(name)) {
    Debug::LogError(
        "Trying to Invoke method " + TypeName() + "." + std::string(name) + " couldn't be called.", this);
    return;
  }
  gameObject_->runtime().AddInvoke(*this, name, delaySeconds, periodSeconds);
}

void Component::CancelInvoke(std::string_view name) {
  gameObject_->runtime().CancelInvokes(*this, name, false);
}
void Component::CancelInvoke() {
  gameObject_->runtime().CancelInvokes(*this, {}, true);
}
bool Component::IsInvoking(std::string_view name) const {
  return gameObject_->runtime().HasInvoke(*this, name);
}

bool Component::CallByName(std::string_view name) {
  const auto* fn = FindCall(name);
  if (!fn) return false;
  (*fn)();
  return true;
}

}  // namespace engine
