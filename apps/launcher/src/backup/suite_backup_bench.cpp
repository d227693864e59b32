// Backing up and restoring a gigabyte of tool data, timed from outside
// (farm-bench pairs each run with `zip -r -6` of the same folders):
//
//   suite_backup_bench make DIR          six tool folders under DIR/local: JSON
//                                        and incompressible files, 1 GiB in all
//   suite_backup_bench plain DIR OUT     the plain backup of DIR's tools into OUT
//   suite_backup_bench sealed DIR OUT    the same sealed with a passphrase
//   suite_backup_bench restore DIR FILE  restores FILE over DIR's tools

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "backup/restore.hpp"
#include "backup/suite_backup.hpp"

namespace fs = std::filesystem;
using namespace ledvik::launcher;

namespace {

void make(const fs::path& dir) {
  std::mt19937_64 random(7);
  const fs::path local = dir / "local";
  std::uint64_t written = 0;
  const std::uint64_t total = 1ull << 30;
  int n = 0;
  while (written < total) {
    const std::string tool(backup_tool_identifiers[static_cast<std::size_t>(n) % backup_tool_identifiers.size()]);
    const fs::path folder = local / tool / ("set-" + std::to_string(n % 17));
    fs::create_directories(folder);
    std::string bytes;
    if (n % 2 == 0) {
      // A register: repetitive JSON, as the tools write.
      bytes = "{\n  \"rows\": [\n";
      while (bytes.size() < 4u << 20) {
        bytes += "    {\"id\": " + std::to_string(random() % 100000) + ", \"account\": \"" +
                 std::to_string(random() % 9000 + 1000) + "\", \"amount\": \"" + std::to_string(random() % 1000000) +
                 ".00\", \"note\": \"monthly depreciation\"},\n";
      }
      bytes += "    {}\n  ]\n}\n";
    } else {
      // An attachment: incompressible bytes.
      bytes.resize(6u << 20);
      for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
        const std::uint64_t v = random();
        std::memcpy(bytes.data() + i, &v, 8);
      }
    }
    std::ofstream(folder / ("file-" + std::to_string(n) + (n % 2 == 0 ? ".json" : ".bin")), std::ios::binary) << bytes;
    written += bytes.size();
    ++n;
  }
  std::printf("%d files, %llu bytes\n", n, static_cast<unsigned long long>(written));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: suite_backup_bench make|plain|sealed|restore DIR [FILE]\n");
    return 2;
  }
  const std::string mode = argv[1];
  const fs::path dir = argv[2];
  if (mode == "make") {
    make(dir);
    return 0;
  }
  if (argc < 4) return 2;
  const fs::path file = argv[3];
  const fs::path root = dir / "local";
  const fs::path audit = dir / "papers";
  if (mode == "plain" || mode == "sealed") {
    const std::optional<std::string> passphrase = mode == "sealed" ? std::optional<std::string>("bench words") : std::nullopt;
    auto manifest = write_suite_backup(root, audit, file, passphrase, "bench");
    if (!manifest) {
      std::fprintf(stderr, "%s\n", manifest.error().c_str());
      return 1;
    }
    return 0;
  }
  if (mode == "restore") {
    const std::optional<std::string> passphrase =
        file.extension() == ".ledvikbackup" ? std::optional<std::string>("bench words") : std::nullopt;
    auto outcome = apply_backup_restore(file, passphrase, root, audit, dir / "snapshots");
    if (!outcome) {
      std::fprintf(stderr, "%s\n", outcome.error().c_str());
      return 1;
    }
    for (const auto& row : outcome->tools) {
      if (row.error) {
        std::fprintf(stderr, "%s: %s\n", row.identifier.c_str(), row.error->c_str());
        return 1;
      }
    }
    // Keep the folder as it was for the next run: drop what the restore set aside.
    for (const auto& entry : fs::directory_iterator(root)) {
      if (entry.path().filename().string().find(".pre-restore-") != std::string::npos) fs::remove_all(entry.path());
    }
    fs::remove_all(dir / "snapshots");
    return 0;
  }
  return 2;
}
