#pragma once
/// The desktop's downloader: libcurl, one worker thread per request (platform/net/Downloader.h has the
/// contract). Files under desktop/ are built for the desktop only; a browser build brings its own
/// MakePlatformDownloader.
#include "platform/net/Downloader.h"

namespace platform {

class CurlDownloader final : public Downloader {
 public:
  CurlDownloader(MainLoop& loop, DownloadLimits limits = {});
  std::unique_ptr<DownloadRequest> Get(std::string url, Done done, AfterTransfer afterTransfer = {}) override;
  const DownloadLimits& Limits() const override { return limits_; }

 private:
  MainLoop& loop_;
  DownloadLimits limits_;
};

}  // namespace platform
