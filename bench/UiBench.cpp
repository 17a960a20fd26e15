// UI pointer events: a tap (press, then release) raycast over a screen of 100 UI elements, in ns per
// pointer event, with a count of heap allocations per event in steady state (expected: 0).
#include <benchmark/benchmark.h>

#include <string>

#include "engine/Input.h"
#include "engine/Runtime.h"
#include "engine/Screen.h"
#include "engine/ui/UI.h"
#include "support/AllocCounter.h"

namespace {

namespace ui = engine::ui;
using engine::InputEventType;
using engine::Vector2;

constexpr int kPanels = 10;
constexpr int kButtonsPerPanel = 9;  // 10 panels + 90 buttons = 100 raycast targets

/// A menu-like screen: ten stacked full-width panels, each with a row of nine buttons, under a canvas;
/// the tapped point lies under the first panel's first button, so the raycast passes every later one.
struct Screenful {
  engine::Runtime rt;
  engine::InputModule* input = nullptr;
  int clicks = 0;

  Screenful() {
    ui::InstallUI(rt);
    input = rt.GetModule<engine::InputModule>();
    engine::Screen::SetSize(1080, 1920);
    auto& canvas = rt.CreateObject("canvas").AddComponent<ui::Canvas>();
    for (int p = 0; p < kPanels; ++p) {
      engine::GameObject& panel = ui::CreateUiObject("panel" + std::to_string(p), &canvas.transform());
      auto& rect = *panel.GetComponent<ui::RectTransform>();
      rect.anchorMin({0, p / static_cast<float>(kPanels)});
      rect.anchorMax({1, (p + 1) / static_cast<float>(kPanels)});
      rect.sizeDelta({0, 0});
      panel.AddComponent<ui::Image>();
      for (int b = 0; b < kButtonsPerPanel; ++b) {
        engine::GameObject& go =
            ui::CreateUiObject("btn" + std::to_string(p) + "_" + std::to_string(b), &panel.transform());
        auto& r = *go.GetComponent<ui::RectTransform>();
        r.anchorMin({0, 0.5f});
        r.anchorMax({0, 0.5f});
        r.anchoredPosition({60.0f + 120.0f * b, 0});
        go.AddComponent<ui::Image>();
        go.AddComponent<ui::Button>().onClick().AddPersistentListener([this] { ++clicks; });
      }
    }
    rt.Frame(1.0f / 60);
  }
};

void BM_UiTapRaycast(benchmark::State& state) {
  Screenful s;
  const Vector2 at{60, 96};  // btn0_0
  auto tap = [&] {
    s.input->Enqueue({.type = InputEventType::MouseDown, .position = at});
    s.rt.Frame(1.0f / 60);
    s.input->Enqueue({.type = InputEventType::MouseUp, .position = at});
    s.rt.Frame(1.0f / 60);
  };
  for (int i = 0; i < 10; ++i) tap();  // warm up: buffers reach their sizes
  std::uint64_t allocations = 0;
  std::int64_t events = 0;
  for (auto _ : state) {
    const std::uint64_t before = allocsupport::Allocations();
    tap();
    allocations += allocsupport::Allocations() - before;
    events += 2;
  }
  if (s.clicks < 10) state.SkipWithError("the taps did not click the button");
  state.SetItemsProcessed(events);
  state.counters["ns_per_event"] = benchmark::Counter(
      static_cast<double>(events), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_event"] = static_cast<double>(allocations) / static_cast<double>(events);
}
BENCHMARK(BM_UiTapRaycast);

void BM_UiRaycastOnly(benchmark::State& state) {
  Screenful s;
  ui::EventSystem& events = *s.rt.GetModule<ui::EventSystem>();
  const Vector2 at{60, 96};
  benchmark::DoNotOptimize(events.Raycast(at));
  const std::uint64_t before = allocsupport::Allocations();
  for (auto _ : state) benchmark::DoNotOptimize(events.Raycast(at));
  state.counters["allocs_total"] = static_cast<double>(allocsupport::Allocations() - before);
}
BENCHMARK(BM_UiRaycastOnly);

}  // namespace
