#pragma once
/// The sandbox scene ("sandbox", `--scene sandbox`): a playground for the screens' camera, fitting and
/// message-panel components and the foundation's toolbox, outside the game.
///
///  - "MapCamera" (perspective, CameraHandler): looks along +z at a ground grid lying in the z = 0
///    plane, the plane our sprites are drawn in, centred on y = kMapCentreY. A horizontal drag pans
///    along world x; a vertical drag moves the camera along world z, nearer to or farther from the
///    grid; a pinch or the wheel changes the field of view. The handler's bounds keep it in
///    x -10..5, z -18..-4.
///  - "FollowCamera" (perspective, CameraFollow and ZoomBehaviour, hidden at first): follows "player",
///    which the virtual joystick "jsMovement" (VJHandler, knob "joystick") drives through MovePlayers in
///    an arena measured in screen pixels (MovePlayers works in pixels), tiled over 0..width, 0..height.
///  - "btnSwitchCamera" shows one camera or the other; "btnShowMessage" and "btnShowQuestion" open the
///    message panel (a message with OK, a question with two answers; each answer writes a log line);
///    "btnToolbox" moves and scales "toolboxMarker" on the grid and counts "txtToolboxTimer" down.
///  - The canvas is fitted to the safe area (SafeArea); the message panel's box too (PinToSafeArea).
#include "engine/Runtime.h"

namespace rg {

namespace sandbox {
inline constexpr float kMapCentreY = -1000;  ///< the grid's centre, away from the pixel arena
/// Log lines of the panel's answers and the camera switch.
inline constexpr const char* kMessageText = "Hello from the sandbox!";
inline constexpr const char* kQuestionText = "Do you like the sandbox?";
inline constexpr const char* kLogMessageOk = "Sandbox message: OK";
inline constexpr const char* kLogQuestionYes = "Sandbox question: Yes";
inline constexpr const char* kLogQuestionNo = "Sandbox question: No";
}  // namespace sandbox

/// Builds the sandbox scene into `rt`, the surviving managers first (the message panel lives with them).
void BuildSandboxScene(engine::Runtime& rt);

}  // namespace rg
