#pragma once
/// The two sound switches, kept in the preference store under "Sound" and "Music". A switch is on
/// exactly when its stored value is 1; a missing key reads as on, and writes store 1 or 0. Read
/// again at every use, never cached.
namespace rg {

class DataManager {
 public:
  static bool IsSoundEnabled();
  static void IsSoundEnabled(bool enabled);
  static bool IsMusicEnabled();
  static void IsMusicEnabled(bool enabled);
};

}  // namespace rg
