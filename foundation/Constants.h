/*
 * Holds fixed button titles, settings names and messages as static constexpr string views, read
 * through the class name without making an object. Their literals live for the whole program, so a
 * view stored elsewhere stays valid and nothing here needs freeing.
 */
#pragma once
/// Constant texts shared across the game. Each class holds compile-time constants only.
#include <string_view>

namespace rg::Constants {

class MessageTitle {
 public:
  MessageTitle() {}
  static constexpr std::string_view DefaultAffirmativeButtonTitle = "Yes";
  static constexpr std::string_view DefaultNegativeButtonTitle = "No";
  static constexpr std::string_view DefaultOkButtonTitle = "OK";
};

class Tag {
 public:
  Tag() {}
};

class SavedSettings {
 public:
  SavedSettings() {}
  static constexpr std::string_view SavedSettingsSound = "Sound";
  static constexpr std::string_view SavedSettingsMusic = "Music";
};

class Messages {
 public:
  Messages() {}
  static constexpr std::string_view NoInternetConnection = "Internet connection not available.";
};

class APIResponse {
 public:
  APIResponse() {}
  static constexpr std::string_view StatusSuccess = "success";
};

}  // namespace rg::Constants
