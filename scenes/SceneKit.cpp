/*
 * Turns the small definition structs into live scene objects by creating a game object, attaching
 * components and copying the definition's values into them. UI pieces build on one another: a
 * button is a placed node with an image, a click listener and, if wanted, a label as its child.
 * Canvases and world sprites skip the box placement. Each builder returns a reference to what it
 * made, so the caller can go on adjusting it.
 */
#include "scenes/SceneKit.h"

#include <utility>

#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace rg::kit {

// The size is relative to the anchors: with both anchors at one point it is the object's own size,
// while with spread anchors it is added to the span between them, so Stretch's zero size matches
// the parent.
engine::GameObject& Node(const std::string& name, engine::Transform* parent, const Box& box) {
  engine::GameObject& go = engine::GameObject::Create(name, parent);
  engine::ui::RectTransform& rt = engine::ui::RequireRectTransform(go);
  rt.anchorMin(box.anchorMin);
  rt.anchorMax(box.anchorMax);
  rt.pivot(box.pivot);
  rt.sizeDelta(box.size);
  rt.anchoredPosition(box.position);
  return go;
}

engine::GameObject& RootCanvas(const std::string& name, const CanvasDef& def) {
  engine::GameObject& go = engine::GameObject::Create(name, def.parent);
  engine::ui::Canvas& canvas = go.AddComponent<engine::ui::Canvas>();
  canvas.rectTransform();
  canvas.scaleMode(engine::ui::Canvas::ScaleMode::FitSafeArea);
  canvas.sortingOrder(def.sortingOrder);
  return go;
}

engine::ui::Image& AddImage(engine::GameObject& go, const engine::Sprite& sprite, engine::Color color) {
  engine::ui::Image& image = go.AddComponent<engine::ui::Image>();
  image.sprite(sprite);
  image.color(color);
  return image;
}

engine::ui::Text& AddText(engine::GameObject& go, const std::string& text, int fontSize) {
  engine::ui::Text& label = go.AddComponent<engine::ui::Text>();
  label.text(text);
  label.fontSize(fontSize);
  label.alignment(engine::ui::TextAnchor::MiddleCenter);
  label.color(kTextColor);
  return label;
}

engine::ui::Text& Label(const std::string& name, engine::Transform* parent, const Box& box,
                        const std::string& text, int fontSize) {
  engine::ui::Text& label = AddText(Node(name, parent, box), text, fontSize);
  // A caption lies over its button's picture, so it must let the press through to that picture.
  label.raycastTarget(false);
  return label;
}

engine::ui::Button& MakeButton(const std::string& name, engine::Transform* parent, const Box& box,
                               const engine::Sprite& sprite, const std::string& caption,
                               std::function<void()> onClick, const ButtonLook& look) {
  engine::GameObject& go = Node(name, parent, box);
  AddImage(go, sprite, look.color);
  engine::ui::Button& button = go.AddComponent<engine::ui::Button>();
  button.onClick().AddPersistentListener(std::move(onClick));
  if (!caption.empty()) {
    // With a parent 560 wide, iconWidth 120 and endMargin 40, the caption is 560 - 160 = 400 wide
    // and centred at +40. It spans -160 to 240, leaving 120 on the left and 40 on the right.
    // Without an icon, endMargin is ignored.
    const Box rest = look.iconWidth > 0 ? Box{.anchorMin = {0, 0},
                                              .anchorMax = {1, 1},
                                              .position = {(look.iconWidth - look.endMargin) / 2, 0},
                                              .size = {-(look.iconWidth + look.endMargin), 0}}
                                        : Stretch();
    Label(name + "Caption", &go.transform(), rest, caption, kCaptionSize);
  }
  return button;
}

// Sets no position or scale; the caller places the object through its transform.
engine::GameObject& SpriteObject(const std::string& name, engine::Transform* parent, const SpriteDef& def) {
  engine::GameObject& go = engine::GameObject::Create(name, parent);
  auto& renderer = go.AddComponent<engine::SpriteRenderer>();
  renderer.sprite = def.sprite;
  renderer.sortingOrder = def.sortingOrder;
  renderer.color = def.color;
  renderer.additive = def.additive;
  return go;
}

}  // namespace rg::kit
