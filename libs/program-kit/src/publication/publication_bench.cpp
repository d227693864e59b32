// A pair published beside the cost of writing its two files. In one run, in
// turn, several rounds of:
//   floor        the two files written and flushed in place (no lock, no
//                staging, no previous pair kept)
//   first        a publication where no pair was before
//   over a pair  a publication replacing a previous pair of the same sizes
// each the median of the rounds, and its ratio to the floor.
//
//   build/bin/publication_bench [workbook MiB] [packet MiB] [rounds] [folder]
//
// The folder (default: a fresh one under /tmp) should be on the file system
// the program publishes to; it is removed at the end.

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ledvik/program_kit/publication/publication.hpp"

namespace {

namespace fs = std::filesystem;
namespace kit = ledvik::program_kit;
using Clock = std::chrono::steady_clock;

double timed(const std::function<bool()>& work) {
  const auto start = Clock::now();
  if (!work()) {
    std::fprintf(stderr, "a step failed\n");
    std::exit(1);
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::string filler(std::size_t mib, char seed) {
  std::string bytes(mib << 20, ' ');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(seed + (i * 31 % 61));
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t workbook_mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 4;
  const std::size_t packet_mib = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 58;
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 7;
  fs::path folder;
  if (argc > 4) {
    folder = fs::path(argv[4]) / "publication-bench";
    fs::create_directories(folder);
  } else {
    char pattern[] = "/tmp/publication-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return 1;
    folder = pattern;
  }
  const std::string workbook = filler(workbook_mib, 'A');
  const std::string packet = filler(packet_mib, 'a');
  const fs::path workbook_path = folder / "cleaned-gl.xlsx";
  const fs::path packet_path = folder / "cleaned-gl.interchange.json";
  const kit::PublicationRequest request{workbook_path, packet_path, workbook, packet};

  std::vector<double> floor, first, over;
  for (int r = 0; r < rounds; ++r) {
    fs::remove(workbook_path);
    fs::remove(packet_path);
    floor.push_back(timed([&] {
      return kit::write_synced_file(workbook_path, workbook) && kit::write_synced_file(packet_path, packet) &&
             kit::sync_folder(folder);
    }));
    fs::remove(workbook_path);
    fs::remove(packet_path);
    first.push_back(timed([&] { return static_cast<bool>(kit::publish_file_pair(request)); }));
    over.push_back(timed([&] { return static_cast<bool>(kit::publish_file_pair(request)); }));
  }
  fs::remove_all(folder);
  const double f = median(floor);
  std::printf("publication of a %zu MiB workbook and a %zu MiB packet, median of %d rounds\n", workbook_mib,
              packet_mib, rounds);
  std::printf("| step | seconds | to the floor |\n| --- | --- | --- |\n");
  std::printf("| floor (two files written and flushed) | %.4f | 1.00 |\n", f);
  std::printf("| first publication | %.4f | %.2f |\n", median(first), median(first) / f);
  std::printf("| publication over a previous pair | %.4f | %.2f |\n", median(over), median(over) / f);
  return 0;
}
