#pragma once
/// Fitting a UI layer to the platform's safe area (notches, rounded corners, system bars).
#include "engine/GameObject.h"

namespace rg {

/// Keeps a UI layer inside the safe area with a SafeArea fitter (screens/SafeArea.h), and returns the
/// object that now carries the fitter.
///  - A root canvas: its children move, in order and with their layout unchanged, under one child
///    "<canvas name>SafeArea" that fills the canvas and carries the fitter; call it after the canvas's
///    content is built. Calling it again moves children added since then under the same child.
///  - Any other UI object: the fitter goes on the object itself (once), which must fill a parent that
///    fills the canvas.
/// Full-screen backgrounds fitted this way end at the safe area's edges too.
engine::GameObject& FitCanvasToSafeArea(engine::GameObject& canvasOrPanel);

}  // namespace rg
