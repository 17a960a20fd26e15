/*
 * Puts a UI layer under a safe area fitter in one of two ways: a root canvas gets a stretched
 * child that takes over its other children, while another UI object carries the fitter itself.
 * Both paths look for an existing fitter first, so repeated calls do not stack them.
 */
#include "scenes/SafeAreaFitting.h"

#include <cassert>
#include <vector>

#include "engine/Debug.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "scenes/SceneKit.h"
#include "screens/SafeArea.h"

namespace rg {

engine::GameObject& FitCanvasToSafeArea(engine::GameObject& canvasOrPanel) {
  engine::ui::Canvas* canvas = canvasOrPanel.GetComponent<engine::ui::Canvas>();
  // A canvas nested in another one takes this branch too and is fitted like a plain panel.
  if (!canvas || !canvas->isRootCanvas()) {
    assert(canvasOrPanel.GetComponent<engine::ui::RectTransform>() && "not a UI object");
    // Where asserts are compiled out, a non-UI object is logged and returned unchanged.
    if (!canvasOrPanel.GetComponent<engine::ui::RectTransform>()) {
      engine::Debug::LogError("FitCanvasToSafeArea: " + canvasOrPanel.name() +
                              " is no UI object; not fitted");
      return canvasOrPanel;
    }
    if (!canvasOrPanel.GetComponent<SafeArea>()) canvasOrPanel.AddComponent<SafeArea>();
    return canvasOrPanel;
  }

  engine::Transform& root = canvasOrPanel.transform();
  engine::GameObject* fitted = nullptr;
  for (engine::Transform* child : root.children())
    if (child->gameObject().GetComponent<SafeArea>()) fitted = &child->gameObject();
  if (!fitted) {
    fitted = &kit::Node(canvasOrPanel.name() + "SafeArea", &root, kit::Stretch());
    fitted->AddComponent<SafeArea>();
  }
  const std::vector<engine::Transform*> children = root.children();  // a copy: re-parenting edits the list
  for (engine::Transform* child : children) {
    // The fitted child is in the copied list as well and cannot become its own parent: from A, B,
    // fitted, only A and B move.
    if (child == &fitted->transform()) continue;
    engine::ui::RectTransform* rect = child->gameObject().GetComponent<engine::ui::RectTransform>();
    // Read before the move and written back after it, so the offset survives re-parenting; a child
    // without a RectTransform is moved only.
    const engine::Vector2 placed = rect ? rect->anchoredPosition() : engine::Vector2{};
    child->SetParent(&fitted->transform(), false);
    if (rect) rect->anchoredPosition(placed);  // same anchors and offsets, now inside the fitted child
  }
  return *fitted;
}

}  // namespace rg
