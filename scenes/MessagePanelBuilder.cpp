#include "scenes/MessagePanelBuilder.h"

#include "engine/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "scenes/ScreensLayout.h"
#include "scenes/art/PictureNames.h"
#include "screens/PinToSafeArea.h"
#include "screens/UIManager.h"
#include "screens/UtilityMessagePanel.h"

namespace rg {

namespace {
// Over the game's canvases and the rate popups, under the services' own screens.
constexpr int kMessagePanelSortingOrder = 50;
}  // namespace

void BuildMessagePanel(UIManager& manager) {
  using layout::Centered;
  using layout::Stretch;
  engine::GameObject& canvasObject = engine::GameObject::Create("CanvasMessagePanel", &manager.transform());
  engine::ui::Canvas& canvas = canvasObject.AddComponent<engine::ui::Canvas>();
  canvas.rectTransform();
  canvas.matchWidthOrHeight(0.5f);
  canvas.sortingOrder(kMessagePanelSortingOrder);

  engine::GameObject& panelObject = layout::Node("messagePanel", &canvasObject.transform(), Stretch());
  layout::AddImage(panelObject, layout::Picture(art::kWhite), layout::kDimColor);
  UtilityMessagePanel& panel = panelObject.AddComponent<UtilityMessagePanel>();
  engine::Ref<UtilityMessagePanel> self(panel);
  auto close = [self] { self->OnCloseButtonTap(); };

  engine::GameObject& area = layout::Node("messagePanelArea", &panelObject.transform(), Stretch());
  area.AddComponent<PinToSafeArea>();
  engine::GameObject& box = layout::Node("messagePanelBox", &area.transform(), Centered({0, 0}, {900, 700}));
  layout::AddImage(box, layout::Picture(art::kPanelWide), layout::kPanelColor);
  engine::Transform* b = &box.transform();

  panel.txtTitle = layout::Label("txtTitle", b, Centered({0, 110}, {800, 340}), "", 60);
  panel.btnClose = layout::MakeButton(
      "btnClose", b, {.anchorMin = {1, 1}, .anchorMax = {1, 1}, .position = {-75, -75}, .size = {110, 110}},
      layout::Picture(art::kIconClose), "", close);
  const engine::Sprite button = layout::Picture(art::kButton);
  panel.btnAffirmativeAction =
      layout::MakeButton("btnAffirmativeAction", b, Centered({-210, -220}, {360, 150}), button, "", close);
  panel.txtAffirmativeButton =
      layout::Label("txtAffirmativeButton", &panel.btnAffirmativeAction->transform(), Stretch(), "Yes", 56);
  panel.btnNegativeAction =
      layout::MakeButton("btnNegativeAction", b, Centered({210, -220}, {360, 150}), button, "", close);
  panel.txtNegativeButton =
      layout::Label("txtNegativeButton", &panel.btnNegativeAction->transform(), Stretch(), "No", 56);
  panel.btnOK = layout::MakeButton("btnOK", b, Centered({0, -220}, {420, 150}), button, "", close);
  panel.txtOKButton = layout::Label("txtOKButton", &panel.btnOK->transform(), Stretch(), "OK", 56);

  panelObject.SetActive(false);
  manager.WireMessagePanel(self);
}

}  // namespace rg
