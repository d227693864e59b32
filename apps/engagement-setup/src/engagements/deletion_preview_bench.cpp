// The deletion preview's listing of a large engagement folder against a bare
// recursive listing of the same files' sizes, in the same run:
//
//   deletion_preview_bench [FILES]   (20000 by default)
//
// Makes FILES small files in 100 sub-folders of a scratch folder, warms the
// cache with one pass of each, then times both in turn, 21 times, and
// prints each one's median and the ratio preview / bare listing.

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engagements/engagement_commands.hpp"

namespace fs = std::filesystem;

namespace {

double seconds_of(auto&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The baseline: every entry's path and size, links not followed, nothing sorted.
std::uint64_t bare_listing(const fs::path& folder) {
  std::uint64_t total = 0;
  std::size_t count = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    struct stat info {};
    if (::lstat(entry.path().c_str(), &info) != 0 || S_ISDIR(info.st_mode)) continue;
    total += static_cast<std::uint64_t>(info.st_size);
    ++count;
  }
  return total + count;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int files = argc > 1 ? std::atoi(argv[1]) : 20000;
  const fs::path folder = fs::temp_directory_path() / ("deletion-preview-bench-" + std::to_string(::getpid()));
  for (int i = 0; i < files; ++i) {
    const fs::path sub = folder / ("part-" + std::to_string(i % 100));
    if (i < 100) fs::create_directories(sub);
    std::ofstream(sub / ("file-" + std::to_string(i) + ".json")) << std::string(static_cast<std::size_t>(i % 977), 'x');
  }

  std::uint64_t sink = bare_listing(folder);
  auto warm = ledvik::engagement_setup::list_folder_files(folder);
  if (!warm || warm->size() != static_cast<std::size_t>(files)) {
    std::fprintf(stderr, "the preview listed %zu files\n", warm ? warm->size() : 0u);
    return 1;
  }
  std::vector<double> preview_times, bare_times;
  for (int round = 0; round < 21; ++round) {
    preview_times.push_back(seconds_of([&] { sink += ledvik::engagement_setup::list_folder_files(folder)->size(); }));
    bare_times.push_back(seconds_of([&] { sink += bare_listing(folder); }));
  }
  fs::remove_all(folder);
  const double preview = median(preview_times);
  const double bare = median(bare_times);
  std::printf("files %d\npreview (walk, sizes, sort) median %.2f ms\nbare recursive listing of sizes median %.2f ms\n"
              "ratio preview / bare %.2f\n(sink %llu)\n",
              files, preview * 1e3, bare * 1e3, preview / bare, static_cast<unsigned long long>(sink));
  return 0;
}
