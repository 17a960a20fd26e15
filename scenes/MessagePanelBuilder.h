#pragma once
/// The scene part of the message panel: its own canvas on the UI manager's object, so that the panel
/// survives scene loads with the manager (and a copy brought by a reload goes with the copy's object).
namespace rg {

class UIManager;

/// Builds the hidden panel "messagePanel" (UtilityMessagePanel with its eight fields wired) on a canvas
/// under `manager`'s object and wires it into the manager. The dim backdrop covers the screen and takes
/// the pointer; the box sits inside the safe area (PinToSafeArea). The close button, OK and both
/// answers close the panel by their scene wiring; code-added actions run after that.
void BuildMessagePanel(UIManager& manager);

}  // namespace rg
