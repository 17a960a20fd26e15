// Replay bytes on any input: reading never fails but with a reason, and what it reads writes bytes
// that read back to the same replay (a varint may be written longer than needed, runs may be split:
// the bytes written are the one shortest form). The input is read twice: as it is, and with its length and
// checksum made to fit (the mark and both versions put in front), so that the layout behind the checksum is
// fuzzed too.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/Replay.h"
#include "fuzz/FuzzCheck.h"

namespace {

void Check(const std::string& bytes) {
  rg::Replay replay;
  std::string reason;
  const rg::ReplayError error = rg::DecodeReplay(bytes, replay, reason);
  if (error != rg::ReplayError::None) {
    RG_FUZZ_CHECK(!reason.empty(), "a refusal gives its reason");
    return;
  }
  const std::string written = rg::EncodeReplay(replay);
  rg::Replay again;
  RG_FUZZ_CHECK(rg::DecodeReplay(written, again, reason) == rg::ReplayError::None, "what is written reads");
  RG_FUZZ_CHECK(rg::EncodeReplay(again) == written, "what is written reads back to the same replay");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  Check(input);
  // RGRP, format 1, simulation 1, the length, the input, its checksum.
  std::string fitted = std::string("RGRP") + '\x01' + '\x01';
  const auto length = static_cast<std::uint32_t>(fitted.size() + 4 + input.size() + 4);
  for (int i = 0; i < 4; ++i) fitted += static_cast<char>(length >> (8 * i));
  fitted += input;
  const std::uint32_t crc = rg::Crc32(fitted);
  for (int i = 0; i < 4; ++i) fitted += static_cast<char>(crc >> (8 * i));
  Check(fitted);
  return 0;
}
