#pragma once
/// The desktop's downloader: libcurl, one worker thread per request (platform/net/Downloader.h has the
/// contract). libcurl is loaded by the first transfer, not at start: when it cannot be, every download
/// fails as Unreachable with "the web client is not available: " and the loader's reason. Files under
/// desktop/ are built for the desktop only; a browser build brings its own MakePlatformDownloader.
#include <string>

#include "platform/net/Downloader.h"

namespace platform {

class CurlDownloader final : public Downloader {
 public:
  /// The libcurl of the system, by its soname (libcurl's ABI has kept it since 2006).
  static constexpr const char* kLibcurl = "libcurl.so.4";

  /// `library`: the soname or path of the libcurl to load (tests give one that is missing).
  explicit CurlDownloader(MainLoop& loop, DownloadLimits limits = {}, std::string library = kLibcurl);
  std::unique_ptr<DownloadRequest> Get(std::string url, Done done, AfterTransfer afterTransfer = {}) override;
  std::unique_ptr<DownloadRequest> Send(HttpRequest request, Done done) override;
  const DownloadLimits& Limits() const override { return limits_; }

 private:
  MainLoop& loop_;
  DownloadLimits limits_;
  std::string library_;
};

}  // namespace platform
