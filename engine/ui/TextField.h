#pragma once
/// A one-line text field: the text a player types, shown in a Text label with a caret while it edits.
///
/// Editing: BeginEdit starts it (the field's Button click does too), EndEdit or the field's object
/// going inactive ends it. While it edits, the frame's typed text (Input::inputString, UTF-8) goes in
/// at the caret, Backspace and Delete remove the character before or after it, Left, Right, Home and
/// End move it, and Return (the click of the field's own button by Return) calls onSubmit. The input
/// module's textEditing flag is set meanwhile, so letter shortcuts leave the keys to the field.
///
/// The text is always valid UTF-8 of at most maxLength characters (code points): typed bytes that are
/// not UTF-8 and control characters are dropped, and typing stops at the limit. The caret counts
/// characters, so no edit ever cuts one in half.
///
/// A platform with its own text input (the page's HTML input, which brings up a phone's keyboard)
/// installs a TextInputHost: an editing field asks it to show its input over the field's rectangle,
/// and the host hands back what the player typed with ReplaceText and Submit.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"

namespace engine::ui {

class Text;

class TextInputHost {
 public:
  virtual ~TextInputHost() = default;
  /// Shows the platform's input over `screenRect` (pixels, lower-left origin) holding `text`.
  virtual void Show(const Rect& screenRect, const std::string& text, int maxLength) = 0;
  virtual void Hide() = 0;
};

/// Installs the platform's text input (process-wide); nullptr: none, keys and Text events only.
void SetTextInputHost(TextInputHost* host);
TextInputHost* CurrentTextInputHost();

class TextField : public Component {
 public:
  Ref<Text> textComponent;  ///< shows the text (and the caret while editing)
  int maxLength = 24;       ///< characters
  std::function<void()> onSubmit;

  /// The field that edits now, or nullptr.
  static TextField* Editing();

  const std::string& text() const { return text_; }
  /// Replaces the text (cleaned as typed text is) and puts the caret at its end.
  void text(std::string_view value);
  /// The caret, in characters from the start.
  std::size_t caret() const { return caret_; }
  std::size_t length() const { return length_; }
  bool editing() const { return Editing() == this; }

  void BeginEdit();
  void EndEdit();
  /// Inserts at the caret: valid UTF-8 without control characters, up to maxLength.
  void Insert(std::string_view utf8);
  void Backspace();
  void DeleteForward();
  void MoveCaret(int characters);
  void CaretToStart() { MoveCaret(-static_cast<int>(caret_)); }
  void CaretToEnd() { MoveCaret(static_cast<int>(length_ - caret_)); }
  /// What the host's text does (the page's input changed): the whole text replaced.
  void ReplaceText(std::string_view value) { text(value); }
  void Submit();

  void Awake() override;
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  /// The byte offset of the character at index `characters`.
  std::size_t ByteOffset(std::size_t characters) const;
  void Show();
  void OnClick();

  std::string text_;
  std::size_t caret_ = 0;   // characters
  std::size_t length_ = 0;  // characters
};

/// The number of whole UTF-8 characters in `text`, and `text` cut to at most `maxCharacters` of them
/// with invalid bytes and control characters removed.
std::string CleanText(std::string_view text, std::size_t maxCharacters, std::size_t* characters = nullptr);

}  // namespace engine::ui
