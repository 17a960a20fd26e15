#pragma once
/// zlib's deflate for the game's own compact files (a replay's frames): whole buffers in and out.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

/// `bytes` as a zlib stream, at the best compression.
std::string Deflate(std::string_view bytes);

enum class InflateResult { Ok, Damaged, TooLong };
/// Inflates the zlib stream `in` into `out`. Damaged: not a whole zlib stream, or bytes after its end;
/// TooLong: it would give more than `maxBytes` (inflating stops there, so a small stream that claims
/// gigabytes costs nothing).
InflateResult Inflate(std::string_view in, std::size_t maxBytes, std::string& out);

}  // namespace platform
