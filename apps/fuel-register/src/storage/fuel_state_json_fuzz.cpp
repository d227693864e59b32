// Reads arbitrary bytes as a stored state file. Nothing may crash; a value
// that reads is saved with its backup and reads back equal.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "storage/state_files.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ledvik::fuel_register;
  namespace fs = std::filesystem;
  static const fs::path folder = fs::temp_directory_path() / ("fuel-state-fuzz-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const fs::path file = folder / "document.json";
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                static_cast<std::streamsize>(size));
  auto stored = read_state_file(file);
  if (!stored) return 0;
  const ledvik::json::Value* value = &stored->value;
  if (!save_state_with_backup(file, *value, nullptr, "", stored->revision)) std::abort();
  auto back = read_state_json(file);
  auto kept = read_state_json(state_sibling_path(file, "bak"));
  if (!back || !(*back == *value) || !kept || !(*kept == *value)) std::abort();
  return 0;
}
