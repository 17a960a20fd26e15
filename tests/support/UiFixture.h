#pragma once
// A runtime with input and the UI installed, a portrait reference screen, and helpers that build UI
// objects and drive the pointer through the input queue, one frame per step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Input.h"
#include "engine/Runtime.h"
#include "engine/Screen.h"
#include "engine/ui/UI.h"

namespace uitest {

using engine::GameObject;
using engine::InputEvent;
using engine::InputEventType;
using engine::Vector2;
namespace ui = engine::ui;

class UiFixture : public ::testing::Test {
 protected:
  engine::Runtime rt;
  ui::EventSystem& events = ui::InstallUI(rt);
  engine::InputModule& input = *rt.GetModule<engine::InputModule>();
  std::vector<std::string> journal;

  UiFixture() { engine::Screen::SetSize(1080, 1920); }

  ui::Canvas& MakeCanvas(const std::string& name, int sortingOrder = 0) {
    GameObject& go = rt.CreateObject(name);
    auto& canvas = go.AddComponent<ui::Canvas>();
    canvas.sortingOrder(sortingOrder);
    return canvas;
  }

  /// An image centred at `center` (canvas units from the parent's lower-left corner) of `size`.
  GameObject& MakeImage(const std::string& name, engine::Transform& parent, Vector2 center, Vector2 size) {
    GameObject& go = ui::CreateUiObject(name, &parent);
    auto& rt = *go.GetComponent<ui::RectTransform>();
    rt.anchorMin({0, 0});
    rt.anchorMax({0, 0});
    rt.sizeDelta(size);
    rt.anchoredPosition(center);
    go.AddComponent<ui::Image>();
    return go;
  }

  /// A button image whose clicks write "name.click" to the journal (a scene-wired action).
  ui::Button& MakeButton(const std::string& name, engine::Transform& parent, Vector2 center, Vector2 size) {
    GameObject& go = MakeImage(name, parent, center, size);
    auto& button = go.AddComponent<ui::Button>();
    button.onClick().AddPersistentListener([this, name] { journal.push_back(name + ".click"); });
    return button;
  }

  void Send(InputEventType type, Vector2 at, int finger = 0) {
    input.Enqueue({.type = type, .fingerId = finger, .position = at});
  }
  void Frame() { rt.Frame(1.0f / 60.0f); }
  void Down(Vector2 at) { Send(InputEventType::MouseDown, at), Frame(); }
  void Move(Vector2 at) { Send(InputEventType::MouseMove, at), Frame(); }
  void Up(Vector2 at) { Send(InputEventType::MouseUp, at), Frame(); }
  /// A press and a release a frame apart, the way a finger taps.
  void Tap(Vector2 at) {
    Down(at);
    Up(at);
  }
};

}  // namespace uitest
