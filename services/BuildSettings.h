#pragma once
/// Settings of the build: identifiers issued to the app by the store, the advert network and the
/// maker. The games-service identifiers are in services/GPGSIds.h.
namespace rg::BuildSettings {

/// The app's package id in the store; its page is StorePagePrefix + PackageId.
inline constexpr const char* PackageId = "com.ringguard.game";
/// The store link of an app's page, followed by that app's package id.
inline constexpr const char* StorePagePrefix = "market://details?id=";
/// The maker's web page, opened by the about button.
inline constexpr const char* MakerWebAddress = "https://ringguard.example";
/// The app's identifier at the advert network, passed when the advert client is initialised.
inline constexpr const char* AdAppId = "rg-ads-app-ringguard";
/// The rewarded ad unit, passed for every advert.
inline constexpr const char* RewardedAdUnitId = "rg-ads-unit-rewarded-continue";

}  // namespace rg::BuildSettings
