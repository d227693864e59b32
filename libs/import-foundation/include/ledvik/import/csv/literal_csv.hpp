#pragma once
// The strict reader of comma-separated ledger exports.
//
// One dialect only: UTF-8 (a byte-order mark allowed), comma separators,
// double-quote quoting, records ended by LF or CRLF. Fields keep their exact
// text (quotes removed, doubled quotes made single, nothing trimmed), and each
// record keeps where it lies in the file so that every value can be traced
// back to its physical lines and bytes. Any deviation refuses the whole file.
//
//   auto table = read_literal_csv(bytes, SourceLimits{});
//   if (!table) return csv_error_message(table.error());
//   for (std::size_t i = 0; i < table->record_count(); ++i) {
//     CsvRecordView record = table->record(i);
//     record.field(0);  // text of the first field
//     record.span;      // record number, lines and bytes
//   }

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/result.hpp"
#include "ledvik/import/sniff/source_limits.hpp"

namespace ledvik::import {

// Where one record lies in the file. Lines and records count from 1; bytes
// from the file's first byte (a byte-order mark counts). `end_byte` is the
// offset of the record's terminator, or the file length for a last record
// without one.
struct CsvRecordSpan {
  std::uint32_t record_number = 0;
  std::uint32_t start_line = 0;
  std::uint32_t end_line = 0;
  std::uint64_t start_byte = 0;
  std::uint64_t end_byte = 0;
  friend bool operator==(const CsvRecordSpan&, const CsvRecordSpan&) = default;
};

enum class CsvErrorKind : std::uint8_t { encoding, delimiter, malformed, limits };

struct CsvError {
  CsvErrorKind kind = CsvErrorKind::malformed;
  std::uint32_t record = 0;  // set for malformed only: the record being read
  std::uint32_t line = 0;    // set for malformed only: the physical line of the fault
  // Set only when the file holds more records than may be read: how many it
  // holds and how many may be read.
  std::uint64_t records_held = 0;
  std::uint32_t records_allowed = 0;
  friend bool operator==(const CsvError&, const CsvError&) = default;
};

// The sentence shown for a refusal.
[[nodiscard]] std::string csv_error_message(const CsvError& error);

// One record of a table: its provenance and its fields, viewed in the table.
struct CsvRecordView {
  CsvRecordSpan span;
  std::span<const std::uint32_t> field_ends;  // end offsets of the fields in the text pool
  std::uint32_t first_offset = 0;             // where the first field begins in the pool
  std::string_view pool;

  [[nodiscard]] std::size_t field_count() const noexcept { return field_ends.size(); }
  [[nodiscard]] std::string_view field(std::size_t index) const noexcept {
    std::uint32_t begin = index == 0 ? first_offset : field_ends[index - 1];
    return pool.substr(begin, field_ends[index] - begin);
  }
  [[nodiscard]] std::vector<std::string> fields() const;
};

// Receives a file's records one by one as the reader reads them, for a
// caller that keeps them in its own form; a refusal may come after some
// records were given (the caller then drops them).
class CsvRecordSink {
 public:
  virtual ~CsvRecordSink() = default;
  // One record; the view is valid only during the call.
  virtual void record(const CsvRecordView& record) = 0;
};

class CsvTable;
namespace detail {
Result<void, CsvError> read_csv_records(std::span<const std::uint8_t>, const SourceLimits&, CsvTable&, CsvRecordSink*);
}  // namespace detail
struct CsvTableToRefusal;
CsvTableToRefusal read_literal_csv_to_refusal(std::span<const std::uint8_t>, const SourceLimits&);

// The records of one file, in file order. Field texts share one pool.
class CsvTable {
 public:
  [[nodiscard]] std::size_t record_count() const noexcept { return spans_.size(); }
  [[nodiscard]] CsvRecordView record(std::size_t index) const noexcept;
  [[nodiscard]] std::span<const CsvRecordSpan> spans() const noexcept { return spans_; }
  [[nodiscard]] std::size_t widest_record() const noexcept { return widest_; }

 private:
  friend Result<void, CsvError> detail::read_csv_records(std::span<const std::uint8_t>, const SourceLimits&, CsvTable&,
                                                        CsvRecordSink*);
  friend CsvTableToRefusal read_literal_csv_to_refusal(std::span<const std::uint8_t>, const SourceLimits&);
  std::string pool_;
  std::vector<std::uint32_t> field_ends_;
  std::vector<std::uint32_t> record_fields_;  // index of each record's first field; one extra at the end
  std::vector<CsvRecordSpan> spans_;
  std::size_t widest_ = 0;
};

[[nodiscard]] Result<CsvTable, CsvError> read_literal_csv(std::span<const std::uint8_t> bytes,
                                                          const SourceLimits& limits);
// The records a reading keeps up to its refusal: every record of a file
// read whole, the records before a malformed record, none for any other
// refusal; `refusal` is empty when the whole file was read.
struct CsvTableToRefusal {
  CsvTable table;
  std::optional<CsvError> refusal;
};
[[nodiscard]] CsvTableToRefusal read_literal_csv_to_refusal(std::span<const std::uint8_t> bytes,
                                                            const SourceLimits& limits);

// The same reading, each record handed to the sink instead of a table.
[[nodiscard]] Result<void, CsvError> read_literal_csv(std::span<const std::uint8_t> bytes, const SourceLimits& limits,
                                                      CsvRecordSink& sink);

}  // namespace ledvik::import
