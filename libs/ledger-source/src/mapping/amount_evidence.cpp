/*
 * Gathers the source cells behind a posted amount and writes them, or the amount contract itself,
 * as compact JSON. PostingEvidenceSteps walks the classified rows and calls build_amount_evidence
 * for each kept one, which finds the row in its physical sheet and copies the cells of the
 * requested columns. The JSON writers pass strings through one escaping function and hand the
 * finished text to a sink in a single call. EvidenceByteCounter can act as that sink when only the
 * size is wanted.
 */
#include "ledvik/ledger_source/mapping/amount_evidence.hpp"

#include <limits>

#include "ledvik/ledger_source/mapping/row_tests.hpp"
#include "ledvik/ledger_source/mapping/source_opening.hpp"

namespace ledvik::ledger_source {

Result<core::AmountEvidence> build_amount_evidence(const OpenedSource& source, std::string_view sheet_name,
                                                   std::span<const IncludedSheet> included_sheets,
                                                   std::span<const EvidenceColumn> columns, const ClassifiedRow& row) {
  const SourceSheet* sheet = source.find_sheet(row.identity.sheet_name);
  if (sheet == nullptr) return fail(std::string("Selected physical amount sheet is missing"));
  // Stays zero for rows of the headed sheet, and also for a row whose sheet is not among the
  // included ones.
  std::uint32_t shift = 0;
  if (row.identity.sheet_name != sheet_name && !included_sheets.empty()) {
    for (const IncludedSheet& included : included_sheets) {
      if (included.sheet_name == row.identity.sheet_name) {
        shift = included.column_shift;
        // The first entry for a sheet wins; a later duplicate with another shift has no effect.
        break;
      }
    }
  }
  // The row is looked up by its number in the source, which need not equal its position in the
  // sheet. Only `at.index` may be used to read it.
  const RowSearch at = find_row_by_number(*sheet, row.identity.original_row_number);
  if (!at.found) return fail(std::string("Selected physical amount row is missing"));
  RowView source_row = sheet->row(at.index);
  core::AmountEvidence evidence;
  evidence.source_row = row.identity.original_row_number;
  evidence.column_shift = shift;
  // The sheet name travels with the shift. A continuation sheet whose columns line up with the
  // headed sheet therefore leaves both out of the JSON.
  if (shift != 0) evidence.source_sheet = sheet->name();
  evidence.cells.reserve(columns.size());
  for (const EvidenceColumn& column : columns) {
    // Added in 64 bits so that a large column plus a shift cannot wrap to a small index and pick
    // up another cell. With shift 2, column 5 reads cell 7.
    const std::uint64_t index = std::uint64_t{column.column} + shift;
    core::AmountCell cell;
    cell.column = static_cast<std::uint32_t>(index);
    cell.header = column.header;
    // A row shorter than the column leaves the text empty, but the cell is still added, so `cells`
    // keeps the length and order of `columns`. The text is taken unchanged, spaces included.
    if (index < source_row.size()) cell.text = std::string(source_row[static_cast<std::size_t>(index)].text);
    evidence.cells.push_back(std::move(cell));
  }
  return evidence;
}

// An empty optional means there is nothing more to step through. A failure is handed out once, and
// each later call returns empty, even if kept rows remain.
std::optional<Result<core::AmountEvidence>> PostingEvidenceSteps::next_posting_evidence() {
  if (stopped_) return std::nullopt;
  while (at_ < rows_.size()) {
    // The position moves on before the row is examined, so neither a skipped row nor a failing one
    // is visited twice.
    const ClassifiedRow& row = rows_[at_++];
    if (row.fate != RowFate::keep) continue;
    auto evidence = build_amount_evidence(source_, sheet_name_, included_, columns_, row);
    if (!evidence) stopped_ = true;
    return evidence;
  }
  return std::nullopt;
}

Result<void> EvidenceByteCounter::write(std::string_view bytes) {
  // Compares with the room that is left, because adding first would wrap and hide the overflow. A
  // refused write leaves the count as it was.
  if (bytes.size() > std::numeric_limits<std::uint64_t>::max() - count_) {
    return fail(std::string("Evidence size overflow"));
  }
  count_ += bytes.size();
  return ok();
}

Result<void> EvidenceByteCounter::write(std::span<const std::string_view> buffers) {
  for (std::string_view buffer : buffers) {
    // Returns after the first buffer that has bytes, so one call counts that buffer alone: {"",
    // "abc", "defgh"} adds 3.
    if (!buffer.empty()) return write(buffer);
  }
  return ok();
}

std::string compact_json_string(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  for (char ch : text) {
    // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass the `< 0x20` test
    // below. The cast keeps such bytes out of the escape branch.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 0xF]);
        } else {
          out.push_back(ch);
        }
    }
  }
  out.push_back('"');
  return out;
}

namespace {

void put_column(std::string& out, const core::AmountColumn& column) {
  out += "{\"column\":" + std::to_string(column.column) + ",\"header\":" + compact_json_string(column.header) + "}";
}

}  // namespace

std::string amount_evidence_json(const core::AmountEvidence& evidence) {
  std::string out = "{\"sourceRow\":" + std::to_string(evidence.source_row) + ",\"cells\":[";
  for (std::size_t i = 0; i < evidence.cells.size(); ++i) {
    const core::AmountCell& cell = evidence.cells[i];
    if (i > 0) out.push_back(',');
    out += "{\"column\":" + std::to_string(cell.column) + ",\"header\":" + compact_json_string(cell.header) +
           ",\"text\":" + compact_json_string(cell.text) + "}";
  }
  out.push_back(']');
  // Optional members are left out, never written as null, and a zero shift counts as absent.
  if (evidence.source_sheet) out += ",\"sourceSheet\":" + compact_json_string(*evidence.source_sheet);
  if (evidence.column_shift != 0) out += ",\"columnShift\":" + std::to_string(evidence.column_shift);
  out.push_back('}');
  return out;
}

// Members come in a fixed order, with the running balance between credit and currency. Optional
// ones that are unset disappear without a trace, so the same contract gives the same bytes each
// time.
std::string amount_basis_json(const core::interchange::AmountBasis& basis) {
  std::string out = "{\"version\":" + compact_json_string(basis.version) +
                    ",\"sourceFingerprint\":" + compact_json_string(basis.source_fingerprint.hex) +
                    ",\"sourceSheet\":" + compact_json_string(basis.source_sheet) +
                    ",\"headerRow\":" + std::to_string(basis.header_row) + ",\"debit\":";
  put_column(out, basis.debit);
  out += ",\"credit\":";
  put_column(out, basis.credit);
  if (basis.cumulative) {
    out += ",\"cumulative\":";
    put_column(out, *basis.cumulative);
  }
  out += ",\"currency\":" + compact_json_string(basis.currency);
  if (basis.units) out += ",\"units\":" + compact_json_string(*basis.units);
  if (basis.denomination) {
    out += ",\"denomination\":";
    put_column(out, *basis.denomination);
  }
  if (basis.selection_reason) out += ",\"selectionReason\":" + compact_json_string(*basis.selection_reason);
  out.push_back('}');
  return out;
}

Result<void> write_amount_evidence_json(const core::AmountEvidence& evidence, const ByteSink& sink) {
  // The whole text is built first and passed on once; an error from the sink goes back to the
  // caller unchanged.
  return sink(amount_evidence_json(evidence));
}

Result<void> write_amount_basis_json(const core::interchange::AmountBasis& basis, const ByteSink& sink) {
  return sink(amount_basis_json(basis));
}

}  // namespace ledvik::ledger_source
