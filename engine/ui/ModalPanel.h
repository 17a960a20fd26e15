#pragma once
/// A modal panel: an overlay that holds the back key. While its close button is on top (a click at
/// its centre would reach it), the virtual button "Cancel" (Escape, the phone's back key, pad B)
/// clicks that close button and nothing else sees the press in that frame: the overlay closes and
/// does what its close button does, nothing more. Put it on the overlay's object; Navigation (the
/// UI's focus) carries it out in the input phase, before any Update reads the key.
#include "engine/Component.h"
#include "engine/Object.h"

namespace engine::ui {

class Button;

class ModalPanel : public Component {
 public:
  Ref<Button> closeButton;
  /// Clicked instead while closeButton is not shown: the answer that dismisses a question that has no
  /// close button (its No). Optional.
  Ref<Button> dismissButton;
};

}  // namespace engine::ui
