// Keyboard and controller focus.
//
// Design note: buttons register while enabled, so a frame looks only at the few live buttons, never
// at every object. "On top" asks the event system's raycast at the button's centre and walks up from
// the hit to the first click handler, as a click would; that one test covers panels, popups and
// overlays of any canvas without knowing about them. The focused button is checked every frame (one
// raycast); the candidates are gathered only when the focus must move or is missing.
#include "engine/ui/Navigation.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ModalPanel.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

namespace {

constexpr float kStickThreshold = 0.5f;  // a stick pushed past half way moves the focus once
constexpr float kAcrossWeight = 2;       // a step prefers buttons in line over nearer ones off to the side
constexpr float kRingMargin = 10;        // canvas units between a button and its focus frame
constexpr float kRingThickness = 8;      // canvas units
constexpr Color kRingColor{1, 0.84f, 0.2f, 1};
// A held arrow, d-pad button or stick moves the focus again after this long, then at this period.
constexpr float kRepeatDelay = 0.4f, kRepeatPeriod = 0.1f;
constexpr float kRepeatSlack = 1e-4f;  // seconds: frame times summed in floats land a hair short

struct Direction {
  KeyCode key;
  GamepadButton pad;
  Vector2 step;
};
const Direction kDirections[] = {{KeyCode::UpArrow, GamepadButton::DpadUp, {0, 1}},
                                 {KeyCode::DownArrow, GamepadButton::DpadDown, {0, -1}},
                                 {KeyCode::LeftArrow, GamepadButton::DpadLeft, {-1, 0}},
                                 {KeyCode::RightArrow, GamepadButton::DpadRight, {1, 0}}};

bool HandlesClick(const GameObject& go) {
  for (const auto& owned : go.components()) {
    Component* c = owned.get();
    if (!c->enabled()) continue;
    if (dynamic_cast<IPointerClickHandler*>(c)) return true;
    if (auto* trigger = dynamic_cast<EventTrigger*>(c);
        trigger && trigger->Handles(EventTriggerType::PointerClick))
      return true;
  }
  return false;
}

Rect ScreenRectOf(const Button& button) {
  const RectTransform* rt = button.GetComponent<RectTransform>();
  return rt ? rt->ScreenRect() : Rect{};
}

/// Reading order: rows from the top, each left to right. A button belongs to a row when its centre lies
/// within half a height (the taller of the two) below the centre of the row's first button.
void SortInReadingOrder(std::vector<Button*>& buttons) {
  struct Entry {
    Button* button;
    Rect rect;
  };
  std::vector<Entry> entries;
  entries.reserve(buttons.size());
  for (Button* b : buttons) entries.push_back({b, ScreenRectOf(*b)});
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.rect.center().y > b.rect.center().y; });
  auto row = entries.begin();
  while (row != entries.end()) {
    const float top = row->rect.center().y;
    auto end = std::find_if(row, entries.end(), [&](const Entry& e) {
      return top - e.rect.center().y > std::max(e.rect.height, row->rect.height) / 2;
    });
    std::stable_sort(row, end,
                     [](const Entry& a, const Entry& b) { return a.rect.center().x < b.rect.center().x; });
    row = end;
  }
  for (std::size_t i = 0; i < entries.size(); ++i) buttons[i] = entries[i].button;
}

}  // namespace

Navigation::Navigation(InputModule& input, EventSystem& events) : input_(input), events_(events) {}

Navigation* Navigation::current() {
  Runtime* rt = Runtime::CurrentOrNull();
  return rt ? rt->GetModule<Navigation>() : nullptr;
}

void Navigation::Register(Button& button) {
  for (const Ref<Button>& b : buttons_)
    if (b == &button) return;
  buttons_.emplace_back(button);
}

void Navigation::Unregister(Button& button) {
  buttons_.erase(std::remove_if(buttons_.begin(), buttons_.end(),
                                [&](const Ref<Button>& b) { return !b || b == &button; }),
                 buttons_.end());
}

Button* Navigation::focused() {
  Validate();
  return focus_.Get();
}

std::string Navigation::focusedName() {
  const Button* b = focused();
  return b ? b->gameObject().name() : std::string();
}

bool Navigation::OnTop(Button& button) {
  GameObject& go = button.gameObject();
  if (go.destroyPending() || !button.isActiveAndEnabled()) return false;
  const Graphic* hit = events_.Raycast(ScreenCenterOf(go));
  for (const Transform* t = hit ? &hit->transform() : nullptr; t; t = t->parent())
    if (HandlesClick(t->gameObject())) return &t->gameObject() == &go;
  return false;
}

bool Navigation::CanFocus(Button& button) {
  return button.navigable() && button.interactable() && OnTop(button);
}

void Navigation::Candidates(std::vector<Button*>& out) {
  out.clear();
  buttons_.erase(std::remove_if(buttons_.begin(), buttons_.end(), [](const Ref<Button>& b) { return !b; }),
                 buttons_.end());
  for (const Ref<Button>& ref : buttons_)
    if (CanFocus(*ref)) out.push_back(ref.Get());
  SortInReadingOrder(out);
}

void Navigation::Focus(Button& button) {
  if (CanFocus(button)) focus_ = &button;
}

bool Navigation::Ring(FocusRing& out) {
  // Shown to a player of keys or a controller; a touch or a click hides it until the next key.
  if (input_.lastDevice() == InputDevice::Pointer) return false;
  Button* b = focused();
  if (!b || !b->isActiveAndEnabled()) return false;
  // Sizes in canvas units, so the frame keeps its look on every screen.
  float scale = 1;
  out.sortingOrder = 0;
  if (Graphic* g = b->targetGraphic())
    if (Canvas* canvas = g->canvas()) {
      scale = canvas->rootCanvas()->scaleFactor();
      out.sortingOrder = canvas->rootCanvas()->sortingOrder();
    }
  const float margin = kRingMargin * scale;
  const Rect r = ScreenRectOf(*b);
  out.object = b->gameObject().name();
  out.outer = Rect{r.x - margin, r.y - margin, r.width + 2 * margin, r.height + 2 * margin};
  out.thickness = std::max(2.0f, kRingThickness * scale);
  out.color = kRingColor;
  return true;
}

void Navigation::OnInput() {
  if (!FollowPointer()) Validate();
  if (Cancel()) return;
  const bool shift = input_.GetKey(KeyCode::LeftShift) || input_.GetKey(KeyCode::RightShift);
  if (input_.GetKeyDown(KeyCode::Tab)) Cycle(shift ? -1 : 1);
  Vector2 pressed;  // the direction that went down this frame, the one a held key then repeats
  for (const Direction& d : kDirections)
    if (input_.GetKeyDown(d.key) || input_.GetGamepadButtonDown(d.pad)) Step(pressed = d.step);
  if (const Vector2 stick = StickDirection(); stick != Vector2{}) Step(pressed = stick);
  Repeat(pressed);
  if (input_.GetButtonDown("Submit")) Submit();
}

void Navigation::Repeat(Vector2 pressed) {
  if (pressed != Vector2{}) {
    repeatDirection_ = pressed;
    repeatHeld_ = 0;
    nextRepeat_ = kRepeatDelay;
    return;
  }
  if (repeatDirection_ == Vector2{} || !Held(repeatDirection_)) {
    repeatDirection_ = {};
    return;
  }
  const Runtime* rt = Runtime::CurrentOrNull();
  repeatHeld_ += rt ? rt->time().unscaledDeltaTime : 0;
  if (repeatHeld_ + kRepeatSlack < nextRepeat_) return;
  nextRepeat_ += kRepeatPeriod;
  Step(repeatDirection_);
}

bool Navigation::Held(Vector2 direction) {
  for (const Direction& d : kDirections)
    if (d.step == direction && (input_.GetKey(d.key) || input_.GetGamepadButton(d.pad))) return true;
  return stickLast_ == direction;
}

bool Navigation::FollowPointer() {
  Vector2 at;
  if (input_.touchSupported()) {
    if (input_.touchCount() == 0 || input_.GetTouch(0).phase != TouchPhase::Began) return false;
    at = input_.GetTouch(0).position;
  } else {
    if (!input_.GetMouseButtonDown(0)) return false;
    const Vector3 m = input_.mousePosition();
    at = {m.x, m.y};
  }
  const Graphic* hit = events_.Raycast(at);
  for (const Transform* t = hit ? &hit->transform() : nullptr; t; t = t->parent()) {
    if (!HandlesClick(t->gameObject())) continue;
    // The press itself shows the button on top, so it takes the focus without another raycast.
    Button* b = t->gameObject().GetComponent<Button>();
    if (!b || !b->navigable() || !b->interactable() || !b->isActiveAndEnabled()) return false;
    focus_ = b;
    return true;
  }
  return false;
}

void Navigation::Validate() {
  if (Button* b = focus_.Get()) {
    if (CanFocus(*b)) return;
    // Covered by a panel (still shown, no longer on top): remembered, to come back when it closes.
    if (b->isActiveAndEnabled() && b->interactable()) covered_.emplace_back(*b);
    focus_ = nullptr;
  }
  covered_.erase(std::remove_if(covered_.begin(), covered_.end(),
                                [](const Ref<Button>& r) { return !r || !r->isActiveAndEnabled(); }),
                 covered_.end());
  for (auto it = covered_.rbegin(); it != covered_.rend(); ++it) {
    if (CanFocus(**it)) {
      focus_ = *it;
      covered_.erase(std::next(it).base());
      return;
    }
  }
  Candidates(scratch_);
  if (scratch_.empty()) return;
  auto first = std::find_if(scratch_.begin(), scratch_.end(), [](Button* b) { return b->focusFirst(); });
  focus_ = first != scratch_.end() ? *first : scratch_.front();
}

void Navigation::Cycle(int step) {
  Candidates(scratch_);
  if (scratch_.empty()) return;
  const auto n = static_cast<std::ptrdiff_t>(scratch_.size());
  auto at = std::find(scratch_.begin(), scratch_.end(), focus_.Get());
  std::ptrdiff_t i = at == scratch_.end() ? (step > 0 ? -1 : 0) : at - scratch_.begin();
  i = ((i + step) % n + n) % n;
  focus_ = scratch_[static_cast<std::size_t>(i)];
}

void Navigation::Step(Vector2 direction) {
  Button* from = focus_.Get();
  if (!from) return;
  Candidates(scratch_);
  const Vector2 origin = ScreenRectOf(*from).center();
  Button* best = nullptr;
  float bestScore = 0;
  for (Button* b : scratch_) {
    if (b == from) continue;
    const Vector2 d = ScreenRectOf(*b).center() - origin;
    const float along = d.x * direction.x + d.y * direction.y;
    if (along <= 0.5f) continue;  // not ahead
    const float across = std::fabs(d.x * direction.y - d.y * direction.x);
    const float score = along + kAcrossWeight * across;
    if (!best || score < bestScore) {
      best = b;
      bestScore = score;
    }
  }
  if (best) focus_ = best;
}

Vector2 Navigation::StickDirection() {
  const float x = input_.GetGamepadAxis(GamepadAxis::LeftX), y = input_.GetGamepadAxis(GamepadAxis::LeftY);
  Vector2 now;
  if (std::max(std::fabs(x), std::fabs(y)) > kStickThreshold)
    now = std::fabs(x) >= std::fabs(y) ? Vector2{x > 0 ? 1.0f : -1.0f, 0} : Vector2{0, y > 0 ? 1.0f : -1.0f};
  const bool edge = now != Vector2{} && now != stickLast_;
  stickLast_ = now;
  return edge ? now : Vector2{};
}

void Navigation::Submit() {
  Button* b = focus_.Get();
  if (!b || !CanFocus(*b)) return;
  input_.UseButtonDown("Submit");
  b->Click();
}

bool Navigation::Cancel() {
  if (!input_.GetButtonDown("Cancel")) return false;
  Runtime* rt = Runtime::CurrentOrNull();
  if (!rt) return false;
  for (ModalPanel* modal : rt->FindObjectsOfType<ModalPanel>()) {
    if (!modal->isActiveAndEnabled()) continue;
    Button* close = modal->closeButton.Get();
    if (!close || !close->isActiveAndEnabled()) close = modal->dismissButton.Get();
    if (!close || !OnTop(*close)) continue;
    input_.UseButtonDown("Cancel");
    close->Click();
    return true;
  }
  return false;
}

Navigation& InstallNavigation(Runtime& runtime, InputModule& input, EventSystem& events) {
  if (Navigation* nav = runtime.GetModule<Navigation>()) return *nav;
  Navigation& nav = runtime.AddModule<Navigation>(input, events);
  for (const auto& object : runtime.Objects()) {
    std::vector<Button*> found;
    object->GetComponents(found);
    for (Button* b : found)
      if (b->isActiveAndEnabled()) nav.Register(*b);
  }
  return nav;
}

}  // namespace engine::ui
