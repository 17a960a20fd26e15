// The games-service screens. Each panel covers the screen with a picture that takes the pointer, holds
// the back key (ModalPanel) for its Close button, and keeps its buttons in rows and columns that the
// focus reaches with the arrow keys and the d-pad. Layout: offsets from the panel's centre in the
// 1080x1920 reference, the title and the close button anchored to the top and the bottom.
#include "scenes/ServiceScreensBuilder.h"

#include <string>

#include "engine/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/ModalPanel.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"
#include "scenes/SceneKit.h"
#include "scenes/art/Art.h"
#include "screens/AchievementsScreen.h"
#include "screens/BoardsScreen.h"
#include "screens/DisplayNamePanel.h"

namespace rg {

namespace {

using engine::GameObject;
using engine::Ref;
using engine::Transform;
using kit::Anchored;
using kit::Centered;
using kit::Label;
using kit::MakeButton;
using kit::Node;

constexpr int kTitleSize = 64;
constexpr int kRowTextSize = 42;
// Leaves 60 units free on each side of the 1080-wide reference.
constexpr float kRowWidth = 960;

// Full screen and opaque (the rows are read over it), taking the pointer.
GameObject& Panel(const std::string& name, Transform* parent) {
  // The shared panel colour is copied before its alpha is forced to 1, so other users of the
  // constant keep their own transparency.
  GameObject& go = Node(name, parent, kit::Stretch());
  engine::Color opaque = kit::kPanelColor;
  opaque.a = 1;
  kit::AddImage(go, ArtSprite(art::kWhite), opaque);
  return go;
}

// Returns the label so that a caller can bind it to its screen; a caller whose title stays fixed
// may drop the result.
engine::ui::Text& Title(const std::string& name, Transform* panel, const std::string& text) {
  return Label(name, panel, Anchored(kit::kTop, {0, -130}, {700, 140}), text, kTitleSize);
}

// The label starts empty, for the screen to fill in later. Alignment is set afterwards because
// Label takes none.
engine::ui::Text& Line(const std::string& name, Transform* parent, const kit::Box& box, int size,
                       engine::ui::TextAnchor alignment) {
  engine::ui::Text& t = Label(name, parent, box, "", size);
  t.alignment(alignment);
  return t;
}

// The Close button at the bottom, which the back key presses too.
void CloseButton(GameObject& panel, const std::string& name, std::function<void()> onClose) {
  // The same button is stored as the panel's closeButton, so the back key and a tap end in one
  // handler. The right side of an assignment is evaluated first, so the button already exists when
  // ModalPanel is added.
  panel.AddComponent<engine::ui::ModalPanel>().closeButton =
      MakeButton(name, &panel.transform(), Anchored(kit::kBottom, {0, 160}, {420, 150}),
                 ArtSprite(art::kButton), "Close", std::move(onClose));
}

// Builds the panel and binds every text, button and row to the BoardsScreen on it. The callbacks
// outlive this function, so each holds its own copy of the handle `self`.
Ref<BoardsScreen> BuildBoards(Transform* parent) {
  GameObject& panel = Panel("panelBoards", parent);
  BoardsScreen& screen = panel.AddComponent<BoardsScreen>();
  Ref<BoardsScreen> self(screen);
  screen.txtBoardTitle = Title("txtBoardTitle", &panel.transform(), "LEADERBOARD");

  // The four arrays run in parallel: index i picks the name and caption, the slot in levelButtons
  // or spanButtons, and the argument of the tap handler. Reordering one array alone would make a
  // button act for another caption.
  const char* levelNames[] = {"btnBoardEasy", "btnBoardMedium", "btnBoardHard"};
  const char* levelCaptions[] = {"EASY", "MEDIUM", "HARD"};
  const char* spanNames[] = {"btnSpanDay", "btnSpanWeek", "btnSpanAllTime"};
  const char* spanCaptions[] = {"TODAY", "WEEK", "ALL TIME"};
  for (int i = 0; i < 3; ++i) {
    // Gives x = -340, 0 and 340. With buttons 310 wide that leaves gaps of 30, and the outer edges
    // at 495 stay inside the half width of 540.
    const float x = static_cast<float>(i - 1) * 340;
    engine::ui::Button& level =
        MakeButton(levelNames[i], &panel.transform(), Centered({x, 680}, {310, 120}), ArtSprite(art::kButton),
                   levelCaptions[i], [self, i] { self->OnLevelButtonTap(i); });
    screen.levelButtons[static_cast<std::size_t>(i)] = level;
    screen.spanButtons[static_cast<std::size_t>(i)] =
        MakeButton(spanNames[i], &panel.transform(), Centered({x, 540}, {310, 120}), ArtSprite(art::kButton),
                   spanCaptions[i], [self, i] { self->OnSpanButtonTap(i); });
  }
  // Has to follow the loop, which fills levelButtons[0].
  screen.levelButtons[0]->focusFirst(true);

  // Covers heights 180 to 420, the same area as the first rows, so a message is readable only
  // while those rows are hidden.
  screen.txtBoardStatus = Line("txtBoardStatus", &panel.transform(), Centered({0, 300}, {kRowWidth, 240}), 48,
                               engine::ui::TextAnchor::MiddleCenter);

  // Ten top rows, a gap, and five around the player.
  constexpr int kSlots = 16;
  // Row i is centred at 400 - 62 * i: row 0 at 400, row 15 at -530 with its lower edge at -559.
  // That stays above the rank line, whose top is at -615. A larger pitch or more slots must keep
  // this clearance.
  constexpr float kPitch = 62, kHeight = 58, kFirst = 400;
  for (int i = 0; i < kSlots; ++i) {
    const std::string name = "boardRow" + std::to_string(i);
    GameObject& row = Node(name, &panel.transform(),
                           Centered({0, kFirst - kPitch * static_cast<float>(i)}, {kRowWidth, kHeight}));
    engine::ui::Image& back = kit::AddImage(row, ArtSprite(art::kWhite), screen.rowColor);
    // The row is display only, so its picture must not take the pointer.
    back.raycastTarget(false);
    BoardsScreen::RowView view{.row = row, .back = back};
    // Taking each box as centred on its offset, the columns span 20 to 180 for the rank, 200 to
    // 720 for the name and 730 to 940 for the score in a row 960 wide. Widening one means moving
    // its neighbour.
    view.rank = Line(name + "Rank", &row.transform(), Anchored({0, 0.5f}, {100, 0}, {160, kHeight}),
                     kRowTextSize, engine::ui::TextAnchor::MiddleLeft);
    view.name = Line(name + "Name", &row.transform(), Anchored({0, 0.5f}, {460, 0}, {520, kHeight}),
                     kRowTextSize, engine::ui::TextAnchor::MiddleLeft);
    view.score = Line(name + "Score", &row.transform(), Anchored({1, 0.5f}, {-125, 0}, {210, kHeight}),
                      kRowTextSize, engine::ui::TextAnchor::MiddleRight);
    row.SetActive(false);
    // Pushed once its texts are bound, so rowViews[i] is the complete i-th row from the top.
    screen.rowViews.push_back(view);
  }
  screen.txtBoardRank = Line("txtBoardRank", &panel.transform(), Centered({0, -660}, {kRowWidth, 90}), 48,
                             engine::ui::TextAnchor::MiddleCenter);
  CloseButton(panel, "btnCloseBoards", [self] { self->OnCloseButtonTap(); });
  // Hidden last, after everything on the panel is built and wired.
  panel.SetActive(false);
  return self;
}

// Follows the same pattern as BuildBoards, but each row holds a title above a detail line instead
// of three columns.
Ref<AchievementsScreen> BuildAchievements(Transform* parent) {
  GameObject& panel = Panel("panelAchievements", parent);
  AchievementsScreen& screen = panel.AddComponent<AchievementsScreen>();
  Ref<AchievementsScreen> self(screen);
  screen.txtAchievementsTitle = Title("txtAchievementsTitle", &panel.transform(), "ACHIEVEMENTS");
  screen.txtAchievementsStatus =
      Line("txtAchievementsStatus", &panel.transform(), Centered({0, 560}, {kRowWidth, 240}), 48,
           engine::ui::TextAnchor::MiddleCenter);
  // One slot per achievement of the game (seven).
  constexpr int kSlots = 7;
  // Row i is centred at 590 - 185 * i, so the seventh is at -520 and ends at -605, with 15 units
  // between rows.
  constexpr float kPitch = 185, kHeight = 170, kFirst = 590;
  for (int i = 0; i < kSlots; ++i) {
    const std::string name = "achievementRow" + std::to_string(i);
    GameObject& row = Node(name, &panel.transform(),
                           Centered({0, kFirst - kPitch * static_cast<float>(i)}, {kRowWidth, kHeight}));
    engine::ui::Image& back = kit::AddImage(row, ArtSprite(art::kWhite), screen.lockedColor);
    back.raycastTarget(false);
    AchievementsScreen::RowView view{.row = row, .back = back};
    // The title spans 2 to 74 above the row's centre and the detail 12 to 72 below it, both within
    // the half height of 85.
    view.title = Line(name + "Title", &row.transform(), Centered({0, 38}, {900, 72}), 52,
                      engine::ui::TextAnchor::MiddleLeft);
    view.detail = Line(name + "Detail", &row.transform(), Centered({0, -42}, {900, 60}), 38,
                       engine::ui::TextAnchor::MiddleLeft);
    row.SetActive(false);
    screen.rowViews.push_back(view);
  }
  CloseButton(panel, "btnCloseAchievements", [self] { self->OnCloseButtonTap(); });
  panel.SetActive(false);
  return self;
}

Ref<DisplayNamePanel> BuildDisplayName(Transform* parent) {
  GameObject& panel = Panel("panelDisplayName", parent);
  DisplayNamePanel& name = panel.AddComponent<DisplayNamePanel>();
  Ref<DisplayNamePanel> self(name);
  // The result is dropped because this caption is not bound to the panel's component.
  Title("txtDisplayNameTitle", &panel.transform(), "PLAYER NAME");
  name.txtNameCurrent = Line("txtNameCurrent", &panel.transform(), Centered({0, 480}, {kRowWidth, 100}), 48,
                             engine::ui::TextAnchor::MiddleCenter);

  // The field: a button (so the focus and a tap reach it) with the typed text on it.
  engine::ui::Button& fieldButton =
      MakeButton("fieldName", &panel.transform(), Centered({0, 280}, {900, 150}), ArtSprite(art::kWhite), "",
                 [] {}, {.color = {1, 1, 1, 0.14f}});
  fieldButton.focusFirst(true);
  // A child of the button, 840 wide in 900, which keeps the text 30 units from either edge.
  engine::ui::Text& typed = Line("fieldNameText", &fieldButton.transform(), Centered({0, 0}, {840, 150}), 60,
                                 engine::ui::TextAnchor::MiddleLeft);
  // Sits on the button's own object; the button's click action is empty, so editing is left to
  // this component.
  engine::ui::TextField& field = fieldButton.gameObject().AddComponent<engine::ui::TextField>();
  field.textComponent = typed;
  field.maxLength = 24;
  // Submitting the field runs the same handler as the Save button below, so both ways of saving
  // stay in step.
  field.onSubmit = [self] { self->OnSaveButtonTap(); };
  name.fieldName = field;

  name.txtNameMessage = Line("txtNameMessage", &panel.transform(), Centered({0, 80}, {kRowWidth, 200}), 44,
                             engine::ui::TextAnchor::MiddleCenter);
  MakeButton("btnNameSave", &panel.transform(), Centered({0, -150}, {640, 150}), ArtSprite(art::kButton),
             "Save", [self] { self->OnSaveButtonTap(); });
  CloseButton(panel, "btnCloseDisplayName", [self] { self->OnCloseButtonTap(); });
  panel.SetActive(false);
  return self;
}

}  // namespace

ServiceScreens BuildServiceScreens(Transform* canvas) {
  // Braced initializers run left to right, so the panels become children of the canvas in this
  // order, each one inactive.
  return {.boards = BuildBoards(canvas),
          .achievements = BuildAchievements(canvas),
          .displayName = BuildDisplayName(canvas)};
}

}  // namespace rg
