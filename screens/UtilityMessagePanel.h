#pragma once
/// The one reusable message panel. It shows either a message (OK and close buttons) or a question (two
/// answer buttons); UIManager's display operations fill it in and show it (UIManager.h). The panel's
/// own component only closes it. All eight fields are scene wiring; the close button's wired click
/// action calls OnCloseButtonTap.
#include "engine/Component.h"
#include "engine/Object.h"

namespace engine::ui {
class Text;
class Button;
}  // namespace engine::ui

namespace rg {

class UtilityMessagePanel : public engine::Component {
 public:
  engine::Ref<engine::ui::Text> txtTitle;                ///< the message or question
  engine::Ref<engine::ui::Button> btnClose;              ///< shown only with a message
  engine::Ref<engine::ui::Button> btnAffirmativeAction;  ///< the positive answer of a question
  engine::Ref<engine::ui::Button> btnNegativeAction;     ///< the negative answer of a question
  engine::Ref<engine::ui::Button> btnOK;                 ///< acknowledges a message
  engine::Ref<engine::ui::Text> txtAffirmativeButton;
  engine::Ref<engine::ui::Text> txtNegativeButton;
  engine::Ref<engine::ui::Text> txtOKButton;

  /// The close button: hides the panel (deactivates its own object).
  void OnCloseButtonTap();
};

}  // namespace rg
