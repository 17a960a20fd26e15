/*
 * Builds UI objects in layers. Node creates an object under a parent and copies a Box into its
 * RectTransform, and the Add functions put one styled component on an object that already exists.
 * Label and MakeButton combine these steps, so a button is a placed node with an image, a click
 * listener and, if wanted, a caption child. Picture makes a sprite handle from the picture table
 * without drawing any pixels.
 */
#include "scenes/ScreensLayout.h"

#include <cassert>
#include <utility>

#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "scenes/art/PictureNames.h"

namespace rg::layout {

engine::GameObject& Node(const std::string& name, engine::Transform* parent, const Box& box) {
  engine::GameObject& go = engine::GameObject::Create(name, parent);
  engine::ui::RectTransform& rt = engine::ui::RequireRectTransform(go);
  rt.anchorMin(box.anchorMin);
  rt.anchorMax(box.anchorMax);
  // The size counts relative to the anchors: with Centered() both anchors coincide and it is the
  // full size, while Stretch() passes 0 to match the parent exactly.
  rt.sizeDelta(box.size);
  rt.anchoredPosition(box.position);
  return go;
}

engine::GameObject& RootCanvas(const std::string& name, int sortingOrder) {
  engine::GameObject& go = engine::GameObject::Create(name);
  engine::ui::Canvas& canvas = go.AddComponent<engine::ui::Canvas>();
  canvas.rectTransform();
  canvas.matchWidthOrHeight(0.5f);
  canvas.sortingOrder(sortingOrder);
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
  label.raycastTarget(false);
  return label;
}

engine::ui::Button& MakeButton(const std::string& name, engine::Transform* parent, const Box& box,
                               const engine::Sprite& sprite, const std::string& caption,
                               std::function<void()> onClick) {
  engine::GameObject& go = Node(name, parent, box);
  AddImage(go, sprite, kButtonColor);
  engine::ui::Button& button = go.AddComponent<engine::ui::Button>();
  button.onClick().AddPersistentListener(std::move(onClick));
  // The caption stretches over the whole button, so it has to be a Label: that lets the pointer
  // through to the image beneath. An empty caption creates no child.
  if (!caption.empty()) Label(name + "Caption", &go.transform(), Stretch(), caption, 56);
  return button;
}

engine::Sprite Picture(const char* name) {
  const art::PictureInfo* info = art::FindPictureInfo(name);
  // With NDEBUG the assert is gone, and the checks below turn an unknown name into a 0x0 sprite
  // instead of a null dereference.
  assert(info && "not one of the game's pictures");
  engine::Sprite sprite;
  sprite.name = name;
  sprite.width = info ? info->width : 0;
  sprite.height = info ? info->height : 0;
  return sprite;
}

}  // namespace rg::layout
