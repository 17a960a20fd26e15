/*
 * Compresses a string in one zlib call, and decompresses one in chunks so that the output's size
 * can be limited on the way.
 */
#include "platform/Deflate.h"

#include <zlib.h>

#include <algorithm>

namespace platform {

std::string Deflate(std::string_view bytes) {
  // The worst-case size, so one call suffices; compress2 then sets it to the length really
  // written.
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                static_cast<uLong>(bytes.size()), Z_BEST_COMPRESSION) != Z_OK)
    return {};
  out.resize(size);
  return out;
}

InflateResult Inflate(std::string_view in, std::size_t maxBytes, std::string& out) {
  out.clear();
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return InflateResult::Damaged;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  char chunk[16384];
  int status = Z_OK;
  while (status == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(chunk);
    z.avail_out = sizeof chunk;
    status = inflate(&z, Z_NO_FLUSH);
    const std::size_t made = sizeof chunk - z.avail_out;
    // Checked before the append, so out never outgrows maxBytes; exactly maxBytes still passes.
    if (out.size() + made > maxBytes) {
      inflateEnd(&z);
      return InflateResult::TooLong;
    }
    out.append(chunk, made);
    if (status == Z_BUF_ERROR && z.avail_in == 0) break;  // the stream stops before its end
  }
  // Bytes left over after the stream's end also count as damage, and out then keeps what was
  // already decoded.
  const bool whole = status == Z_STREAM_END && z.avail_in == 0;
  inflateEnd(&z);
  return whole ? InflateResult::Ok : InflateResult::Damaged;
}

}  // namespace platform
