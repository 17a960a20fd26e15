#pragma once
/// The answers of /v1: a checked request (Api.h) becomes a storage call, its outcome a JSON answer.
/// The HTTP layer has already checked the access token of a route that acts for a player.
#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "server/Api.h"
#include "server/Catalog.h"
#include "server/Crypto.h"
#include "server/Storage.h"
#include "server/VerifierPool.h"

namespace server {

/// How long an access token lasts.
inline constexpr std::int64_t kTokenSeconds = 3600;

struct Answer {
  int status = 200;
  std::string body;         ///< JSON
  std::string error;        ///< the error code, for the access log ("" on success)
  int retryAfter = 0;       ///< seconds, for 429 and 503
  std::string allow;        ///< 405
  std::string contentType;  ///< empty: application/json
};

Answer ErrorAnswer(const ApiError& error);
Answer ErrorAnswer(int status, std::string code, std::string message);

class Service {
 public:
  /// With a `verifier`, a score is entered only when its replay, played again, ends in it.
  Service(Storage& storage, const ServerKey& key, VerifierPool* verifier = nullptr)
      : storage_(storage), key_(key), verifier_(verifier) {}
  /// Answers `request` for `player` (0 when the route acts for none). `done` is called once, perhaps
  /// on a storage thread.
  void Handle(const ApiRequest& request, PlayerId player, std::function<void(Answer)> done);

 private:
  /// The first page of a top list as it was last written out, kept while the storage's Version of
  /// its period stays the same: a read of the top between two writes is a copy of these bytes.
  struct TopCopy {
    std::mutex mutex;
    std::int32_t period = 0;
    int limit = 0;
    std::uint64_t version = 0;  // 0: empty
    std::shared_ptr<const std::string> body;
  };
  void Top(const ApiRequest& request, std::function<void(Answer)> done);
  void Submit(const ApiRequest& request, PlayerId player, std::function<void(Answer)> done);
  void Enter(const ScoreSubmit& submit, std::function<void(Answer)> done);

  Storage& storage_;
  const ServerKey& key_;
  VerifierPool* verifier_;
  std::array<std::array<TopCopy, kWindowCount>, kBoards.size()> tops_;
};

}  // namespace server
