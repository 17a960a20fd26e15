/*
 * Assembles a modal message box once, hidden, and hands it to the manager that will show it.
 * Objects nest as canvas, dimmed panel, safe area, box, so hiding the panel hides everything below
 * it. The panel component receives handles to the texts and buttons as they are made, and the
 * buttons call back into that same component.
 */
#include "scenes/MessagePanelBuilder.h"

#include "engine/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/ModalPanel.h"
#include "engine/ui/Text.h"
#include "scenes/SceneKit.h"
#include "scenes/art/Art.h"
#include "screens/PinToSafeArea.h"
#include "screens/UIManager.h"
#include "screens/UtilityMessagePanel.h"

namespace rg {

namespace {
// Over the game's canvases and the rate popups, under the services' own screens.
constexpr int kMessagePanelSortingOrder = 50;
}  // namespace

void BuildMessagePanel(UIManager& manager) {
  using kit::Centered;
  using kit::Stretch;
  engine::GameObject& canvasObject = kit::RootCanvas(
      "CanvasMessagePanel", {.sortingOrder = kMessagePanelSortingOrder, .parent = &manager.transform()});

  engine::GameObject& panelObject = kit::Node("messagePanel", &canvasObject.transform(), Stretch());
  kit::AddImage(panelObject, ArtSprite(art::kWhite), kit::kDimColor);
  UtilityMessagePanel& panel = panelObject.AddComponent<UtilityMessagePanel>();
  // The button callbacks outlive this function, so they copy this handle; capturing the local
  // reference's name by reference would dangle.
  engine::Ref<UtilityMessagePanel> self(panel);
  auto close = [self] { self->OnCloseButtonTap(); };

  engine::GameObject& area = kit::Node("messagePanelArea", &panelObject.transform(), Stretch());
  area.AddComponent<PinToSafeArea>();
  engine::GameObject& box = kit::Node("messagePanelBox", &area.transform(), Centered({0, 0}, {900, 700}));
  kit::AddImage(box, ArtSprite(art::kPanelWide), kit::kPanelColor);
  engine::Transform* b = &box.transform();

  // Spans y -60 to 220 from the box's centre; the close button's lower edge is at 350 - 75 - 55 =
  // 220, so a taller title would run under it.
  panel.txtTitle =
      kit::Label("txtTitle", b, Centered({0, 80}, {800, 280}), "", 60);  // under the close button
  panel.btnClose = kit::MakeButton(
      "btnClose", b, {.anchorMin = {1, 1}, .anchorMax = {1, 1}, .position = {-75, -75}, .size = {110, 110}},
      ArtSprite(art::kIconClose), "", close);
  const engine::Sprite button = ArtSprite(art::kButton);
  panel.btnAffirmativeAction =
      kit::MakeButton("btnAffirmativeAction", b, Centered({-210, -220}, {360, 150}), button, "", close);
  // The button was given an empty caption; this child label is the caption, so the panel holds its
  // text directly.
  panel.txtAffirmativeButton =
      kit::Label("txtAffirmativeButton", &panel.btnAffirmativeAction->transform(), Stretch(), "Yes", 56);
  panel.btnNegativeAction =
      kit::MakeButton("btnNegativeAction", b, Centered({210, -220}, {360, 150}), button, "", close);
  panel.txtNegativeButton =
      kit::Label("txtNegativeButton", &panel.btnNegativeAction->transform(), Stretch(), "No", 56);
  // Spans x -210 to 210 in the answers' row, overlapping both, so OK and the pair cannot be shown
  // together.
  panel.btnOK = kit::MakeButton("btnOK", b, Centered({0, -220}, {420, 150}), button, "", close);
  panel.txtOKButton = kit::Label("txtOKButton", &panel.btnOK->transform(), Stretch(), "OK", 56);

  // The back key closes a message as its close button does, and answers a question (no close button) No.
  auto& modal = panelObject.AddComponent<engine::ui::ModalPanel>();
  modal.closeButton = panel.btnClose;
  modal.dismissButton = panel.btnNegativeAction;
  panelObject.SetActive(false);
  // Comes last, when the panel's fields are filled.
  manager.WireMessagePanel(self);
}

}  // namespace rg
