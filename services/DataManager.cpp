#include "services/DataManager.h"

#include "platform/PlayerPrefs.h"
#include "services/PrefKeys.h"

namespace rg {

namespace {
// A switch is on exactly when its key holds 1; a missing key is on.
bool ReadSwitch(const char* key) {
  return platform::PlayerPrefs::GetInt(key, 1) == 1;
}
void WriteSwitch(const char* key, bool on) {
  platform::PlayerPrefs::SetInt(key, on ? 1 : 0);
}
}  // namespace

bool DataManager::IsSoundEnabled() {
  return ReadSwitch(PrefKeys::Sound);
}
void DataManager::IsSoundEnabled(bool enabled) {
  WriteSwitch(PrefKeys::Sound, enabled);
}
bool DataManager::IsMusicEnabled() {
  return ReadSwitch(PrefKeys::Music);
}
void DataManager::IsMusicEnabled(bool enabled) {
  WriteSwitch(PrefKeys::Music, enabled);
}

}  // namespace rg
