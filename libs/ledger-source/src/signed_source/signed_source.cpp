/*
 * Turns a one-sheet CSV ledger with a single amount column into debit and credit values, each tied
 * to the row, cells and byte span it came from. The signed road rereads the original bytes,
 * selects an amount basis from headings and rows, then builds and projects one occurrence per data
 * row and checks the whole population again. If a step refuses, the review road runs the same
 * steps with a D/C column as observation only, and records a projection or an explanation for each
 * row. The basis is the shared state: it carries the fingerprint, digest, sheet and columns that
 * an occurrence must match before its amount is projected. A caller gets either a basis with
 * occurrences, a review map, or the reason the signed road failed.
 */
#include "ledvik/ledger_source/signed_source/signed_source.hpp"

#include <algorithm>
#include <set>

#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/ledger_source/mapping/control_formula.hpp"
#include "ledvik/ledger_source/mapping/heading_words.hpp"
#include "ledvik/ledger_source/mapping/row_tests.hpp"
#include "ledvik/ledger_source/mapping/source_opening.hpp"

namespace ledvik::ledger_source {
namespace {

constexpr std::string_view kNoNativeRead =
    "Signed evidence requires the complete native literal CSV read, not a deserialized or preview grid.";
constexpr std::string_view kSheetJoining = "Signed CSV sheet joining is unsupported.";
constexpr std::string_view kGridChanged =
    "The native signed grid no longer exactly matches its original CSV cells and coordinates.";
constexpr std::string_view kLostSpan = "Signed row lost its physical CSV span.";
constexpr std::string_view kLostCell = "Signed row lost its original amount or denomination cell.";
constexpr std::string_view kReviewNeedsSigned = "This review requires an original debit-positive signed column.";
constexpr std::string_view kMissingHeader = "Missing original header.";
constexpr std::string_view kReviewNeedsOneDc = "This review requires one original D/C observation column.";
// The readiness test expects this same wording for its own review-only reason, so a change here
// has to be matched there.
constexpr std::string_view kReviewOnly =
    "The original signed amount with a separate D/C indicator is review only; a supported evidence-backed "
    "resolution is required before confirmation or publication.";
constexpr std::string_view kChooseZarBasis =
    "Choose the evidenced single-amount ZAR basis as shown; no currency or side convention is inferred";
constexpr std::string_view kNotOwner = "Signed evidence changes or lacks its exact literal CSV occurrence owner.";
constexpr std::string_view kSideColumnsMissing = "Amount/side source lacks its exact distinct Amount, D/C and Currency columns.";

// This is 50 * 1024 * 1024 bytes. Both limits are inclusive: a population is refused only when it
// goes above them.
constexpr std::uint64_t kSignedSourceByteLimit = 52'428'800;
constexpr std::size_t kSignedOccurrenceLimit = 300'000;

std::string lower_trimmed(std::string_view text) { return text::ascii_lower(trimmed(text)); }

// Dropping spaces and punctuation lets one spelling stand for many: "d/c" becomes "dc" and "dr /
// cr" becomes "drcr". Case is kept, so the caller lowers the text first to match the lower-case
// word lists.
std::string alnum_only(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (text::is_ascii_alphanumeric(c)) out.push_back(c);
  }
  return out;
}

// The competing-header vocabulary of a single-amount source.
bool competes(std::string_view raw, bool review, bool side_words) {
  const std::string lower = lower_trimmed(raw);
  const std::string norm = alnum_only(lower);
  if (amount_heading_word(raw) || is_currency_or_unit_heading(raw)) return true;
  // A prefix is enough here, so "Debit (ZAR)", reduced to "debitzar", competes as well as plain
  // "Debit".
  if ((norm.size() >= 5 && norm.starts_with("debit")) || (norm.size() >= 6 && norm.starts_with("credit"))) return true;
  if (lower.find("amount") != std::string::npos) return true;
  // Review is stricter than the signed road: "Exchange rate" is tolerated there but competes here.
  // The match is on any part of the text, so "Corporate" also counts because it contains "rate".
  if (review && (lower.find("currency") != std::string::npos || lower.find("unit") != std::string::npos ||
                 lower.find("rate") != std::string::npos)) {
    return true;
  }
  static constexpr std::string_view kSignWords[] = {"dc",          "drcr",          "crdr",
                                                    "sign",        "dcflag",        "drcrflag",
                                                    "dcindicator", "drcrindicator", "debitcreditindicator"};
  // Sign words must equal the whole reduced heading. "Sign" competes, while "Signature" does not.
  for (std::string_view w : kSignWords) {
    if (norm == w) return true;
  }
  // These looser words count only for a source that already has its D/C column, where a second
  // heading such as "Direction" could contradict the side.
  if (side_words) {
    static constexpr std::string_view kSideWords[] = {"side", "indicator", "direction", "sideindicator",
                                                      "drcrindicator"};
    for (std::string_view w : kSideWords) {
      if (norm == w) return true;
    }
  }
  return false;
}


// The same function makes the digest stored in the basis and the one compared in
// check_signed_population, so equal bytes give equal digests on both sides.
core::SourceDigest digest_of(std::span<const std::uint8_t> bytes) {
  auto hex = core::source_sha256_hex(std::span<const unsigned char>(bytes.data(), bytes.size()));
  return core::SourceDigest{core::DigestAlgorithm::Sha256, hex ? *hex : std::string()};
}

// Binds the chosen columns to the exact bytes they were read from. The fingerprint and digest set
// here are what later checks compare with each occurrence and with the source itself.
core::SignedAmountBasis make_basis(const SingleAmountBasis& single, const NativeCsvEvidence& evidence,
                                   const LayoutMapping& mapping, bool debit_positive) {
  core::SignedAmountBasis basis;
  const std::span<const std::uint8_t> bytes(*evidence.bytes);
  basis.source_fingerprint =
      core::native_source_fingerprint(std::span<const unsigned char>(bytes.data(), bytes.size()));
  basis.source_digest = digest_of(bytes);
  basis.source_sheet = evidence.sheet->name();
  basis.header_row = mapping.header_row;
  basis.amount = single.amount;
  basis.currency = "ZAR";
  basis.denomination = single.denomination;
  // The caller can force the debit-positive convention, as the review road does. The test for a
  // missing indicator also guards the other branch, which dereferences it.
  if (debit_positive || !single.indicator) {
    basis.version = std::string(kDebitPositiveVersion);
    basis.convention = core::DebitPositiveCreditNegative{};
    basis.selection_reason = std::string(kDebitPositiveReason);
  } else {
    basis.version = std::string(kAmountSideVersion);
    basis.convention = core::MagnitudeDebitCreditIndicator{*single.indicator};
    basis.selection_reason = std::string(kAmountSideReason);
  }
  return basis;
}

}  // namespace

// Proves that the grid in memory is still the one the original bytes give, by opening those bytes
// again and comparing the results. A grid that was edited, or that came without its bytes, goes no
// further.
Result<NativeCsvEvidence> check_signed_csv_evidence(const OpenedSource& source, std::string_view sheet_name) {
  if (!source.native_csv_read) return fail(std::string(kNoNativeRead));
  if (source.sheets.size() != 1) return fail(std::string(kSheetJoining));
  auto fresh = open_source(*source.native_csv_read, source.file_name);
  if (!fresh) return fail(fresh.error().message);
  // All of these must agree: the fingerprint covers the bytes, the sheet comparison covers the
  // grid, and the records cover the spans that occurrences will cite. If only the amount in one
  // cell were changed from 1 to 2, the sheet comparison would refuse it.
  if (fresh->native_fingerprint != source.native_fingerprint || fresh->sheets.size() != 1 ||
      !(fresh->sheets[0] == source.sheets[0]) || fresh->csv_records != source.csv_records) {
    return fail(std::string(kGridChanged));
  }
  if (source.sheets[0].name() != sheet_name) return fail(std::string(kChooseOriginalSignedSheet));
  // Both pointers borrow from source, so the evidence must not be used after source is destroyed
  // or its bytes or sheets are replaced.
  return NativeCsvEvidence{source.native_csv_read.get(), &source.sheets[0]};
}

// Accepts a layout only when headings and rows leave one reading of the amount. Refusals share one
// message, except those passed on from check_amount_side_columns. With review set, review_column
// names the D/C column that is observed but not used to sign the amount.
Result<SingleAmountBasis> select_single_amount_basis(const SourceSheet& sheet, const LayoutMapping& mapping,
                                                     bool review, std::optional<std::uint32_t> review_column) {
  const auto& columns = mapping.columns;
  auto refuse = [] { return fail(std::string(kSingleAmountRefusal)); };
  // A single-amount source must be flat, unwrapped, on one sheet, with its header in row 1. The
  // fixed row number below and the test for rows under 2 both depend on this.
  if (mapping.header_row != 1 || mapping.kind != LayoutKind::flat || mapping.wraps ||
      !mapping.included_sheets.empty()) {
    return refuse();
  }
  if (has_role(columns, AssignmentRole::debit) || has_role(columns, AssignmentRole::credit) ||
      has_role(columns, AssignmentRole::cumulative)) {
    return refuse();
  }
  auto header = row_by_number(sheet, 1);
  if (!header) return refuse();
  const std::size_t signed_count = count_role(columns, AssignmentRole::signedAmount);
  const std::size_t magnitude_count = count_role(columns, AssignmentRole::amountMagnitude);
  // Exactly one amount column may be mapped, either signed (1 + 0) or magnitude (0 + 1). That
  // makes debit_positive decisive and guarantees that the column lookup below finds something to
  // dereference.
  if (signed_count + magnitude_count != 1) return refuse();
  const bool debit_positive = signed_count == 1;
  const std::uint32_t amount_column = *first_column_with(
      columns, debit_positive ? AssignmentRole::signedAmount : AssignmentRole::amountMagnitude);
  auto amount_header = header->at(amount_column);
  if (!amount_header) return refuse();
  // The two captions are held to different rules. The signed caption is tested as it stands, and
  // the tests show capitals accepted but a leading space refused. "Amount" may have spaces around
  // it but must keep its case.
  if (debit_positive ? !is_signed_amount_caption(amount_header->text) : trimmed(amount_header->text) != "Amount") {
    return refuse();
  }
  const std::size_t sides = count_role(columns, AssignmentRole::sideIndicator);
  std::optional<core::AmountColumn> indicator;
  // A signed amount carries its own side, so a mapped side column would be a second authority and
  // is refused. A magnitude has no side of its own and needs exactly one.
  if (debit_positive) {
    if (sides != 0) return refuse();
  } else {
    if (sides != 1) return refuse();
    const std::uint32_t side_column = *first_column_with(columns, AssignmentRole::sideIndicator);
    auto side_header = header->at(side_column);
    if (!side_header || !is_dc_caption(side_header->text)) return refuse();
    indicator = core::AmountColumn{side_column, std::string(side_header->text)};
  }
  std::optional<std::uint32_t> denomination;
  // Currency is found by its caption, since no role is read for it. A second column with the same
  // caption is refused because the rows could then name two denominations.
  for (std::size_t c = 0; c < header->size(); ++c) {
    if (trimmed((*header)[c].text) != "Currency") continue;
    if (denomination) return refuse();
    denomination = static_cast<std::uint32_t>(c);
  }
  if (!denomination) return refuse();
  // Other headings are screened here only for signed amounts; the amount-with-side case is
  // screened at the end. An unmapped "D/C" heading reduces to "dc" and competes, which is how such
  // a source fails the signed road and reaches review. There the review column is exempt, or
  // review could not accept it either.
  if (debit_positive) {
    for (std::size_t c = 0; c < header->size(); ++c) {
      if (c == amount_column || c == *denomination || (review && review_column && c == *review_column)) continue;
      if (competes((*header)[c].text, review, false)) return refuse();
    }
  }
  bool data_row = false;
  for (std::size_t r = 0; r < sheet.row_count(); ++r) {
    RowView row = sheet.row(r);
    if (row.number() < 2) continue;
    data_row = true;
    // A date serial or formula in any column of a data row refuses the source, even outside the
    // amount columns, because the evidence has to be literal text.
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (row[c].excel_serial || row[c].formula) return refuse();
    }
    // Every data row must say ZAR, in capitals, though spaces around it are allowed. One row with
    // a blank or another currency refuses the whole source.
    auto currency = row.at(*denomination);
    if (!currency || trimmed(currency->text) != "ZAR") return refuse();
    auto is_side = [](std::optional<CellView> cell) {
      return cell && (trimmed(cell->text) == "D" || trimmed(cell->text) == "C");
    };
    if (indicator && !is_side(row.at(indicator->column))) return refuse();
    // In review, a missing review column is refused at the first data row, just like a cell that
    // is neither D nor C.
    if (review && (!review_column || !is_side(row.at(*review_column)))) return refuse();
  }
  // A header alone is no evidence of how amounts are expressed, so a source without data rows is
  // refused.
  if (!data_row) return refuse();
  SingleAmountBasis basis;
  basis.amount = core::AmountColumn{amount_column, std::string(amount_header->text)};
  basis.denomination = core::AmountColumn{*denomination, std::string((*header)[*denomination].text)};
  basis.indicator = indicator;
  // This check runs last and keeps its own message, which can name the competing column instead of
  // giving the general refusal.
  if (indicator) {
    auto checked = check_amount_side_columns(*header, basis.amount, *indicator, basis.denomination);
    if (!checked) return fail(checked.error());
  }
  return basis;
}

Result<void> check_amount_side_columns(const RowView& header, const core::AmountColumn& amount,
                                       const core::AmountColumn& indicator, const core::AmountColumn& denomination) {
  // Column numbers start at 0, so 511 is the 512th column. The caption is compared trimmed, but
  // the cell must also equal the recorded header exactly: " Amount " passes only if the basis
  // recorded those same spaces.
  auto exact = [&](const core::AmountColumn& column, std::string_view caption) {
    auto cell = header.at(column.column);
    return column.column <= 511 && cell && trimmed(cell->text) == caption && cell->text == column.header;
  };
  if (!exact(amount, "Amount") || !exact(indicator, "D/C") || !exact(denomination, "Currency") ||
      amount.column == indicator.column || amount.column == denomination.column ||
      indicator.column == denomination.column) {
    return fail(std::string(kSideColumnsMissing));
  }
  for (std::size_t c = 0; c < header.size(); ++c) {
    if (c == amount.column || c == indicator.column || c == denomination.column) continue;
    // Side words are included here, so "Direction" beside D/C is refused. The message counts
    // columns from 1: the heading at index 5 is reported as column 6.
    if (competes(header[c].text, false, true)) {
      return fail("Amount/side source has a competing sign, amount or denomination column " + std::to_string(c + 1) +
                  ". Nothing is inferred.");
    }
  }
  return ok();
}

// Fixes the order of the evidence cells: amount, the D/C side if there is one, then Currency.
// Building and projecting both follow this list, so a change of order here must be carried into
// the projection, which reads cells by position.
std::vector<core::AmountColumn> signed_evidence_columns(const core::SignedAmountBasis& basis) {
  std::vector<core::AmountColumn> columns{basis.amount};
  if (const auto* side = std::get_if<core::MagnitudeDebitCreditIndicator>(&basis.convention)) {
    columns.push_back(side->indicator);
  }
  columns.push_back(basis.denomination);
  return columns;
}

Result<core::SignedSourceOccurrence> build_signed_occurrence_source(std::span<const core::CsvRecordSource> records,
                                                                    const core::SignedAmountBasis& basis,
                                                                    const RowView& row) {
  // The binary search needs records sorted by ascending record number. It stops at the first
  // record not below the row, so the equality test afterwards is what detects a gap: with records
  // 1, 2 and 4, row 3 stops at 4 and is refused.
  auto found = std::lower_bound(records.begin(), records.end(), row.number(),
                                [](const core::CsvRecordSource& r, std::uint32_t n) { return r.record_number < n; });
  if (found == records.end() || found->record_number != row.number()) return fail(std::string(kLostSpan));
  core::SignedSourceOccurrence occurrence;
  // The header comes from the basis and the text from the row, untrimmed, so the evidence keeps
  // "-12.50" as written even though the projected value becomes "-12.5". A row too short to hold
  // one of the columns is an error, not an empty cell.
  for (const core::AmountColumn& column : signed_evidence_columns(basis)) {
    auto cell = row.at(column.column);
    if (!cell) return fail(std::string(kLostCell));
    occurrence.amount_evidence.cells.push_back(core::AmountCell{column.column, column.header, std::string(cell->text)});
  }
  occurrence.amount_evidence.source_row = row.number();
  // The cells name the CSV's one virtual sheet, as the occurrences rebuilt
  // from the original file do; the two must compare equal.
  occurrence.amount_evidence.source_sheet = basis.source_sheet;
  occurrence.source_fingerprint = basis.source_fingerprint;
  occurrence.source_digest = basis.source_digest;
  occurrence.source_sheet = basis.source_sheet;
  occurrence.source_row = row.number();
  occurrence.csv_record = *found;
  return occurrence;
}

// Derives debit, credit and signed amount from the stored evidence cells alone, after confirming
// that the occurrence belongs to this basis. It does not go back to the sheet, so the same call
// serves both for building values and for checking them later.
Result<core::SignedProjection> project_signed_occurrence(const core::SignedAmountBasis& basis,
                                                         const core::SignedSourceOccurrence& source) {
  const std::vector<core::AmountColumn> columns = signed_evidence_columns(basis);
  const core::CsvRecordSource& record = source.csv_record;
  // Record and line numbers start at 1, and a span may not run backwards. A record may cover
  // several lines, so the start line may be below the end line.
  bool owner = source.source_fingerprint == basis.source_fingerprint && source.source_digest == basis.source_digest &&
               source.source_sheet == basis.source_sheet && record.record_number == source.source_row &&
               record.record_number >= 1 && record.start_line >= 1 && record.start_line <= record.end_line &&
               record.start_byte <= record.end_byte && source.amount_evidence.cells.size() == columns.size();
  // The loop tests owner before each index. If the cell count differed above, owner is already
  // false and no cell is read out of range.
  for (std::size_t i = 0; owner && i < columns.size(); ++i) {
    owner = source.amount_evidence.cells[i].column == columns[i].column &&
            source.amount_evidence.cells[i].header == columns[i].header;
  }
  if (!owner) return fail(std::string(kNotOwner));
  // The cells stand in the order of the evidence columns: amount, the D/C
  // side when the basis has one, then Currency.
  const auto& cells = source.amount_evidence.cells;
  // Three cells mean a side stands in the middle; two mean the amount carries its own sign, and
  // the projection receives a null side.
  const std::string* side = cells.size() == 3 ? &cells[1].text : nullptr;
  return import::project_signed_cells(basis, cells.front().text, cells.back().text, side);
}

SignedOccurrenceIndex index_signed_occurrences(std::span<const core::SignedOccurrence> occurrences) {
  SignedOccurrenceIndex index;
  // A later occurrence with the same row number replaces the earlier one. On the signed road this
  // does not arise, because check_signed_population has already refused repeated rows.
  for (const core::SignedOccurrence& occurrence : occurrences) index.insert_or_assign(occurrence.source.source_row, occurrence);
  return index;
}

std::vector<ObservedColumn> find_dc_observation_columns(const RowView& header) {
  std::vector<ObservedColumn> found;
  for (std::size_t c = 0; c < header.size(); ++c) {
    // Every match is returned, not just the first, so the review road can tell one D/C column from
    // none or several and refuse the last two.
    if (is_dc_caption(header[c].text)) found.push_back(ObservedColumn{static_cast<std::uint32_t>(c), std::string(header[c].text)});
  }
  return found;
}

// Checks the finished population against the source bytes without relying on how it was built: the
// bytes must match the basis, and each occurrence must give its stored values again when
// projected.
Result<void> check_signed_population(const core::SignedAmountBasis& basis,
                                     std::span<const core::SignedOccurrence> occurrences,
                                     std::span<const std::uint8_t> bytes) {
  // The size is tested before hashing, so an oversized source is turned away without the cost of
  // two digests.
  if (bytes.size() > kSignedSourceByteLimit) return fail(std::string("Signed source bytes exceed the existing CSV resource budget."));
  const auto fingerprint = core::native_source_fingerprint(std::span<const unsigned char>(bytes.data(), bytes.size()));
  if (fingerprint != basis.source_fingerprint || digest_of(bytes) != basis.source_digest) {
    return fail(std::string("Source bytes disagree with the bound native fingerprint or SHA-256 digest."));
  }
  if (occurrences.empty() || occurrences.size() > kSignedOccurrenceLimit) {
    return fail(std::string("Signed evidence needs a bounded, nonempty occurrence population."));
  }
  std::set<std::uint32_t> rows;
  for (const core::SignedOccurrence& occurrence : occurrences) {
    // Rows are compared by number, not content. Two identical postings on rows 4 and 5 are both
    // kept; only the same row appearing twice is refused.
    if (!rows.insert(occurrence.source.source_row).second) {
      return fail(std::string("Signed evidence repeats a physical source occurrence."));
    }
    if (occurrence.source.csv_record.end_byte > bytes.size()) {
      return fail(std::string("Signed source lacks an original amount or denomination cell."));
    }
    // Stored values must equal a fresh projection. An occurrence whose evidence says "-12.50" but
    // whose stored credit is "12" fails here.
    auto projection = project_signed_occurrence(basis, occurrence.source);
    if (!projection || !(*projection == occurrence.projected)) {
      return fail(std::string("Signed derived values disagree with this occurrence's original amount and convention."));
    }
  }
  return ok();
}

// One of the three roles is enough, so an incomplete layout also counts. A side indicator mapped
// without an amount, for example, returns true here but is refused by select_single_amount_basis.
bool takes_signed_road(const LayoutMapping& mapping) noexcept {
  return has_role(mapping.columns, AssignmentRole::signedAmount) ||
         has_role(mapping.columns, AssignmentRole::amountMagnitude) ||
         has_role(mapping.columns, AssignmentRole::sideIndicator);
}

namespace {

struct SignedRoad {
  core::SignedAmountBasis basis;
  std::vector<core::SignedOccurrence> occurrences;
};

// All or nothing: the first row that cannot be built or projected ends the road with that row's
// error, and no partial list of occurrences is returned.
Result<SignedRoad> signed_road(const OpenedSource& source, const LayoutMapping& mapping) {
  auto evidence = check_signed_csv_evidence(source, mapping.sheet_name);
  if (!evidence) return fail(evidence.error());
  auto single = select_single_amount_basis(*evidence->sheet, mapping, false, std::nullopt);
  if (!single) return fail(single.error());
  SignedRoad road;
  road.basis = make_basis(*single, *evidence, mapping, !single->indicator.has_value());
  const SourceSheet& sheet = *evidence->sheet;
  for (std::size_t r = 0; r < sheet.row_count(); ++r) {
    RowView row = sheet.row(r);
    if (row.number() <= mapping.header_row) continue;
    auto occurrence = build_signed_occurrence_source(source.csv_records, road.basis, row);
    if (!occurrence) return fail(occurrence.error());
    auto projection = project_signed_occurrence(road.basis, *occurrence);
    if (!projection) return fail(projection.error());
    // Both values are moved, so this must stay after the projection, which reads the occurrence.
    road.occurrences.push_back(core::SignedOccurrence{std::move(*occurrence), std::move(*projection)});
  }
  LEDVIK_TRY_VOID(check_signed_population(road.basis, road.occurrences, *evidence->bytes));
  return road;
}

// Explains a signed column that stands beside a D/C column without settling which one is right.
// Missing evidence or an unsuitable layout fails the whole review, while an amount that cannot be
// projected is recorded against its own row.
Result<SignedReviewMap> review_road(const OpenedSource& source, const LayoutMapping& mapping) {
  auto evidence = check_signed_csv_evidence(source, mapping.sheet_name);
  if (!evidence) return fail(evidence.error());
  if (!has_role(mapping.columns, AssignmentRole::signedAmount)) return fail(std::string(kReviewNeedsSigned));
  const SourceSheet& sheet = *evidence->sheet;
  auto header = row_by_number(sheet, mapping.header_row);
  if (!header) return fail(std::string(kMissingHeader));
  std::vector<ObservedColumn> dc = find_dc_observation_columns(*header);
  if (dc.size() != 1) return fail(std::string(kReviewNeedsOneDc));
  auto single = select_single_amount_basis(sheet, mapping, true, dc[0].column);
  if (!single) return fail(single.error());
  // The convention is forced to debit positive, so the D/C column stays out of the basis and its
  // cells and cannot affect the projected values.
  const core::SignedAmountBasis basis = make_basis(*single, *evidence, mapping, true);
  SignedReviewMap map;
  for (std::size_t r = 0; r < sheet.row_count(); ++r) {
    RowView row = sheet.row(r);
    if (row.number() <= mapping.header_row) continue;
    auto occurrence = build_signed_occurrence_source(source.csv_records, basis, row);
    if (!occurrence) return fail(occurrence.error());
    auto projection = project_signed_occurrence(basis, *occurrence);
    // Unlike the signed road, this loop keeps going after a projection error. The message becomes
    // the row's entry, so a reviewer sees every problem row at once.
    if (!projection) {
      map.insert_or_assign(row.number(), SignedReviewEntry(projection.error()));
      continue;
    }
    auto dc_cell = row.at(dc[0].column);
    const std::string_view observed = dc_cell ? trimmed(dc_cell->text) : std::string_view();
    // The side agrees when the opposite amount is "0". An amount of 10 gives credit "0" and agrees
    // with D but not C; -4 gives debit "0" and agrees with C. Zero leaves both at "0" and agrees
    // with either side.
    const bool agrees = (observed == "C" && projection->debit == "0") || (observed == "D" && projection->credit == "0");
    if (agrees) {
      map.insert_or_assign(row.number(), SignedReviewEntry(*projection));
    } else {
      const std::string number = std::to_string(row.number());
      // The message quotes both cells as written and by sheet coordinate: column index 2 on row 3
      // is shown as C3. The amount is looked up with at() before it is indexed, so a short row
      // gives empty text.
      const std::string amount_text(row.at(single->amount.column) ? row[single->amount.column].text : std::string_view());
      map.insert_or_assign(row.number(),
                           SignedReviewEntry("Original signed amount / D/C sign conflict at " +
                                             column_letters(single->amount.column) + number + " (\"" + amount_text +
                                             "\") and " + column_letters(dc[0].column) + number + " (\"" +
                                             std::string(dc_cell ? dc_cell->text : std::string_view()) +
                                             "\"). No side is chosen."));
    }
  }
  return map;
}

}  // namespace

// Tries the signed road first and turns to review only if that fails. The result is never an
// error: whatever blocks progress is listed in still_needed.
SignedSourceReading read_signed_source(const OpenedSource& source, const LayoutMapping& mapping) {
  SignedSourceReading reading;
  auto road = signed_road(source, mapping);
  if (road) {
    reading.basis = std::move(road->basis);
    reading.occurrences = std::move(road->occurrences);
    // The index is built from the list already moved into reading, because the road's own list has
    // been given up by then.
    reading.index = index_signed_occurrences(reading.occurrences);
  } else {
    auto review = review_road(source, mapping);
    if (review) {
      reading.review_map = std::move(*review);
      reading.review_only = true;
      reading.still_needed.emplace_back(kReviewOnly);
    } else {
      // The signed road's error is reported and the review's is dropped. A layout with no signed
      // column would otherwise be told that review needs one, which hides the real cause.
      reading.still_needed.push_back(road.error());
    }
  }
  // The amount choice is checked apart from the evidence, so this entry can appear beside a
  // complete basis. A caller must look at still_needed as well as basis before going on.
  if (mapping.amount_basis != AmountBasisChoice::zarAsShown) reading.still_needed.emplace_back(kChooseZarBasis);
  return reading;
}

}  // namespace ledvik::ledger_source
