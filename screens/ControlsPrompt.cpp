/*
 * Finds the wording set that holds the label's present text and writes that set's version for the
 * last device.
 */
#include "screens/ControlsPrompt.h"

#include "engine/Input.h"
#include "engine/ui/Text.h"

namespace rg {

void ControlsPrompt::LateUpdate() {
  if (!label) return;
  const std::string& shown = label->text();
  const engine::InputDevice device = engine::Input::lastDevice();
  for (const Wording& w : wordings) {
    // All three versions are compared, because the label may still show an earlier device's words.
    if (shown != w.touch && shown != w.keys && shown != w.pad) continue;
    const std::string& wanted = device == engine::InputDevice::Keyboard  ? w.keys
                                : device == engine::InputDevice::Gamepad ? w.pad
                                                                         : w.touch;
    if (shown != wanted) label->text(wanted);
    return;
  }
}

}  // namespace rg
