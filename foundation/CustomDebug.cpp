/*
 * Forwards each log call to engine::Debug at its own level after checking EnableDebuging, the
 * switch all the overloads share. Only the coloured Log changes the text: it settles the colour
 * first, then lets Wrap build the markup.
 */
#include "foundation/CustomDebug.h"

#include "engine/Debug.h"

namespace rg {

void CustomDebug::Log(const LogMessage& message, LogColor logColor) const {
  if (!EnableDebuging) return;
  // When editorLogColor is Default too, the value stays 0 and Wrap returns the message without
  // markup.
  if (logColor == LogColor::Default) logColor = editorLogColor;
  if (auto text = logcolor_detail::Wrap(static_cast<std::int32_t>(logColor), message.text(), "magenta"))
    engine::Debug::Log(*text);
}

void CustomDebug::Log(const LogMessage& message, const engine::Object* context) const {
  if (EnableDebuging) engine::Debug::Log(message.text(), context);
}

void CustomDebug::LogWarning(std::string_view message) const {
  if (EnableDebuging) engine::Debug::LogWarning(message);
}

void CustomDebug::LogWarning(std::string_view message, const engine::Object* context) const {
  if (EnableDebuging) engine::Debug::LogWarning(message, context);
}

void CustomDebug::LogError(std::string_view message) const {
  if (EnableDebuging) engine::Debug::LogError(message);
}

void CustomDebug::LogError(std::string_view message, const engine::Object* context) const {
  if (EnableDebuging) engine::Debug::LogError(message, context);
}

}  // namespace rg
