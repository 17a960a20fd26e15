/*
 * Runs one name change at a time against the games service and turns its answer into a phase and a
 * message. Opening, closing and a save that reaches the service each raise request_, and an answer
 * counts only while the number it captured is still current. ShowCurrent then writes the message
 * and reads the name afresh from the service.
 */
#include "screens/DisplayNamePanel.h"

#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"
#include "platform/Services.h"
#include "platform/games/GamesService.h"

namespace rg {

namespace {

constexpr const char* kRules = "1 to 24 characters. The boards show it to every player.";

}  // namespace

const char* PhaseName(DisplayNamePanel::Phase phase) {
  switch (phase) {
    case DisplayNamePanel::Phase::Editing:
      return "editing";
    case DisplayNamePanel::Phase::Saving:
      return "saving";
    case DisplayNamePanel::Phase::Saved:
      return "saved";
    case DisplayNamePanel::Phase::Refused:
      return "refused";
  }
  return "editing";
}

bool DisplayNamePanel::IsOpen() const {
  return gameObject().activeInHierarchy();
}

void DisplayNamePanel::Open() {
  gameObject().SetActive(true);
  // Drops the answer to a save begun before the panel was closed or reopened, which would
  // otherwise replace the rules text.
  ++request_;
  phase_ = Phase::Editing;
  message_ = kRules;
  const platform::GamesService* games = platform::CurrentServices().games;
  fieldName->text(games ? games->UserName() : std::string());
  fieldName->BeginEdit();
  ShowCurrent();
}

void DisplayNamePanel::OnSaveButtonTap() {
  platform::GamesService* games = platform::CurrentServices().games;
  if (!games) {
    phase_ = Phase::Refused;
    message_ = "There is no games service in this game.";
    ShowCurrent();
    return;
  }
  // A second tap makes the first answer stale: with request_ at 4, the taps capture 5 and 6, and
  // only answer 6 is applied.
  const std::uint64_t request = ++request_;
  phase_ = Phase::Saving;
  message_ = "Saving the name...";
  // Shown before the service is asked, so an answer given during the call is not overwritten by
  // the saving text.
  ShowCurrent();
  engine::Ref<DisplayNamePanel> self(this);
  games->SetDisplayName(fieldName->text(), [self, request](const platform::DisplayNameResult& result) {
    if (!self || self->request_ != request) return;
    self->phase_ = result.ok ? Phase::Saved : Phase::Refused;
    // A refusal without a reason gets a general sentence, so the label is never left blank.
    self->message_ = result.ok ? "Saved. The boards show this name from now on."
                               : (result.message.empty() ? "The name was not accepted." : result.message);
    self->ShowCurrent();
  });
}

void DisplayNamePanel::OnCloseButtonTap() {
  ++request_;
  gameObject().SetActive(false);  // the field stops editing with it
}

void DisplayNamePanel::ShowCurrent() {
  const platform::GamesService* games = platform::CurrentServices().games;
  const std::string name = games ? games->UserName() : std::string();
  if (txtNameCurrent)
    txtNameCurrent->text(name.empty() ? "Not signed in: the boards show no name." : "On the boards: " + name);
  if (txtNameMessage) txtNameMessage->text(message_);
}

}  // namespace rg
