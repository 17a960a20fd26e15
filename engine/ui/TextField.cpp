// The field keeps its text as UTF-8 and its caret in characters; every edit goes through CleanText, so
// what the field holds is valid whatever bytes the keyboard, a script or the page sent.
#include "engine/ui/TextField.h"

#include <algorithm>
#include <cstdint>

#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine::ui {

namespace {

TextInputHost* gHost = nullptr;
Ref<TextField> gEditing;

constexpr const char* kCaret = "|";

// The length of the valid UTF-8 character at the start of `s`, or 0 when it is not one.
std::size_t CharacterLength(std::string_view s, char32_t& code) {
  const auto b0 = static_cast<unsigned char>(s[0]);
  std::size_t n = 0;
  char32_t min = 0;
  if (b0 < 0x80) {
    code = b0;
    return 1;
  } else if ((b0 & 0xE0) == 0xC0) {
    n = 2, code = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    n = 3, code = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    n = 4, code = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (s.size() < n) return 0;
  for (std::size_t i = 1; i < n; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return 0;
    code = (code << 6) | (b & 0x3F);
  }
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  if (code < min || code > 0x10FFFF || surrogate) return 0;  // overlong, out of range
  return n;
}

bool IsControl(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

}  // namespace

void SetTextInputHost(TextInputHost* host) {
  gHost = host;
}
TextInputHost* CurrentTextInputHost() {
  return gHost;
}

std::string CleanText(std::string_view text, std::size_t maxCharacters, std::size_t* characters) {
  std::string out;
  std::size_t count = 0;
  while (!text.empty() && count < maxCharacters) {
    char32_t code = 0;
    const std::size_t n = CharacterLength(text, code);
    if (n == 0) {
      text.remove_prefix(1);  // a stray byte
      continue;
    }
    if (!IsControl(code)) {
      out.append(text.substr(0, n));
      ++count;
    }
    text.remove_prefix(n);
  }
  if (characters) *characters = count;
  return out;
}

TextField* TextField::Editing() {
  return gEditing.Get();
}

void TextField::Awake() {
  if (Button* button = gameObject().GetComponent<Button>()) {
    Ref<TextField> self(this);
    button->onClick().AddListener([self] {
      if (self) self->OnClick();
    });
  }
  Show();
}

// A click starts editing; Return on the field that edits already (the focus's click of its button)
// submits it. Space clicks the focused button as well, and only types its space.
void TextField::OnClick() {
  if (editing() && (Input::GetKey(KeyCode::Return) || Input::GetKey(KeyCode::KeypadEnter))) {
    Submit();
    return;
  }
  BeginEdit();
}

void TextField::text(std::string_view value) {
  text_ = CleanText(value, static_cast<std::size_t>(maxLength < 0 ? 0 : maxLength), &length_);
  caret_ = length_;
  Show();
}

std::size_t TextField::ByteOffset(std::size_t characters) const {
  std::size_t offset = 0;
  for (std::size_t i = 0; i < characters && offset < text_.size(); ++i) {
    ++offset;
    while (offset < text_.size() && (static_cast<unsigned char>(text_[offset]) & 0xC0) == 0x80) ++offset;
  }
  return offset;
}

void TextField::BeginEdit() {
  if (editing()) return;
  if (TextField* other = Editing()) other->EndEdit();
  gEditing = Ref<TextField>(this);
  if (auto* input = gameObject().runtime().GetModule<InputModule>()) input->textEditing(true);
  if (gHost) {
    Rect where{};
    if (auto* rt = gameObject().GetComponent<RectTransform>()) {
      rt->UpdateLayout();
      where = rt->ScreenRect();
    }
    gHost->Show(where, text_, maxLength);
  }
  Show();
}

void TextField::EndEdit() {
  if (!editing()) return;
  gEditing = Ref<TextField>();
  if (auto* input = gameObject().runtime().GetModule<InputModule>()) input->textEditing(false);
  if (gHost) gHost->Hide();
  Show();
}

void TextField::Insert(std::string_view utf8) {
  const auto limit = static_cast<std::size_t>(std::max(maxLength, 0));
  const std::size_t room = limit > length_ ? limit - length_ : 0;
  std::size_t added = 0;
  const std::string clean = CleanText(utf8, room, &added);
  if (added == 0) return;
  text_.insert(ByteOffset(caret_), clean);
  caret_ += added;
  length_ += added;
  Show();
}

void TextField::Backspace() {
  if (caret_ == 0) return;
  const std::size_t from = ByteOffset(caret_ - 1);
  text_.erase(from, ByteOffset(caret_) - from);
  --caret_;
  --length_;
  Show();
}

void TextField::DeleteForward() {
  if (caret_ >= length_) return;
  const std::size_t from = ByteOffset(caret_);
  text_.erase(from, ByteOffset(caret_ + 1) - from);
  --length_;
  Show();
}

void TextField::MoveCaret(int characters) {
  const auto target = static_cast<std::int64_t>(caret_) + characters;
  caret_ = static_cast<std::size_t>(std::clamp<std::int64_t>(target, 0, static_cast<std::int64_t>(length_)));
  Show();
}

void TextField::Submit() {
  if (onSubmit) onSubmit();
}

void TextField::Update() {
  if (!editing()) return;
  if (const std::string_view typed = Input::inputString(); !typed.empty()) Insert(typed);
  if (Input::GetKeyDown(KeyCode::Backspace)) Backspace();
  if (Input::GetKeyDown(KeyCode::Delete)) DeleteForward();
  if (Input::GetKeyDown(KeyCode::LeftArrow)) MoveCaret(-1);
  if (Input::GetKeyDown(KeyCode::RightArrow)) MoveCaret(1);
  if (Input::GetKeyDown(KeyCode::Home)) CaretToStart();
  if (Input::GetKeyDown(KeyCode::End)) CaretToEnd();
}

void TextField::OnDisable() {
  EndEdit();
}

void TextField::OnDestroy() {
  EndEdit();
}

void TextField::Show() {
  if (!textComponent) return;
  if (!editing()) {
    textComponent->text(text_);
    return;
  }
  std::string shown = text_;
  shown.insert(ByteOffset(caret_), kCaret);
  textComponent->text(std::move(shown));
}

}  // namespace engine::ui
