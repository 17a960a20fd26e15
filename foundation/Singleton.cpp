/*
 * Provides the parts of Singleton<T> that do not depend on T: the readable type name and the log
 * lines of Instance. Keeping them outside the template means they are compiled once, not for each
 * T.
 */
#include "foundation/Singleton.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace rg::singleton_detail {

std::string TypeNameOf(const std::type_info& type) {
  int status = 0;
  // __cxa_demangle returns a buffer from malloc, so it has to be released with std::free, not
  // delete.
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  // If demangling fails, the raw type name is used, so there is still a name to show.
  std::string full = status == 0 && demangled ? demangled.get() : type.name();
  const auto pos = full.rfind("::");
  // For "rg::Utility" the last "::" is at 2, so the name starts at 4: "Utility".
  return pos == std::string::npos ? full : full.substr(pos + 2);
}

void LogQuitting(const std::string& typeName) {
  engine::Debug::LogWarning("[Singleton] Instance '" + typeName +
                            "' already destroyed on application quit. Won't create again - returning null.");
}

void LogMoreThanOne() {
  engine::Debug::LogError(
      "[Singleton] Something went really wrong  - there should never be more than 1 singleton! Reopening the "
      "scene might fix it.");
}

void LogUsing(const engine::GameObject& holder) {
  engine::Debug::Log("[Singleton] Using instance already created: " + holder.name());
}

void LogCreated(const std::string& typeName, const engine::GameObject& created) {
  engine::Debug::Log("[Singleton] An instance of " + typeName + " is needed in the scene, so '" +
                     created.ToString() + "' was created with DontDestroyOnLoad.");
}

}  // namespace rg::singleton_detail
