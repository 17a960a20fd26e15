#pragma once
/// Singleton<T>: a component base of which one instance per type T is wanted, found or made on demand,
/// with log operations that a per-object switch (EnableDebuging, true from construction) silences.
///
///   class Utility : public Singleton<Utility> { ... };
///   if (Utility* u = Utility::Instance()) u->MoveObject(...);
///
/// Instance(), for each T separately:
///  1. Once any T component has been destroyed, every call writes the warning "[Singleton] Instance 'T'
///     already destroyed on application quit. Won't create again - returning null." and returns nullptr.
///     This flag never goes back during the run; callers must cope with nullptr.
///  2. Otherwise, under T's lock, the first call (and any call after the found instance was destroyed)
///     looks for T among the active objects of the loaded scenes:
///     - more than one: an error line; the first one found is returned and nothing is created;
///     - none: a new object "(singleton) T" that survives scene loads gets a T, and one line says so;
///     - one: the line "[Singleton] Using instance already created: " and its object's name.
///     Later calls return the stored instance without searching or logging.
/// The lock is recursive: adding the new T runs its Awake and OnEnable inside it, and they may read
/// Instance. Every call takes the lock (there is no lock-free fast path); the quitting test does not.
/// The messages of Instance go straight to engine::Debug; EnableDebuging does not govern them.
///
/// The static state lives once per T in the process and belongs to one engine::Runtime: the first use
/// under a new runtime (a test's fresh run) forgets the instance and the quitting flag of the last one.
///
/// A subclass that overrides OnDestroy must call Singleton<T>::OnDestroy.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Runtime.h"
#include "foundation/LogColor.h"
#include "foundation/LogMessage.h"

namespace rg {

namespace singleton_detail {
/// The class name of a type without namespaces ("Utility" for rg::Utility).
std::string TypeNameOf(const std::type_info& type);
void LogQuitting(const std::string& typeName);
void LogMoreThanOne();
void LogUsing(const engine::GameObject& holder);
void LogCreated(const std::string& typeName, const engine::GameObject& created);
}  // namespace singleton_detail

template <class T>
class Singleton : public engine::Component {
 public:
  /// The colour choice of the coloured Log; value 5 is spelt "megenta" in the markup.
  enum class LogColor : std::int32_t { Default = 0, Red = 1, Green = 2, Yellow = 3, White = 4, Megenta = 5 };

  bool EnableDebuging = true;                   ///< the switch of every log operation of this object
  LogColor editorLogColor = LogColor::Default;  ///< used where a coloured call passes Default

  /// The one T: found, or created on a surviving object; nullptr once a T was destroyed.
  static T* Instance() {
    static_assert(std::is_base_of_v<Singleton<T>, T>, "T must derive from Singleton<T>");
    ForgetEarlierRun();
    if (applicationIsQuitting.load()) {
      singleton_detail::LogQuitting(TypeName());
      return nullptr;
    }
    std::lock_guard<std::recursive_mutex> guard(_lock);
    if (!_instance) {
      _instance = engine::FindObjectOfType<T>();
      if (engine::FindObjectsOfType<T>().size() > 1) {
        singleton_detail::LogMoreThanOne();
      } else if (!_instance) {
        engine::GameObject& singleton = engine::GameObject::Create("(singleton) " + TypeName());
        _instance = &singleton.AddComponent<T>();
        engine::DontDestroyOnLoad(singleton);
        singleton_detail::LogCreated(TypeName(), singleton);
      } else {
        singleton_detail::LogUsing(_instance->gameObject());
      }
    }
    return _instance.Get();
  }

  /// Information level, the message as it is.
  void Log(const LogMessage& message) const {
    if (EnableDebuging) engine::Debug::Log(message.text());
  }
  /// Information level in the colour's markup; Default takes editorLogColor; values outside 0..5
  /// write nothing.
  virtual void Log(const LogMessage& message, LogColor logColor) const {
    if (!EnableDebuging) return;
    if (logColor == LogColor::Default) logColor = editorLogColor;
    if (auto text = logcolor_detail::Wrap(static_cast<std::int32_t>(logColor), message.text(), "megenta"))
      engine::Debug::Log(*text);
  }
  /// Information level with a context object (may be null).
  void Log(const LogMessage& message, const engine::Object* context) const {
    if (EnableDebuging) engine::Debug::Log(message.text(), context);
  }
  void LogWarning(std::string_view message) const {
    if (EnableDebuging) engine::Debug::LogWarning(message);
  }
  void LogWarning(std::string_view message, const engine::Object* context) const {
    if (EnableDebuging) engine::Debug::LogWarning(message, context);
  }
  void LogError(std::string_view message) const {
    if (EnableDebuging) engine::Debug::LogError(message);
  }
  void LogError(std::string_view message, const engine::Object* context) const {
    if (EnableDebuging) engine::Debug::LogError(message, context);
  }

  /// Any T that is destroyed ends Instance for the rest of the run.
  void OnDestroy() override {
    ForgetEarlierRun();
    applicationIsQuitting.store(true);
  }

 protected:
  Singleton() = default;

 private:
  static std::string TypeName() { return singleton_detail::TypeNameOf(typeid(T)); }

  /// The state at the start of a run, once per runtime.
  static void ForgetEarlierRun() {
    const engine::Runtime* runtime = engine::Runtime::CurrentOrNull();
    const std::uint64_t run = runtime ? runtime->runId() : 0;
    if (_run.load() == run) return;
    std::lock_guard<std::recursive_mutex> guard(_lock);
    _instance = nullptr;
    applicationIsQuitting.store(false);
    _run.store(run);
  }

  static inline engine::Ref<T> _instance;
  static inline std::recursive_mutex _lock;
  static inline std::atomic<bool> applicationIsQuitting{false};
  static inline std::atomic<std::uint64_t> _run{0};  // the runtime the state above belongs to
};

}  // namespace rg
