// Benchmark (one run, not a test): a saved journal-picker engagement of a
// G/L batch listing of 250,000 posting lines, converted to its packet and
// the packet imported, against importing the converted packet text alone.
// Each side runs in a child process of its own, so its peak memory is its
// own. The engagement is written by the journal picker's own reader (see
// fixture-writer/write-bench-engagement.test.ts for the command):
//
//   build/bin/engagement_import_bench /tmp/batch-250k.journal-picker.json
#include <cstdio>
#include <string>

#include "journal_sample/engagement_conversion.hpp"
#include "journal_sample/file_import.hpp"
#include "journal_sample/import.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "model/bench_child.hpp"

int main(int argc, char** argv) {
  using namespace ledvik;
  if (argc != 2) {
    std::fprintf(stderr, "usage: engagement_import_bench <saved engagement>\n");
    return 2;
  }
  auto saved = platform::read_regular_file(argv[1], records_review::kJournalFileLimit);
  if (!saved) {
    std::fprintf(stderr, "cannot read %s: %s\n", argv[1], saved.error().message.c_str());
    return 2;
  }
  auto packet = records_review::convert_engagement_backup(*saved);
  if (!packet) {
    std::fprintf(stderr, "refused: %s\n", packet.error().message.c_str());
    return 1;
  }
  std::printf("saved engagement: %.1f MiB; its packet: %.1f MiB\n", static_cast<double>(saved->size()) / 1048576.0,
              static_cast<double>(packet->size()) / 1048576.0);
  const auto journals_of = [](const records_review::PacketImportResult& result) {
    std::size_t n = 0;
    for (const auto& bucket : result.buckets) n += bucket.journals.size();
    return n;
  };
  std::size_t expected = 0;
  if (auto once = records_review::import_sample_packet(*packet)) {
    expected = journals_of(*once);
    std::printf("journals imported: %zu, routine left out: %u\n", expected, once->routine_count);
  } else {
    std::fprintf(stderr, "the packet was refused: %s\n", once.error().message.c_str());
    return 1;
  }
  const auto baseline = records_review::in_child([&] {
    auto result = records_review::import_sample_packet(*packet);
    return result.has_value() && journals_of(*result) == expected;
  });
  const auto converted = records_review::in_child([&] {
    auto text = records_review::convert_engagement_backup(*saved);
    if (!text) return false;
    auto result = records_review::import_sample_packet(*text);
    return result.has_value() && journals_of(*result) == expected;
  });
  return records_review::print_against("packet text imported alone", baseline, "converted and imported", converted)
             ? 0
             : 1;
}
