#pragma once
/// CustomDebug: a plain component base whose log operations a per-object switch silences.
///
/// EnableDebuging starts false: a new CustomDebug (or NewScript) writes nothing until it is set. The
/// coloured Log wraps the message in the markup of its LogColor ("<color=red>…</color>"); Default
/// takes editorLogColor instead, and a value outside 0..5 writes nothing. Every operation writes to
/// engine::Debug at its level (Log: information, LogWarning: warning, LogError: error).
#include <string_view>

#include "engine/Component.h"
#include "foundation/LogColor.h"
#include "foundation/LogMessage.h"

namespace rg {

class CustomDebug : public engine::Component {
 public:
  bool EnableDebuging = false;                  ///< the switch of every log operation of this object
  LogColor editorLogColor = LogColor::Default;  ///< used where a coloured call passes Default

  /// Information level, in the colour's markup; a message alone is the Default colour.
  virtual void Log(const LogMessage& message, LogColor logColor = LogColor::Default) const;
  /// Information level with a context object (may be null).
  void Log(const LogMessage& message, const engine::Object* context) const;
  void LogWarning(std::string_view message) const;
  void LogWarning(std::string_view message, const engine::Object* context) const;
  void LogError(std::string_view message) const;
  void LogError(std::string_view message, const engine::Object* context) const;
};

}  // namespace rg
