#pragma once
/// The player's display name, set from the settings: a text field holding the name the boards show,
/// a save button that asks the games service for it, and the service's answer in words (its rules
/// when it refuses the name). The field edits from the moment the panel opens, so typing goes in at
/// once; Return in the field saves as the button does (the scene wires the field's onSubmit).
///
/// The component sits on the panel's own object, hidden while closed.
#include <cstdint>
#include <string>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Object.h"

namespace engine::ui {
class Text;
class TextField;
}  // namespace engine::ui

namespace rg {

class DisplayNamePanel : public engine::Component {
 public:
  enum class Phase { Editing, Saving, Saved, Refused };

  engine::Ref<engine::ui::TextField> fieldName;
  engine::Ref<engine::ui::Text> txtNameCurrent;  ///< the name the boards show now
  engine::Ref<engine::ui::Text> txtNameMessage;  ///< the rules, then the service's answer

  void Open();
  void OnSaveButtonTap();
  void OnCloseButtonTap();

  bool IsOpen() const;
  Phase phase() const { return phase_; }
  const std::string& message() const { return message_; }

 private:
  void ShowCurrent();

  Phase phase_ = Phase::Editing;
  std::string message_;
  std::uint64_t request_ = 0;
};

/// "editing", "saving", "saved", "refused".
const char* PhaseName(DisplayNamePanel::Phase phase);

}  // namespace rg
