// Fuzzes the reading of config.toml text. A text that decodes gives a
// configuration whose encoding decodes to the same configuration, and that
// merges with the defaults. Aborts otherwise.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "config/config.h"
#include "config/config_toml.h"

namespace {

using vintu::config::Config;
using vintu::config::DecodeConfig;
using vintu::config::EncodeConfig;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "config_reader_fuzz: %s\n", what.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto decoded = DecodeConfig(text);
  if (!decoded) return 0;
  const std::string encoded = EncodeConfig(*decoded);
  auto again = DecodeConfig(encoded);
  if (!again) {
    fail(fmt::format("the encoding does not decode: {}\n--- encoded:\n{}", again.error().text,
                     encoded));
  }
  if (*again != *decoded) fail(fmt::format("the encoding decodes differently:\n{}", encoded));
  const Config merged = vintu::config::MergeConfigs(vintu::config::DefaultConfig(), *decoded);
  if (merged.Security != decoded->Security) fail("merging changed the Security table");
  return 0;
}
