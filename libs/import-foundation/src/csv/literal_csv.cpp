/*
 * Splits comma-separated UTF-8 bytes into records and stops at the first fault, repairing nothing.
 * One state machine, read_csv_records, serves the three entry points: a whole table, a table cut
 * back to the records finished before a malformed one, and a sink that gets each record as it
 * ends. Field text is appended to one pool, field_ends_ holds offsets into that pool, and
 * record_fields_ holds indexes into field_ends_, so the three must grow and shrink together. Size
 * and encoding are checked over the whole input before any record is read.
 */
#include "ledvik/import/csv/literal_csv.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <cstring>
#include <limits>

#include "ledvik/core/text/unicode.hpp"

namespace ledvik::import {

namespace {

// The records from `from` to the end: line feeds outside quotes, and a last
// record without a line end. Quotes toggle, so a doubled quote inside a
// quoted field leaves it quoted.
std::uint64_t records_from(const std::uint8_t* data, std::size_t size, std::size_t from) {
  std::uint64_t count = 0;
  bool quoted = false;
  std::size_t record_start = from;
  for (std::size_t pos = from; pos < size; ++pos) {
    if (data[pos] == '"') {
      quoted = !quoted;
    } else if (data[pos] == '\n' && !quoted) {
      ++count;
      record_start = pos + 1;
    }
  }
  // After a final line feed record_start equals size, so no empty record is added; text left after
  // the last line feed counts as one more.
  return record_start < size ? count + 1 : count;
}

}  // namespace

std::string csv_error_message(const CsvError& error) {
  switch (error.kind) {
    case CsvErrorKind::encoding:
      return "CSV input must be UTF-8, optionally with a UTF-8 BOM. UTF-16, invalid UTF-8 and NUL bytes are "
             "unsupported; no text was repaired.";
    case CsvErrorKind::delimiter:
      return "This stage supports comma-separated CSV with more than one field. Tab, semicolon and "
             "single-column text remain unsupported; no delimiter was guessed.";
    case CsvErrorKind::malformed:
      return "CSV quoting or record endings are malformed at record " + std::to_string(error.record) +
             ", physical line " + std::to_string(error.line) +
             ". Use literal comma CSV with LF or CRLF endings; no text was repaired.";
    case CsvErrorKind::limits:
      // Only the row limit fills in records_held, and then it is at least 1, so zero means another
      // limit was hit.
      if (error.records_held != 0) {
        return "The CSV holds " + grouped_count(error.records_held) + " records; at most " + grouped_count(error.records_allowed) +
               " can be read. No records were imported or truncated.";
      }
      return "CSV exceeds the existing source byte, record, column or rectangular grid-cell limits. No records "
             "were imported or truncated.";
  }
  return {};
}

// Copies the field text into strings of their own, which stay usable after the reader reuses its
// buffers.
std::vector<std::string> CsvRecordView::fields() const {
  std::vector<std::string> out;
  out.reserve(field_count());
  for (std::size_t i = 0; i < field_count(); ++i) out.emplace_back(field(i));
  return out;
}

CsvRecordView CsvTable::record(std::size_t index) const noexcept {
  // record_fields_ starts with 0 and gains one entry per finished record, so index + 1 exists for
  // any finished record. The index itself is not checked.
  std::uint32_t first = record_fields_[index];
  std::uint32_t last = record_fields_[index + 1];
  CsvRecordView view;
  view.span = spans_[index];
  view.field_ends = std::span<const std::uint32_t>(field_ends_).subspan(first, last - first);
  // Only field ends are stored, so a record's text starts where the previous record's last field
  // ended. For "a,b\n1,2" the pool is "ab12", field_ends_ is 1,2,3,4 and record_fields_ is 0,2,4:
  // record 1 takes ends 3 and 4 and starts at offset 2.
  view.first_offset = first == 0 ? 0 : field_ends_[first - 1];
  view.pool = pool_;
  return view;
}

namespace {

// after_quote means the closing quote has been read: only a comma or a line end may follow. start
// means no byte of the field has been read, the one state in which a quote may open it.
enum class FieldState { start, unquoted, quoted, after_quote };

// Bytes that stop a run of plain field text.
constexpr std::array<bool, 256> make_stops(bool quoted) {
  std::array<bool, 256> stops{};
  stops['"'] = true;
  stops['\r'] = true;
  stops['\n'] = true;
  // Inside quotes a comma is ordinary text, so it ends a run only outside them.
  if (!quoted) stops[','] = true;
  return stops;
}
constexpr auto kPlainStops = make_stops(false);
constexpr auto kQuotedStops = make_stops(true);

}  // namespace

namespace detail {

// Reads the records into `table`, or, with a sink, hands each record to it
// as it ends and keeps only the record being read in `table`.
Result<void, CsvError> read_csv_records(std::span<const std::uint8_t> bytes, const SourceLimits& limits, CsvTable& table,
                                    CsvRecordSink* sink) {
  const CsvError limit_error{CsvErrorKind::limits, 0, 0};
  // Pool offsets are stored in 32 bits. The pool never grows beyond the input, so this bound keeps
  // those casts from losing bits.
  if (bytes.size() > limits.max_source_bytes || bytes.size() > limits.max_expanded_bytes ||
      bytes.size() > std::numeric_limits<std::uint32_t>::max()) {
    return fail(limit_error);
  }
  // NUL is valid UTF-8, so it needs its own search.
  if (std::memchr(bytes.data(), 0, bytes.size()) != nullptr ||
      !ledvik::text::is_valid_utf8(bytes.data(), bytes.size())) {
    return fail(CsvError{CsvErrorKind::encoding, 0, 0});
  }
  const std::uint8_t* data = bytes.data();
  const std::size_t size = bytes.size();
  std::size_t pos = 0;
  // The mark is skipped, but byte spans still count from the start of the input, so the first
  // record then starts at byte 3.
  if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) pos = 3;
  if (pos == size) return fail(CsvError{CsvErrorKind::malformed, 1, 1});

  // No step appends more bytes than it consumes, so this one reservation is enough for the whole
  // table. A sink run holds a single record at a time and goes without it.
  if (sink == nullptr) table.pool_.reserve(size);
  table.record_fields_.push_back(0);
  std::size_t records = 0;  // records finished
  std::uint32_t line = 1;
  std::uint32_t record_line = 1;
  std::size_t record_start = pos;
  std::size_t field_count = 0;  // fields finished in the current record
  bool seen_multi = false;
  bool single_has_delimiter = false;  // the current record's first field holds ';' or a tab
  FieldState state = FieldState::start;

  auto malformed = [&]() {
    // Names the line reached, not the line where the record began: an unclosed quote is reported
    // at the end of the input.
    return CsvError{CsvErrorKind::malformed, static_cast<std::uint32_t>(records + 1), line};
  };
  std::size_t current_field_begin = 0;
  auto end_field = [&]() -> bool {
    if (field_count + 1 > limits.max_columns) return false;
    // Looks at the unquoted text in the pool, so a semicolon or tab that stood inside quotes
    // counts too.
    if (field_count == 0) {
      std::string_view text(table.pool_.data() + current_field_begin, table.pool_.size() - current_field_begin);
      single_has_delimiter = text.find_first_of(";\t") != std::string_view::npos;
    }
    table.field_ends_.push_back(static_cast<std::uint32_t>(table.pool_.size()));
    ++field_count;
    current_field_begin = table.pool_.size();
    return true;
  };
  // Finishes the record whose terminator is at `terminator`; the error kind on failure.
  auto finish_record = [&](std::size_t terminator) -> std::optional<CsvError> {
    table.widest_ = std::max(table.widest_, field_count);
    if (records >= limits.max_rows) {
      // Say how many records the file holds: this one, those before it and those after its line end.
      CsvError error = limit_error;
      std::size_t after = terminator;
      // A carriage return gets here only with its line feed behind it, so the line end is two
      // bytes long. A last record without a line end has its terminator at size and skips nothing.
      if (after < size) after += data[after] == '\r' ? 2 : 1;
      // With two rows allowed, "a,b\n1,2\n3,4\n" stops at the third record with records at 2 and
      // nothing after it, which gives 3. The rest is only counted, not checked for faults.
      error.records_held = records + 1 + records_from(data, size, after);
      error.records_allowed = limits.max_rows;
      return error;
    }
    // The grid is rectangular: the widest record so far sets the width of all of them, so one late
    // wide record can break the limit. The product is taken in 64 bits.
    if (static_cast<std::uint64_t>(table.widest_) * (records + 1) > limits.max_grid_cells) {
      return limit_error;
    }
    // Once a record has two fields, later single fields such as ";" are accepted. Before that, a
    // lone field holding a semicolon or tab ends the read at once.
    if (field_count > 1) {
      seen_multi = true;
    } else if (!seen_multi && single_has_delimiter) {
      return CsvError{CsvErrorKind::delimiter, 0, 0};
    }
    CsvRecordSpan span;
    span.record_number = static_cast<std::uint32_t>(records + 1);
    span.start_line = record_line;
    span.end_line = line;
    span.start_byte = record_start;
    span.end_byte = terminator;
    table.spans_.push_back(span);
    table.record_fields_.push_back(static_cast<std::uint32_t>(table.field_ends_.size()));
    field_count = 0;
    ++records;
    if (sink != nullptr) {
      // The arrays hold just this record, hence index 0. They are emptied right after the call, so
      // the sink must copy what it wants to keep. widest_ and records are not reset, so the limits
      // still cover the whole input.
      sink->record(table.record(0));
      table.pool_.clear();
      table.field_ends_.clear();
      table.spans_.clear();
      // Keeps the leading 0 that the next record starts from.
      table.record_fields_.resize(1);
      current_field_begin = 0;
    }
    return std::nullopt;
  };

  while (pos < size) {
    std::uint8_t byte = data[pos];
    if (state == FieldState::quoted) {
      if (!kQuotedStops[byte]) {
        std::size_t run = pos + 1;
        while (run < size && !kQuotedStops[data[run]]) ++run;
        table.pool_.append(reinterpret_cast<const char*>(data + pos), run - pos);
        pos = run;
        continue;
      }
      if (byte == '"') {
        // In "say ""hi""" the last three quotes are read as a pair, which adds one quote to the
        // text, and then a single one that closes the field.
        if (pos + 1 < size && data[pos + 1] == '"') {
          table.pool_.push_back('"');
          pos += 2;
        } else {
          state = FieldState::after_quote;
          ++pos;
        }
        continue;
      }
      if (byte == '\r') {
        // A quoted CRLF is kept as two bytes of text but counts as one line; a carriage return
        // alone is malformed here as it is outside quotes.
        if (pos + 1 >= size || data[pos + 1] != '\n') return fail(malformed());
        table.pool_.append("\r\n");
        pos += 2;
        ++line;
        continue;
      }
      // LF
      table.pool_.push_back('\n');
      ++pos;
      ++line;
      continue;
    }
    // Outside a quoted field.
    if (!kPlainStops[byte]) {
      if (state == FieldState::after_quote) return fail(malformed());
      std::size_t run = pos + 1;
      while (run < size && !kPlainStops[data[run]]) ++run;
      table.pool_.append(reinterpret_cast<const char*>(data + pos), run - pos);
      state = FieldState::unquoted;
      pos = run;
      continue;
    }
    if (byte == '"') {
      if (state != FieldState::start) return fail(malformed());
      state = FieldState::quoted;
      ++pos;
      continue;
    }
    if (byte == ',') {
      if (!end_field()) return fail(limit_error);
      state = FieldState::start;
      ++pos;
      continue;
    }
    std::size_t terminator = pos;
    if (byte == '\r') {
      if (pos + 1 >= size || data[pos + 1] != '\n') return fail(malformed());
      pos += 2;
    } else {
      pos += 1;
    }
    // A line end always closes a field, so a blank line becomes a record with one empty field.
    if (!end_field()) return fail(limit_error);
    // Must run before line moves on, because the record's end_line is taken from it.
    if (auto error = finish_record(terminator)) return fail(*error);
    ++line;
    record_line = line;
    record_start = pos;
    state = FieldState::start;
  }
  if (state == FieldState::quoted) return fail(malformed());
  // An input ending in a line end has record_start at size and gets no extra record.
  if (record_start < size) {
    if (!end_field()) return fail(limit_error);
    if (auto error = finish_record(size)) return fail(*error);
  }
  // A file whose records all have one field is refused only here, after a sink has already been
  // given them.
  if (!seen_multi) return fail(CsvError{CsvErrorKind::delimiter, 0, 0});
  table.pool_.shrink_to_fit();
  return ok();
}

}  // namespace detail

Result<CsvTable, CsvError> read_literal_csv(std::span<const std::uint8_t> bytes, const SourceLimits& limits) {
  CsvTable table;
  if (auto read = detail::read_csv_records(bytes, limits, table, nullptr); !read) return fail(read.error());
  return table;
}

CsvTableToRefusal read_literal_csv_to_refusal(std::span<const std::uint8_t> bytes, const SourceLimits& limits) {
  CsvTableToRefusal read;
  auto records = detail::read_csv_records(bytes, limits, read.table, nullptr);
  if (records) return read;
  read.refusal = records.error();
  // record_fields_ is still empty when the input was empty or a lone byte-order mark, so there is
  // nothing to cut back. Refusals of the other kinds keep no records.
  if (read.refusal->kind != CsvErrorKind::malformed || read.table.record_fields_.empty()) {
    read.table = CsvTable{};
    return read;
  }
  // The record being read when the fault was met is dropped with its fields.
  CsvTable& table = read.table;
  // The last entry of record_fields_ is the field count of the finished records. For a,b followed
  // by a line with 1 and an unclosed "x, the ends 1,2,3 shrink to 1,2 and the pool "ab1x" to "ab".
  table.field_ends_.resize(table.record_fields_.back());
  table.pool_.resize(table.field_ends_.empty() ? 0 : table.field_ends_.back());
  table.pool_.shrink_to_fit();
  table.field_ends_.shrink_to_fit();
  return read;
}

Result<void, CsvError> read_literal_csv(std::span<const std::uint8_t> bytes, const SourceLimits& limits,
                                        CsvRecordSink& sink) {
  CsvTable record;
  // Records handed over before a refusal are not taken back; the caller has to discard them.
  return detail::read_csv_records(bytes, limits, record, &sink);
}

}  // namespace ledvik::import
