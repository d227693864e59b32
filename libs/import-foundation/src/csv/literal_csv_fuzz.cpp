// Fuzzes the strict CSV reader and checks what it returns: every record's
// span lies inside the file, in order, and every field view inside the pool;
// read record by record into a sink, the file gives the same records or the
// same refusal.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ledvik/import/csv/literal_csv.hpp"

using namespace ledvik::import;

namespace {

struct Streamed final : CsvRecordSink {
  void record(const CsvRecordView& record) override {
    spans.push_back(record.span);
    fields.push_back(record.fields());
  }
  std::vector<CsvRecordSpan> spans;
  std::vector<std::vector<std::string>> fields;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto table = read_literal_csv({data, size}, SourceLimits{});
  Streamed streamed;
  auto read = read_literal_csv({data, size}, SourceLimits{}, streamed);
  if (static_cast<bool>(read) != static_cast<bool>(table)) std::abort();
  if (!table) {
    if (csv_error_message(table.error()).empty() || !(read.error() == table.error())) std::abort();
    return 0;
  }
  if (streamed.spans.size() != table->record_count()) std::abort();
  std::uint64_t previous_end = 0;
  for (std::size_t i = 0; i < table->record_count(); ++i) {
    CsvRecordView record = table->record(i);
    const CsvRecordSpan& span = record.span;
    if (span.record_number != i + 1 || span.end_line < span.start_line || span.end_byte < span.start_byte ||
        span.end_byte > size || (i > 0 && span.start_byte <= previous_end)) {
      std::abort();
    }
    previous_end = span.end_byte;
    if (!(streamed.spans[i] == span) || streamed.fields[i] != record.fields()) std::abort();
    std::size_t bytes = 0;
    for (std::size_t f = 0; f < record.field_count(); ++f) bytes += record.field(f).size();
    if (bytes > span.end_byte - span.start_byte) std::abort();
  }
  return 0;
}
