#pragma once
/// A button: clicked when a pointer goes down and comes up on it (or on its children that have no
/// handler of their own) while it is interactable. It needs a raycast-target Graphic on its object or
/// below it to be hit. A button that is not interactable takes no click but still takes the pointer,
/// so nothing under it receives the press either.
///
/// onClick holds two kinds of actions: persistent ones wired by the scene (AddPersistentListener) and
/// code-added ones (AddListener); RemoveAllListeners removes only the code-added ones. A click runs
/// the persistent actions first.
///
/// Keyboard and controller focus (Navigation.h): a navigable button takes the focus when it is on top;
/// Submit on the focused button clicks it, as a pointer would.
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/ui/CallbackList.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerEvents.h"

namespace engine::ui {

/// The tints a button multiplies into its target graphic's colour, by state.
struct ColorBlock {
  Color normalColor{1, 1, 1, 1};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
};

class Button : public Component,
               public IPointerDownHandler,
               public IPointerUpHandler,
               public IPointerClickHandler {
 public:
  bool interactable() const { return interactable_; }
  void interactable(bool value);
  ClickEvent& onClick() { return onClick_; }
  const ClickEvent& onClick() const { return onClick_; }

  /// The graphic the button tints: the one set, else the Graphic on its own object.
  Graphic* targetGraphic() const;
  void targetGraphic(Graphic* graphic) { targetGraphic_ = graphic; }
  const ColorBlock& colors() const { return colors_; }
  void colors(const ColorBlock& value) { colors_ = value; }
  /// A pointer went down on it and has not come up yet.
  bool pressed() const { return pressed_; }
  /// The tint of its present state: disabled, pressed or normal.
  Color tint() const;

  /// Whether the focus may land here (default true). A button of a play screen whose action has a key
  /// of its own is left out, so that the arrow keys stay free for play.
  bool navigable() const { return navigable_; }
  void navigable(bool value) { navigable_ = value; }
  /// Preferred when the focus comes to a screen with nothing focused (PLAY on a menu).
  bool focusFirst() const { return focusFirst_; }
  void focusFirst(bool value) { focusFirst_ = value; }
  /// What a click does: runs onClick when the button is active, enabled and interactable.
  void Click();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnPointerDown(PointerEventData& eventData) override;
  void OnPointerUp(PointerEventData& eventData) override;
  void OnPointerClick(PointerEventData& eventData) override;

 private:
  bool interactable_ = true;
  bool pressed_ = false;
  bool navigable_ = true;
  bool focusFirst_ = false;
  ClickEvent onClick_;
  Ref<Graphic> targetGraphic_;
  ColorBlock colors_;
};

}  // namespace engine::ui
