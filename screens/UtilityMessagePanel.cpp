/*
 * Closing only deactivates the object, so this panel can be activated again.
 */
#include "screens/UtilityMessagePanel.h"

#include "engine/GameObject.h"

namespace rg {

void UtilityMessagePanel::OnCloseButtonTap() {
  gameObject().SetActive(false);
}

}  // namespace rg
