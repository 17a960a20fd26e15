#pragma once
/// The page's own text input for the game's text fields: an HTML input laid over the field while it
/// edits, so that a phone shows its keyboard and the browser's input methods work. What the player
/// types comes back whole into the field at the start of the next frame; Return in the input saves as
/// the field's Return does, and Escape reaches the game as its back key.
namespace platform::web {

/// Makes the page's input the text fields' host (engine/ui/TextField.h). Once, at start.
void InstallTextInput();

}  // namespace platform::web
