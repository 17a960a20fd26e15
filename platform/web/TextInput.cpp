#include "platform/web/TextInput.h"

#include <emscripten.h>

#include <string>

#include "engine/ui/TextField.h"
#include "platform/MainLoop.h"
#include "platform/Services.h"

namespace platform::web {

namespace {

// clang-format off
EM_JS(void, rg_page_text_show, (double x, double y, double w, double h, const char* text, int maxLength), {
  RingGuardPage.showTextInput(x, y, w, h, UTF8ToString(text), maxLength);
});
EM_JS(void, rg_page_text_hide, (), {
  RingGuardPage.hideTextInput();
});
// clang-format on

class PageTextInput : public engine::ui::TextInputHost {
 public:
  void Show(const engine::Rect& screenRect, const std::string& text, int maxLength) override {
    rg_page_text_show(screenRect.x, screenRect.y, screenRect.width, screenRect.height, text.c_str(),
                      maxLength);
  }
  void Hide() override { rg_page_text_hide(); }
};

}  // namespace

void InstallTextInput() {
  static PageTextInput host;
  engine::ui::SetTextInputHost(&host);
}

}  // namespace platform::web

// The page's input changed (submit 0) or Return was pressed in it (submit 1): the field that edits takes
// the whole text, on the main loop before the next frame's components run.
extern "C" EMSCRIPTEN_KEEPALIVE void ringguard_text_input(const char* value, int submit) {
  std::string text = value ? value : "";
  auto apply = [text = std::move(text), submit] {
    engine::ui::TextField* field = engine::ui::TextField::Editing();
    if (!field) return;
    field->ReplaceText(text);
    if (submit) field->Submit();
  };
  if (platform::MainLoop* loop = platform::CurrentServices().mainLoop) {
    loop->Post(std::move(apply));
  } else {
    apply();
  }
}
