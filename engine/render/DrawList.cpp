/*
 * Flattens the live scene into draw lists. GatherWorld picks and sorts the visible sprites and
 * particles as pointers, and CollectWorld copies that result into items that own their data, next
 * to a snapshot of the camera. CollectUi appends the UI graphics and then the focus frame to a
 * list the caller passes in, without sorting it, so the world's items must already be there for
 * the UI to land on top.
 */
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
  // The list is in drawing order, so among several matches this is the one painted first, beneath
  // the others.
  for (const auto& item : items)
    if (item.object == object) return &item;
  return nullptr;
}

int DrawFrame::Count(std::string_view object) const {
  return static_cast<int>(
      std::count_if(items.begin(), items.end(), [&](const DrawItem& i) { return i.object == object; }));
}

SpritePlacement PlaceSprite(const SpriteRenderer& sr) {
  const Transform& t = sr.transform();
  SpritePlacement p;
  p.position = t.position();
  p.scale = t.lossyScale();
  p.rotation = t.eulerAngles().z;
  const Vector2 size = sr.size();
  // The scale is already multiplied in: a 2 by 1 sprite at scale (3, 1) gives 6 by 1. Code that
  // draws from this size must not apply the scale again. A negative scale gives a negative size.
  p.size = {size.x * p.scale.x, size.y * p.scale.y};
  return p;
}

bool GatherWorld(const Runtime& runtime, std::vector<WorldDraw>& out) {
  out.clear();
  // The list is cleared before this test, so a false result never leaves the previous frame's
  // pointers behind.
  if (!Camera::main(runtime)) return false;
  // Both kinds are gathered in creation order; sorting by (order, sequence) keeps it among equal orders
  // without the buffer a stable sort would allocate.
  std::uint32_t sequence = 0;
  for (const auto& go : runtime.Objects()) {
    if (go->destroyPending() || !go->activeInHierarchy()) continue;
    for (const auto& c : go->components()) {
      if (!c->enabled()) continue;
      if (auto* sr = dynamic_cast<const SpriteRenderer*>(c.get())) {
        if (sr->sprite.empty()) continue;
        // Sprites and particles share one counter, so they interleave by creation. Orders 0, 0, -1
        // with sequences 0, 1, 2 sort to sequences 2, 0, 1.
        out.push_back({.sprite = sr, .sortingOrder = sr->sortingOrder, .sequence = sequence++});
      } else if (auto* ps = dynamic_cast<const ParticleSystem*>(c.get())) {
        // The pointers lead into the system's own vector, so emitting, clearing or simulating
        // before the list is used can leave them dangling.
        for (const Particle& p : ps->particles())
          out.push_back(
              {.system = ps, .particle = &p, .sortingOrder = ps->sortingOrder, .sequence = sequence++});
      }
    }
  }
  // No two entries share a sequence, so the comparison never ties and the result is fully
  // determined.
  std::sort(out.begin(), out.end(), [](const WorldDraw& a, const WorldDraw& b) {
    return a.sortingOrder != b.sortingOrder ? a.sortingOrder < b.sortingOrder : a.sequence < b.sequence;
  });
  return true;
}

DrawFrame CollectWorld(const Runtime& runtime) {
  DrawFrame frame;
  frame.frame = runtime.time().frameCount;
  frame.time = runtime.time().time;
  Camera* cam = Camera::main(runtime);
  // Without a camera the frame still carries its number and time.
  if (!cam) return frame;
  const Transform& ct = cam->transform();
  frame.camera = CameraView{cam->name(),           ct.position(),    ct.eulerAngles().z,   cam->orthographic,
                            cam->orthographicSize, cam->fieldOfView, cam->backgroundColor, cam->pixelRect()};
  std::vector<WorldDraw> draws;
  GatherWorld(runtime, draws);
  frame.items.reserve(draws.size());
  for (const WorldDraw& d : draws) {
    DrawItem item;
    // Exactly one kind is set per entry: a null sprite means that system and particle are both
    // valid.
    if (const SpriteRenderer* sr = d.sprite) {
      const SpritePlacement p = PlaceSprite(*sr);
      item.kind = DrawKind::Sprite;
      item.object = sr->name();
      item.sprite = sr->sprite;
      item.position = p.position;
      item.scale = p.scale;
      item.rotation = p.rotation;
      item.size = p.size;
      item.color = sr->color;
      item.flipX = sr->flipX;
      item.flipY = sr->flipY;
      item.additive = sr->additive;
    } else {
      item.kind = DrawKind::Particle;
      item.object = d.system->name();
      item.position = d.particle->position;
      // A particle is as wide as it is high; its scale and rotation keep the item's defaults.
      item.size = {d.particle->size, d.particle->size};
      item.color = d.particle->color;
      item.additive = d.system->additive;
    }
    item.sortingOrder = d.sortingOrder;
    frame.items.push_back(std::move(item));
  }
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
    // A graphic without a canvas keeps order 0. Nested canvases report their root's order, while
    // the list position still comes from the collection above.
    if (ui::Canvas* canvas = g->canvas()) item.sortingOrder = canvas->rootCanvas()->sortingOrder();
    if (auto* image = dynamic_cast<ui::Image*>(g)) {
      item.sprite = image->sprite();
      // Other image types keep the default of 1, which means drawn whole.
      if (image->type() == ui::Image::Type::Filled) item.fillAmount = image->fillAmount();
    } else if (auto* label = dynamic_cast<ui::Text*>(g)) {
      item.text = label->text();
    }
    items.push_back(std::move(item));
  }
  ui::FocusRing ring;
  // The module may be absent; the ring is read only after Ring has returned true.
  if (ui::Navigation* nav = runtime.GetModule<ui::Navigation>(); nav && nav->Ring(ring)) {
    DrawItem item;
    item.kind = DrawKind::Focus;
    item.object = "focusRing";
    // The object name is fixed so that Find can locate the frame; the focused object's name
    // travels in the text.
    item.text = ring.object;
    item.position = ring.outer.center();
    item.size = ring.outer.size();
    item.color = ring.color;
    item.sortingOrder = ring.sortingOrder;
    items.push_back(std::move(item));
  }
}

}  // namespace engine
