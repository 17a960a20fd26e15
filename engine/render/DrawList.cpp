#include "engine/render/DrawList.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/Runtime.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Navigation.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine {

const DrawItem* DrawFrame::Find(std::string_view object) const {
  for (const auto& item : items)
    if (item.object == object) return &item;
  return nullptr;
}

int DrawFrame::Count(std::string_view object) const {
  return static_cast<int>(
      std::count_if(items.begin(), items.end(), [&](const DrawItem& i) { return i.object == object; }));
}

DrawFrame CollectWorld(const Runtime& runtime) {
  DrawFrame frame;
  frame.frame = runtime.time().frameCount;
  frame.time = runtime.time().time;
  Camera* cam = Camera::main(runtime);
  if (!cam) return frame;
  const Transform& ct = cam->transform();
  frame.camera = CameraView{cam->name(),           ct.position(),    ct.eulerAngles().z,   cam->orthographic,
                            cam->orthographicSize, cam->fieldOfView, cam->backgroundColor, cam->pixelRect()};

  // Both kinds are gathered in creation order, so a stable sort keeps it among equal orders.
  for (const auto& go : runtime.Objects()) {
    if (go->destroyPending() || !go->activeInHierarchy()) continue;
    for (const auto& c : go->components()) {
      if (!c->enabled()) continue;
      if (auto* sr = dynamic_cast<SpriteRenderer*>(c.get())) {
        if (sr->sprite.empty()) continue;
        const Transform& t = sr->transform();
        DrawItem item;
        item.kind = DrawKind::Sprite;
        item.object = go->name();
        item.sprite = sr->sprite;
        item.position = t.position();
        item.scale = t.lossyScale();
        item.rotation = t.eulerAngles().z;
        Vector2 size = sr->size();
        item.size = {size.x * item.scale.x, size.y * item.scale.y};
        item.color = sr->color;
        item.sortingOrder = sr->sortingOrder;
        item.flipX = sr->flipX;
        item.flipY = sr->flipY;
        item.additive = sr->additive;
        frame.items.push_back(std::move(item));
      } else if (auto* ps = dynamic_cast<ParticleSystem*>(c.get())) {
        for (const Particle& p : ps->particles()) {
          DrawItem item;
          item.kind = DrawKind::Particle;
          item.object = go->name();
          item.position = p.position;
          item.size = {p.size, p.size};
          item.color = p.color;
          item.sortingOrder = ps->sortingOrder;
          item.additive = ps->additive;
          frame.items.push_back(std::move(item));
        }
      }
    }
  }
  std::stable_sort(frame.items.begin(), frame.items.end(),
                   [](const DrawItem& a, const DrawItem& b) { return a.sortingOrder < b.sortingOrder; });
  return frame;
}

void CollectUi(Runtime& runtime, std::vector<DrawItem>& items) {
  std::vector<ui::Graphic*> graphics;
  ui::CollectGraphicsInDrawOrder(runtime, graphics);
  for (ui::Graphic* g : graphics) {
    const Rect r = g->rectTransform().ScreenRect();
    DrawItem item;
    item.kind = DrawKind::Graphic;
    item.object = g->name();
    item.position = r.center();
    item.size = r.size();
    item.rotation = g->transform().eulerAngles().z;
    item.color = g->color();
    if (ui::Canvas* canvas = g->canvas()) item.sortingOrder = canvas->rootCanvas()->sortingOrder();
    if (auto* image = dynamic_cast<ui::Image*>(g)) {
      item.sprite = image->sprite();
      if (image->type() == ui::Image::Type::Filled) item.fillAmount = image->fillAmount();
    } else if (auto* label = dynamic_cast<ui::Text*>(g)) {
      item.text = label->text();
    }
    items.push_back(std::move(item));
  }
  ui::FocusRing ring;
  if (ui::Navigation* nav = runtime.GetModule<ui::Navigation>(); nav && nav->Ring(ring)) {
    DrawItem item;
    item.kind = DrawKind::Focus;
    item.object = "focusRing";
    item.text = ring.object;
    item.position = ring.outer.center();
    item.size = ring.outer.size();
    item.color = ring.color;
    item.sortingOrder = ring.sortingOrder;
    items.push_back(std::move(item));
  }
}

}  // namespace engine
