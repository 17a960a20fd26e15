#pragma once
/// A play prompt in the words of the device the player pressed last (engine::InputDevice): the game
/// writes a prompt's touch wording ("Touch to start", "Drag to resume"), and the label shows its
/// keyboard or controller wording instead while that is what the player holds ("Press Space to start",
/// "Press A to start"). A text that is no prompt's is left as it is. Checked after every Update, so a
/// prompt shown or a device changed in a frame is worded right when that frame is drawn.
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"

namespace engine::ui {
class Text;
}

namespace rg {

class ControlsPrompt : public engine::Component {
 public:
  struct Wording {
    std::string touch, keys, pad;
  };
  engine::Ref<engine::ui::Text> label;  ///< the prompt's label (scene)
  std::vector<Wording> wordings;        ///< every prompt the label shows (scene)

  void LateUpdate() override;
};

}  // namespace rg
