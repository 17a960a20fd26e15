// The JSON helper on any text: a template is filled or std::invalid_argument is raised (the type
// its header promises), never another exception; what fills keeps the reading rules.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

#include "foundation/Templates.h"
#include "fuzz/FuzzCheck.h"

namespace {

template <class T>
void Read(std::string_view text) {
  try {
    (void)rg::Templates::FromJson<T>(text);
  } catch (const std::invalid_argument&) {
    // refused: not JSON
  } catch (const std::exception& e) {
    std::fprintf(stderr, "JSON helper raised %s\n", e.what());
    RG_FUZZ_CHECK(false, "only std::invalid_argument leaves FromJson");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  using namespace rg::Templates;
  Read<APIResponse<>>(text);
  Read<APIResponse<PlayerProfile>>(text);
  Read<APIResponse<GameDetail>>(text);
  Read<GameDetail>(text);

  // An int field takes an integer within 32 bits, and leaves anything else at 0.
  const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_object() && j.contains("turnTime")) {
    const GameDetail d = FromJson<GameDetail>(text);
    const nlohmann::json& v = j["turnTime"];
    if (v.is_number_integer()) {
      const bool fits = v.is_number_unsigned()
                            ? v.get<std::uint64_t>() <= INT32_MAX
                            : v.get<std::int64_t>() >= INT32_MIN && v.get<std::int64_t>() <= INT32_MAX;
      RG_FUZZ_CHECK(d.turnTime == (fits ? v.get<std::int64_t>() : 0), "an integer within 32 bits, else 0");
    } else if (!v.is_string()) {
      RG_FUZZ_CHECK(d.turnTime == 0, "a value of another kind leaves the field at 0");
    }
  }
  return 0;
}
