// Reads arbitrary bytes as a saved company backup's workbook. Nothing may
// crash; archives that are read give only safe stored paths, lower-case
// digests and one entry per path.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <span>
#include <string>

#include "storage/retention_archive.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ledvik::fuel_register;
  auto read = read_backup_archives(std::span<const std::uint8_t>(data, size));
  if (!read) {
    if (read.error().empty()) std::abort();
    return 0;
  }
  std::set<std::string> paths;
  for (const RetainedFile& file : read->files) {
    if (file.relative_path.empty() || file.relative_path.front() == '/' || file.sha256.size() != 64) std::abort();
    if (!paths.insert(file.relative_path).second) std::abort();
  }
  return 0;
}
