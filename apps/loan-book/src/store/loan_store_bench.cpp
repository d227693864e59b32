// Time of the loan store's revision-checked write of a 20 MiB store beside
// the core atomic write of the same bytes, one run each, in one process and
// one scratch folder on the same file system.
//
//   loan_store_bench [--mib N]   (default 20)
//
// The store write takes the file locks, scans the stored document (the
// same 20 MiB) to judge it and check its revision, scans the new one to
// judge it, keeps the stored one as the backup, then writes, flushes and
// renames; the core write only writes, flushes and renames. The
// stored document is in place before each timed write, so both replace an
// existing file.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "ledvik/core/files/atomic_write.hpp"
#include <fstream>
#include <stdlib.h>
#include "store/loan_store.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A store-shaped document of about `bytes` bytes with the given revision.
std::string document(std::size_t bytes, int revision) {
  std::string out = "{\n  \"schemaVersion\": 1,\n  \"revision\": " + std::to_string(revision) + ",\n  \"loans\": [\n";
  const std::string row =
      "    {\"id\": \"loan-00000000\", \"name\": \"Shareholder loan\", \"amountCents\": \"12345678.90\", "
      "\"effectiveFrom\": \"2025-03-01\", \"note\": null},\n";
  while (out.size() + row.size() + 8 < bytes) out += row;
  out += "    {\"id\": \"last\"}\n  ]\n}\n";
  return out;
}

void write_text(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t mib = 20;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--mib") == 0) mib = static_cast<std::size_t>(std::strtoul(argv[i + 1], nullptr, 10));
  }
  std::string pattern = (fs::temp_directory_path() / "loan-store-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path scratch = pattern;
  const fs::path store_folder = scratch / "store";
  const fs::path core_target = scratch / "core" / "loans.json";
  fs::create_directories(store_folder);
  fs::create_directories(core_target.parent_path());

  const std::string stored = document(mib << 20, 5);
  const std::string next = document(mib << 20, 6);
  write_text(store_folder / "loans.json", stored);
  write_text(core_target, stored);

  auto start = Clock::now();
  auto store = ledvik::loan_book::write_loan_store_if_revision(store_folder, 5, next);
  const double store_ms = ms_since(start);
  if (!store) {
    std::fprintf(stderr, "store write failed: %s\n", store.error().c_str());
    return 1;
  }
  start = Clock::now();
  auto core = ledvik::files::write_file_atomic(core_target, next);
  const double core_ms = ms_since(start);
  if (!core) {
    std::fprintf(stderr, "core write failed: %s\n", core.error().c_str());
    return 1;
  }
  std::printf("document: %zu bytes (stored revision 5, written revision 6)\n", next.size());
  std::printf("write_loan_store_if_revision: %.1f ms\n", store_ms);
  std::printf("core write_file_atomic (baseline): %.1f ms\n", core_ms);
  std::printf("ratio store / baseline: %.2f\n", store_ms / core_ms);
  std::error_code ignored;
  fs::remove_all(scratch, ignored);
  return 0;
}
