/*
 * Turns engine objects into log text; a null pointer is tested before ToString is called.
 */
#include "foundation/LogMessage.h"

#include "engine/Object.h"

namespace rg {

LogMessage::LogMessage(const engine::Object& object) : text_(object.ToString()) {}
LogMessage::LogMessage(const engine::Object* object) : text_(object ? object->ToString() : "null") {}

}  // namespace rg
