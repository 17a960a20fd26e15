#pragma once
// Shared fixtures for engine tests: a component that records its lifecycle callbacks.
#include <string>
#include <vector>

#include "engine/Runtime.h"

namespace testsupport {

/// Appends "label.Hook" to a shared journal for every lifecycle callback it receives.
class Recorder : public engine::Component {
 public:
  Recorder(std::vector<std::string>& journal, std::string label)
      : journal_(&journal), label_(std::move(label)) {}
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void Update() override { Note("Update"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
  void OnInterrupted() override { Note("OnInterrupted"); }
  void Note(const std::string& what) { journal_->push_back(label_ + "." + what); }

 private:
  std::vector<std::string>* journal_;
  std::string label_;
};

/// The entries of `journal` that end with `.hook`, in order.
inline std::vector<std::string> Only(const std::vector<std::string>& journal, const std::string& hook) {
  std::vector<std::string> out;
  for (const auto& e : journal)
    if (e.size() > hook.size() && e.compare(e.size() - hook.size(), hook.size(), hook) == 0 &&
        e[e.size() - hook.size() - 1] == '.')
      out.push_back(e);
  return out;
}

}  // namespace testsupport
