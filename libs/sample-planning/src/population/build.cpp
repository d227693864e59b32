/*
 * Turns an accepted import into a population: rows filed by stage, exact totals, sampling units
 * with stable ids, and a fingerprint over the result. build_population files the rows first, then
 * tallies them, derives the balance and control-total statuses from the eligible tally, groups the
 * eligible rows into units, and takes the fingerprint once the members it covers are set.
 * validate_integrity goes the other way, recomputing the fingerprint of a given population and
 * checking its units. Two process-wide stores, one of unit text lengths and one of proved
 * populations, spare repeated work while they are active. Failures travel as Result values, so a
 * refused build hands back no partial population.
 */
#include "ledvik/sample_planning/population/build.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <memory>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/records/compact_sink.hpp"
#include "ledvik/core/text/match_text.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/core/threads/in_blocks.hpp"

namespace ledvik::sample_planning {

namespace {

using BuildKind = PopulationBuildError::Kind;
using IntegrityKind = PopulationIntegrityError::Kind;

// The kind given picks the overload, and with it the error type: build kinds make a
// PopulationBuildError, integrity kinds a PopulationIntegrityError. The Failure converts to
// whatever Result the calling function returns with that error type.
Failure<PopulationBuildError> refuse(BuildKind kind, std::string message) {
  return fail(PopulationBuildError{kind, std::move(message)});
}
Failure<PopulationIntegrityError> refuse(IntegrityKind kind, std::string message) {
  return fail(PopulationIntegrityError{kind, std::move(message)});
}

// The refused text is quoted just as it was stored, so "12x" gives: Normalized decimal '12x' is
// invalid.
Failure<PopulationBuildError> unparseable(std::string_view text) {
  std::string m = "Normalized decimal '";
  m += text;
  m += "' is invalid.";
  return refuse(BuildKind::UnparseableDecimal, std::move(m));
}

// One refusal for a sum or a difference that does not fit. balance_check takes the error out of
// it, because it reports through an out parameter rather than a Result.
Failure<PopulationBuildError> too_large() {
  return refuse(BuildKind::TotalTooLarge,
                "A population total is too large to hold exactly; check the amounts of the import.");
}

// The decimal's own parse error is replaced by a build error that carries the text, which is what
// a reader needs to find the amount.
Result<Decimal, PopulationBuildError> parse_amount(std::string_view text) {
  auto d = Decimal::parse(text);
  if (!d) return unparseable(text);
  return *d;
}

// The sum is taken aside and stored only when it fits, so after a refusal the total still holds
// its last exact value.
Result<void, PopulationBuildError> add_into(Decimal& total, const Decimal& amount) {
  auto sum = total.checked_add(amount);
  if (!sum) return too_large();
  total = *sum;
  return ok();
}

// The side amount for the sign filter: none when the debit, credit or signed
// text does not parse (the bridge then refuses the text).
std::optional<Decimal> side_amount(const NormalizedAmount& amount) {
  // Must pick the same side as ParsedAmount::side, or the sign filter and the sign counts of the
  // bridge would disagree about a row.
  auto debit = Decimal::parse(amount.debit);
  auto credit = Decimal::parse(amount.credit);
  if (!debit || !credit) return std::nullopt;
  // A reversal keeps its side: debit "-5" gives 5, so the row counts as a debit movement although
  // it lowers the net.
  if (debit->is_negative()) return debit->abs();
  // Credit "-5" is returned as -5, which the filter reads as a credit movement.
  if (credit->is_negative()) return *credit;
  // Read only when neither side is negative, so a bad signed text beside debit "-5" goes unnoticed
  // here; parse_row_amount refuses it later in the build.
  auto signed_amount = Decimal::parse(amount.signed_amount);
  if (!signed_amount) return std::nullopt;
  return *signed_amount;
}

// The view points into the row's own text or at a literal, so it must not outlive the row. Rows
// without an account are counted together under one key.
std::string_view account_key(const NormalizedFields& fields) {
  const std::string* account = row_account(fields);
  return account != nullptr ? std::string_view(*account) : std::string_view("(unmapped)");
}

// The first seven bytes of the date are the key, so "2024-03-15" counts under "2024-03". A shorter
// text has no month to give and falls under "(undated)".
std::string_view month_key(const NormalizedFields& fields) {
  if (fields.dates.empty()) return "(undated)";
  const std::string& date = fields.dates.begin()->second;  // transaction, posting, document
  if (date.size() < 7) return "(undated)";
  // A byte of the form 10xxxxxx continues a UTF-8 character. Finding one at index 7 means a cut
  // after seven bytes would split that character and leave a key that is not valid text.
  if (date.size() > 7 && (static_cast<unsigned char>(date[7]) & 0xC0U) == 0x80U) return "(undated)";
  return std::string_view(date).substr(0, 7);
}

// Answers whether the code occurs at all, so a row with two issues of the same code still adds one
// to its counter.
bool has_issue(const std::vector<ImportIssue>& issues, ImportIssueCode code) {
  return std::any_of(issues.begin(), issues.end(),
                     [&](const ImportIssue& i) { return i.code == code; });
}

// A row's four amounts, parsed: debit, credit, signed and absolute, in that
// order, the first text that does not parse refusing.
struct ParsedAmount {
  Decimal debit;
  Decimal credit;
  Decimal signed_amount;
  Decimal absolute;

  // The side: a negative debit stays a debit, a negative credit a credit.
  [[nodiscard]] Decimal side() const {
    // With debit -5 the side is 5, and with credit -5 it is -5; otherwise the signed amount
    // decides, zero included.
    if (debit.is_negative()) return debit.abs();
    if (credit.is_negative()) return credit;
    return signed_amount;
  }
};

// A row without an amount succeeds with an empty optional. That is kept apart from an amount of
// zero: the first is left out of the sign counts, the second raises zero_count.
Result<std::optional<ParsedAmount>, PopulationBuildError> parse_row_amount(
    const NormalizedFields& fields) {
  if (!fields.amount) return std::optional<ParsedAmount>();
  const NormalizedAmount& a = *fields.amount;
  LEDVIK_TRY(Decimal debit, parse_amount(a.debit));
  LEDVIK_TRY(Decimal credit, parse_amount(a.credit));
  LEDVIK_TRY(Decimal signed_amount, parse_amount(a.signed_amount));
  LEDVIK_TRY(Decimal absolute, parse_amount(a.absolute));
  return std::optional<ParsedAmount>(ParsedAmount{debit, credit, signed_amount, absolute});
}

// The four exact totals of a list of rows.
struct Totals {
  Decimal debit;
  Decimal credit;
  Decimal net;
  Decimal absolute;

  // Stops at the first total that overflows, with the totals before it already raised. A Totals
  // that has refused a row is therefore no longer consistent, and the callers here give it up
  // along with the build.
  Result<void, PopulationBuildError> add(const ParsedAmount& a) {
    LEDVIK_TRY_VOID(add_into(debit, a.debit));
    LEDVIK_TRY_VOID(add_into(credit, a.credit));
    LEDVIK_TRY_VOID(add_into(net, a.signed_amount));
    LEDVIK_TRY_VOID(add_into(absolute, a.absolute));
    return ok();
  }
};

// The metrics of one list of rows, gathered a row at a time.
class MetricsTally {
 public:
  // The row counters rise before the amount is looked at. A row without an amount is thus in
  // row_count and in the account and month counts but in none of the three sign counts, which add
  // up to the rows with an amount rather than to row_count.
  Result<void, PopulationBuildError> add(const ImportedRow& row,
                                         const std::optional<ParsedAmount>& amount) {
    ++m_.row_count;
    // Counted once per row, however many issues it has; the two duplicate counters below pick out
    // rows that are also among these.
    if (!row.issues.empty()) ++m_.warning_rows;
    if (has_issue(row.issues, ImportIssueCode::DuplicateRow)) ++m_.duplicate_row_count;
    if (has_issue(row.issues, ImportIssueCode::DuplicateDocumentReference)) {
      ++m_.duplicate_reference_row_count;
    }
    ++by_account_[account_key(row.normalized)];
    ++by_month_[month_key(row.normalized)];
    if (!amount) return ok();
    LEDVIK_TRY_VOID(totals_.add(*amount));
    // The sign comes from the side and not from the net: a row with debit -5 and signed amount -5
    // raises positive_count while it lowers net_movement by 5.
    const Decimal side = amount->side();
    if (side.is_negative()) {
      ++m_.negative_count;
    } else if (side.is_zero()) {
      ++m_.zero_count;
    } else {
      ++m_.positive_count;
    }
    return ok();
  }

  // Callable only on an rvalue because it moves the metrics out and leaves the tally spent. The
  // totals become normalized text here, once, after the last row.
  [[nodiscard]] PopulationMetrics finish() && {
    for (const auto& [key, count] : by_account_) m_.counts_by_account.emplace(key, count);
    for (const auto& [key, count] : by_month_) m_.counts_by_month.emplace(key, count);
    m_.debit_total = totals_.debit.to_normalized_text();
    m_.credit_total = totals_.credit.to_normalized_text();
    m_.net_movement = totals_.net.to_normalized_text();
    m_.absolute_monetary_value = totals_.absolute.to_normalized_text();
    return std::move(m_);
  }

 private:
  PopulationMetrics m_;
  Totals totals_;
  // The counts by the texts of the rows (which outlive the tally), each key
  // hashed once a row rather than compared down an ordered map.
  std::unordered_map<std::string_view, std::uint64_t> by_account_;
  std::unordered_map<std::string_view, std::uint64_t> by_month_;
};

// The bridge stages a row is filed into besides the source rows.
enum Stage : std::uint8_t {
  // The values index the array of tallies in build_population and StageCount gives its size, so
  // StageCount must stay last. The vector that remembers each row's stage stores them as single
  // bytes.
  Structural,
  UserExcluded,
  BlockedStage,
  Opposite,
  OutOfScope,
  Eligible,
  StageCount
};

// Indexed by the enum's value without a range check, so the names must keep the order and number
// of the SamplingUnitKind values.
std::string_view unit_display_name(SamplingUnitKind unit) {
  static constexpr std::array<std::string_view, 4> names = {"Line", "Journal", "Document", "Custom"};
  return names[static_cast<std::size_t>(unit)];
}

// The pointer leads into the row and may be null, which group_units refuses as a missing key. Line
// units do not come through here.
const std::string* unit_key(const ImportedRow& row, SamplingUnitKind unit) {
  const NormalizedFields& f = row.normalized;
  switch (unit) {
    case SamplingUnitKind::Journal: return present_text(f.journal_number);
    case SamplingUnitKind::Document: return present_text(f.document_number);
    case SamplingUnitKind::Custom: return present_text(f.custom_group_key);
    case SamplingUnitKind::Line: break;
  }
  return present_text(f.journal_number);  // not reached: a line's key is its row id
}

// A failure is put in `error`, and the status returned beside it is a mere placeholder, so the
// caller must look at `error` before using the status. A check that was not requested is reported
// as such even for an account extract, since that test comes first.
BalanceCheckStatus balance_check(const PopulationDefinition& definition,
                                 const PopulationMetrics& eligible,
                                 std::optional<PopulationBuildError>& error) {
  if (!definition.request_full_gl_balance_check) return BalanceNotRequested{};
  if (definition.source_scope == SourceScope::AccountOrFilteredExtract) {
    return BalanceNotApplicableToAccountExtract{};
  }
  // The eligible totals are the build's own canonical texts.
  const auto debit = Decimal::parse(eligible.debit_total);
  const auto credit = Decimal::parse(eligible.credit_total);
  // A text that does not parse is turned into a failed difference, so that it and an overflow both
  // go through the one test below.
  auto difference = debit && credit ? debit->checked_sub(*credit)
                                    : Result<Decimal, DecimalError>(fail(DecimalError::InvalidText));
  if (!difference) {
    error = too_large().error;
    return BalanceNotRequested{};
  }
  // Debits of 120 against credits of 100 are unbalanced by 20, and equal totals are balanced. Only
  // eligible rows count, so a filtered population can be unbalanced although its source is not.
  if (difference->is_zero()) return BalanceBalanced{eligible.debit_total, eligible.credit_total};
  return BalanceUnbalanced{eligible.debit_total, eligible.credit_total,
                           difference->to_normalized_text()};
}

// Compares the expected net with the net movement of the eligible rows. Any input other than a
// ControlTotalCompare yields NoControlTotalAvailable, which is an answer and not an error.
Result<ControlTotalStatus, PopulationBuildError> control_total_status(
    const ControlTotalInput& input, const PopulationMetrics& eligible) {
  const auto* compare = std::get_if<ControlTotalCompare>(&input);
  if (compare == nullptr) return ControlTotalStatus(NoControlTotalAvailable{});
  LEDVIK_TRY(Decimal expected, parse_amount(compare->expected_net));
  LEDVIK_TRY(Decimal actual, parse_amount(eligible.net_movement));
  // Actual minus expected: an expected net of 100 against an actual 90 gives -10, so a negative
  // difference means the population falls short.
  auto difference = actual.checked_sub(expected);
  if (!difference) return too_large();
  std::string expected_text = expected.to_normalized_text();
  std::string actual_text = actual.to_normalized_text();
  std::string difference_text = difference->to_normalized_text();
  // Tested before the explanation, so a total that agrees is reconciled and an explanation sent
  // with it is dropped.
  if (difference->is_zero()) {
    return ControlTotalStatus(ControlTotalReconciled{std::move(expected_text), std::move(actual_text),
                                                     std::move(difference_text)});
  }
  if (compare->difference_explanation) {
    const std::string_view trimmed = text::trim_white_space(*compare->difference_explanation);
    // An explanation of white space alone counts as none, and the difference stays unresolved. A
    // real one is stored trimmed.
    if (!trimmed.empty()) {
      return ControlTotalStatus(ControlTotalDifferenceExplained{
          std::move(expected_text), std::move(actual_text), std::move(difference_text),
          std::string(trimmed)});
    }
  }
  return ControlTotalStatus(ControlTotalDifferenceUnresolved{
      std::move(expected_text), std::move(actual_text), std::move(difference_text)});
}

// The line of `row`, an element of `rows`: its normalised fields shared with
// the row, not copied.
PopulationLine line_of(const SharedRows& rows, const ImportedRow& row) {
  return PopulationLine{row.identity,
                        records::SharedValue<NormalizedFields>(rows.share_part(row.normalized)),
                        row.issues,
                        row.user_exclusion_decision,
                        row.structural_inclusion_override,
                        row.classification};
}

// Computes a unit's figures from its lines alone. Lines without an amount still count in
// underlying_line_count, and a unit whose lines have no amounts gets totals of zero.
Result<SamplingUnitMetrics, PopulationBuildError> unit_metrics(
    const std::vector<PopulationLine>& lines) {
  SamplingUnitMetrics m;
  Totals totals;
  m.underlying_line_count = lines.size();
  // Both pointers lead into the lines' date texts and are null until a date is seen, so nothing is
  // copied until the loop has ended.
  const std::string* earliest = nullptr;
  const std::string* latest = nullptr;
  for (const PopulationLine& line : lines) {
    const NormalizedFields& f = line.normalized;
    LEDVIK_TRY(std::optional<ParsedAmount> amount, parse_row_amount(f));
    if (amount) LEDVIK_TRY_VOID(totals.add(*amount));
    if (const std::string* account = row_account(f)) m.accounts_affected.insert(*account);
    // Dates of every role take part, so the earliest may be of one role and the latest of another.
    // They are compared as text, byte by byte.
    for (const auto& [role, date] : f.dates) {
      if (earliest == nullptr || date < *earliest) earliest = &date;
      if (latest == nullptr || *latest < date) latest = &date;
    }
  }
  m.gross_debits = totals.debit.to_normalized_text();
  m.gross_credits = totals.credit.to_normalized_text();
  m.net_amount = totals.net.to_normalized_text();
  m.absolute_exposure = totals.absolute.to_normalized_text();
  // Left unset when no line has a date.
  if (earliest != nullptr) m.earliest_date = *earliest;
  if (latest != nullptr) m.latest_date = *latest;
  return m;
}

// Groups the eligible rows into units, in byte order of their keys.
Result<std::vector<PopulationUnit>, PopulationBuildError> group_units(
    const ImportResult& import, SamplingUnitKind unit, const std::vector<const ImportedRow*>& rows) {
  // The keys are views into the import's rows, which must stay in place until the units have been
  // made.
  std::vector<std::pair<std::string_view, const ImportedRow*>> keyed;
  keyed.reserve(rows.size());
  for (const ImportedRow* row : rows) {
    if (unit == SamplingUnitKind::Line) {
      keyed.emplace_back(row->identity.normalized_row_id, row);
    } else {
      const std::string* key = unit_key(*row, unit);
      // Only the test trims: the key itself is kept as it stands, so " A" and "A" make two units.
      // The rows come in import order, so the refusal names the first one without a key.
      if (!key || text::trim_white_space(*key).empty()) {
        return refuse(BuildKind::MissingUnitKey,
                      "Eligible source row " + std::to_string(row->identity.original_row_number) +
                          " has no key for the selected sampling unit.");
      }
      keyed.emplace_back(*key, row);
    }
  }
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // Each unit's rows: [starts[u], starts[u + 1]) of the keyed rows.
  std::vector<std::size_t> starts;
  // A unit starts where the key changes: the keys A, A, B give starts 0 and 2.
  for (std::size_t at = 0; at < keyed.size(); ++at) {
    if (at == 0 || keyed[at].first != keyed[at - 1].first) starts.push_back(at);
  }
  // The end mark lets the last unit be read like the others: with 0, 2, 3 the units are [0, 2) and
  // [2, 3). With no rows the mark is the only entry, and the count of units is 0.
  starts.push_back(keyed.size());
  const std::size_t count = starts.size() - 1;
  // The units share nothing they write: each is made in its own place, a
  // few threads taking them a chunk at a time; the first failure in unit
  // order is the build's.
  std::vector<PopulationUnit> units(count);
  std::mutex failed_lock;
  // One past the last unit, so the first failure to arrive is taken whatever its place.
  std::size_t failed_at = count;
  std::optional<PopulationBuildError> failure;
  core::run_in_chunks(count, 4, 1024, [&](std::size_t, std::size_t begin, std::size_t end) {
    for (std::size_t at = begin; at < end; ++at) {
      const auto first = keyed.begin() + static_cast<std::ptrdiff_t>(starts[at]);
      const auto last = keyed.begin() + static_cast<std::ptrdiff_t>(starts[at + 1]);
      // Puts the unit's lines in source row order, which must be settled before the lines are made
      // because the unit id digests them in that order. The ranges of two units do not overlap, so
      // threads can sort them within the shared vector.
      std::stable_sort(first, last, [](const auto& a, const auto& b) {
        return a.second->identity.original_row_number < b.second->identity.original_row_number;
      });
      PopulationUnit& u = units[at];
      u.group_key = std::string(first->first);
      u.underlying_lines.reserve(static_cast<std::size_t>(last - first));
      for (auto row = first; row != last; ++row) u.underlying_lines.push_back(line_of(import.rows, *row->second));
      // Needs the group key and the finished lines, so it cannot move above them.
      u.unit_id = population_unit_id(import.workbook_fingerprint, import.sheet_name, unit, u.group_key,
                                     u.underlying_lines);
      auto metrics = unit_metrics(u.underlying_lines);
      if (!metrics) {
        std::lock_guard guard(failed_lock);
        // Threads may fail in any order; keeping the lowest unit index makes the reported error
        // the same from run to run.
        if (at < failed_at) {
          failed_at = at;
          failure = std::move(metrics).error();
        }
        // The rest of the chunk can be left undone: its units have higher indexes and could not be
        // the first failure, and the units are dropped anyway.
        return;
      }
      u.metrics = std::move(*metrics);
    }
  });
  if (failure) return fail(std::move(*failure));
  return units;
}

// The fingerprint input: the result's members under snake-case keys, each
// nested value in its own compact form.
template <class Out>
void write_fingerprint_input(Out& out, const PopulationResult& p) {
  // The names, their order and the form of the values are all part of the fingerprint, so a change
  // to any of them changes the fingerprint of a population with the same data. The
  // population_fingerprint member is left out, being what is computed from this text.
  out.begin_object();
  out.key("population_version");
  out.text(p.population_version);
  out.key("import_version");
  out.text(p.import_version);
  out.key("source_workbook_fingerprint");
  out.text(p.source_workbook_fingerprint);
  out.key("sheet_name");
  out.text(p.sheet_name);
  out.key("header_row");
  out.unsigned_integer(p.header_row);
  out.key("mapping_fingerprint");
  out.text(p.mapping_fingerprint);
  out.key("mapped_fields");
  mapped_field_set.write(out, p.mapped_fields);
  out.key("decisions");
  records::write_record(out, p.decisions);
  out.key("sampling_unit");
  sampling_unit_codec.write(out, p.sampling_unit);
  out.key("bridge");
  records::write_record(out, p.bridge);
  out.key("balance_check");
  balance_check_status_codec.write(out, p.balance_check);
  out.key("control_total");
  control_total_status_codec.write(out, p.control_total);
  out.key("units");
  // The units are the large part of the input. UnitsInRoundsDigest recognises this list by its
  // codec and handle and writes it in chunks, while other sinks take it as a stream.
  units_codec.write(out, p.units);
  out.end_object();
}

// Only the address matters: it identifies the codec's type, and UnitsInRoundsDigest::shared
// compares it with the key it is given to tell the units from other shared values.
constexpr const void* units_codec_tag = &records::shared_codec_tag<std::remove_cvref_t<decltype(units_codec)>>;

// Indexed by the enum's value without a range check, so the names must keep the order of
// RowClassification. They appear in the refusal of an inadmissible line.
std::string_view classification_name(RowClassification c) {
  static constexpr std::array<std::string_view, 5> names = {"Ready", "Review", "Blocked",
                                                            "StructuralExcluded", "UserExcluded"};
  return names[static_cast<std::size_t>(c)];
}

}  // namespace

// The id depends on the version, the workbook, the sheet, the kind of unit, the key and the row
// ids of the lines in the order given. The same rows in another order give another id, which is
// why group_units sorts them first.
std::string population_unit_id(std::string_view workbook_fingerprint, std::string_view sheet_name,
                               SamplingUnitKind unit, std::string_view group_key,
                               const std::vector<PopulationLine>& lines) {
  core::Sha256Stream digest;
  digest.update_framed(population_unit_id_version);
  digest.update_framed(workbook_fingerprint);
  digest.update_framed(sheet_name);
  digest.update_framed(sampling_unit_codec.word(unit));
  digest.update_framed(group_key);
  for (const PopulationLine& line : lines) digest.update_framed(line.identity.normalized_row_id);
  auto hex = digest.finish();
  // SHA-256 over bytes in memory has no failure of its own.
  return hex ? std::move(hex).value() : std::string();
}

// The result holds positions in the units and not ranks: for the ids "b", "a" it is 1, 0, meaning
// that the smallest id stands at position 1. The population itself is not reordered.
std::vector<std::size_t> unit_id_order(const PopulationResult& population) {
  const std::vector<PopulationUnit>& units = population.units.get();
  // Ids are compared by their first eight bytes as one number (zero-padded,
  // which orders as the bytes do), and in full only when those agree.
  struct Keyed {
    std::uint64_t head;
    std::size_t at;
  };
  std::vector<Keyed> keyed(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const std::string& id = units[i].unit_id;
    std::uint64_t head = 0;
    for (std::size_t b = 0; b < 8; ++b) {
      // The first byte lands in the highest place, so comparing the numbers compares the bytes
      // from the left: "ab" becomes 0x6162000000000000.
      head = (head << 8) | (b < id.size() ? static_cast<unsigned char>(id[b]) : 0U);
    }
    keyed[i] = Keyed{head, i};
  }
  std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
    if (a.head != b.head) return a.head < b.head;
    // Equal heads do not prove equal ids: they may differ after the eighth byte, or one may be
    // shorter and padded with zeros.
    if (const int c = units[a.at].unit_id.compare(units[b.at].unit_id); c != 0) return c < 0;
    // std::sort does not keep the order of equal elements, so the position settles equal ids and
    // makes the result repeatable.
    return a.at < b.at;
  });
  std::vector<std::size_t> order(units.size());
  for (std::size_t i = 0; i < keyed.size(); ++i) order[i] = keyed[i].at;
  return order;
}

// Created on the first call and shared by the whole process. build_population adds to it while it
// is active, and built_units_text looks lengths up in it.
BuiltUnitTexts& built_unit_texts() {
  static BuiltUnitTexts texts(4);
  return texts;
}

// Null means that no lengths are known, either because the units have no list behind them or
// because none were kept for this list.
std::shared_ptr<const UnitsTextLengths> built_units_text(const SharedUnits& units) {
  if (units.handle() == nullptr) return nullptr;
  auto found = built_unit_texts().find(BuiltUnits{units});
  return found ? std::move(*found) : nullptr;
}

namespace {

// The text of units [begin, end), led by its comma unless it starts the list;
// false when a unit cannot be written.
bool append_units_chunk(records::TextBuffer& buffer, const std::vector<PopulationUnit>& list, std::size_t begin,
                        std::size_t end) {
  // Each chunk gets a fresh writer that cannot know units came before it, so the comma between two
  // chunks is put in by hand. Joined in order between brackets, the chunks then form one list.
  if (begin != 0) buffer.append(",", 1);
  records::CompactWriter<records::TextBuffer> out(buffer);
  for (std::size_t at = begin; at < end; ++at) records::write_record(out, list[at]);
  return out.finish().has_value();
}

// Rounds up, so a single unit beyond a full chunk takes a chunk of its own; no units need no
// chunks.
std::size_t units_chunks(std::size_t units) { return (units + units_text_chunk - 1) / units_text_chunk; }

// The fingerprint input's digest, its units written a round of chunks at a
// time, the round's chunks at once, each chunk's text digested in order
// and its length kept: the units written once, into a few buffers reused
// round after round.
class UnitsInRoundsDigest {
 public:
  static constexpr bool replays_shared_values = true;
  explicit UnitsInRoundsDigest(const SharedUnits& units) : units_(units) {}
  bool append(const char* bytes, std::size_t n) { return digest_.append(bytes, n); }
  [[nodiscard]] std::string_view error() const noexcept { return digest_.error(); }
  template <class Produce>
  Result<void> shared(const records::SharedKey& key, const Produce& produce) {
    // Other shared values, or a different list written with the same codec, are produced straight
    // into this sink and take no part in the lengths.
    if (key.codec != units_codec_tag || key.list == nullptr || key.list != units_.handle()) return produce(*this);
    const std::vector<PopulationUnit>& list = units_.get();
    // Limits the text held at one time to that of four chunks, however many units there are.
    constexpr std::size_t round_chunks = 4;
    std::array<records::TextBuffer, round_chunks> buffers;
    std::array<bool, round_chunks> written{};
    // The pieces are the opening bracket, then one length per chunk, then the closing bracket.
    // write_units_text_into relies on this layout.
    lengths_.pieces.assign(1, 1);
    digest_.append("[", 1);
    // Ten chunks of units take three rounds, of four, four and two chunks.
    for (std::size_t first = 0; first < list.size(); first += round_chunks * units_text_chunk) {
      const std::size_t last = std::min(list.size(), first + round_chunks * units_text_chunk);
      const std::size_t chunks = units_chunks(last - first);
      core::run_in_blocks(chunks, chunks, [&](std::size_t, std::size_t begin, std::size_t end) {
        for (std::size_t c = begin; c < end; ++c) {
          const std::size_t from = first + c * units_text_chunk;
          // Starts the chunk from an empty buffer; the text of the previous round has been
          // digested by now.
          buffers[c] = records::TextBuffer();
          written[c] = append_units_chunk(buffers[c], list, from, std::min(last, from + units_text_chunk));
        }
      });
      // Done by the calling thread after the round's writing, because the digest depends on the
      // order of its bytes and the chunks may be finished in any order.
      for (std::size_t c = 0; c < chunks; ++c) {
        if (!written[c]) {
          // The flag is what fingerprint_in_rounds acts on: it discards this attempt, so the text
          // of this error does not reach the build's caller.
          unwritable_ = true;
          return fail(std::string("a unit cannot be written"));
        }
        digest_.append(buffers[c].bytes().data(), buffers[c].bytes().size());
        lengths_.pieces.push_back(buffers[c].bytes().size());
      }
    }
    digest_.append("]", 1);
    lengths_.pieces.push_back(1);
    return ok();
  }
  [[nodiscard]] Result<std::string> finish() { return digest_.finish(); }
  // Whether a unit could not be written (the streaming writer then says why).
  [[nodiscard]] bool unwritable() const noexcept { return unwritable_; }
  // Spends the digest, so it comes after finish.
  [[nodiscard]] UnitsTextLengths take_lengths() && { return std::move(lengths_); }

 private:
  // Held by reference, so the units must outlive the digest.
  const SharedUnits& units_;
  records::DigestStream digest_;
  UnitsTextLengths lengths_;
  bool unwritable_ = false;
};

// The population fingerprint with the lengths of its units' text, or nothing
// when a unit cannot be written so.
std::optional<std::pair<Result<std::string>, UnitsTextLengths>> fingerprint_in_rounds(
    const PopulationResult& population) {
  // Has three outcomes: nothing, when a unit could not be written and the caller should use the
  // streaming writer; a failure with empty lengths; or the digest's result with the lengths. The
  // bytes digested must be the same as in population_fingerprint, since that is what a later proof
  // compares with.
  UnitsInRoundsDigest digest(population.units);
  records::CompactWriter<UnitsInRoundsDigest> out(digest);
  write_fingerprint_input(out, population);
  // Checked before the writer's own error, which would otherwise be returned as final and rule out
  // the streaming attempt.
  if (digest.unwritable()) return std::nullopt;
  if (auto done = out.finish(); !done) {
    return std::pair<Result<std::string>, UnitsTextLengths>(fail(done.error()), UnitsTextLengths{});
  }
  auto fingerprint = digest.finish();
  return std::pair<Result<std::string>, UnitsTextLengths>(std::move(fingerprint), std::move(digest).take_lengths());
}

}  // namespace

// Writes the list's text straight into `place`, each chunk at an offset known beforehand. The
// caller must provide room for the sum of the pieces, as no size is passed to check against. On
// false the bytes in `place` are not to be used, since some chunks may have been copied.
bool write_units_text_into(char* place, const SharedUnits& units, const UnitsTextLengths& lengths,
                           std::size_t blocks) {
  const std::vector<PopulationUnit>& list = units.get();
  const std::size_t chunks = units_chunks(list.size());
  // Refuses lengths that cannot belong to this list before anything is written. An empty list has
  // the pieces 1 and 1 and comes out as "[]".
  if (lengths.pieces.size() != chunks + 2 || lengths.pieces.front() != 1 || lengths.pieces.back() != 1) return false;
  std::vector<std::size_t> offsets(lengths.pieces.size());
  // Running sums: pieces of 1, 50, 60 and 1 give the offsets 0, 1, 51 and 111, so the closing
  // bracket is the last of 112 bytes.
  for (std::size_t i = 1; i < offsets.size(); ++i) offsets[i] = offsets[i - 1] + lengths.pieces[i - 1];
  place[0] = '[';
  place[offsets.back()] = ']';
  std::mutex failed_lock;
  bool failed = false;
  // The chunk size must be the one the lengths were measured with, or a chunk would not match its
  // piece. A request for zero blocks is raised to one.
  core::run_in_chunks(list.size(), std::max<std::size_t>(blocks, 1), units_text_chunk,
                      [&](std::size_t, std::size_t begin, std::size_t end) {
                        // Piece 0 is the opening bracket, so the chunk with index 2 is piece 3.
                        const std::size_t piece = 1 + begin / units_text_chunk;
                        records::TextBuffer buffer;
                        buffer.reserve(lengths.pieces[piece]);
                        // The length is checked before the copy, so a chunk longer than its piece
                        // cannot run into its neighbour's bytes.
                        if (!append_units_chunk(buffer, list, begin, end) ||
                            buffer.bytes().size() != lengths.pieces[piece]) {
                          std::lock_guard guard(failed_lock);
                          failed = true;
                          return;
                        }
                        // Needs no lock, because the pieces do not overlap.
                        std::memcpy(place + offsets[piece], buffer.bytes().data(), buffer.bytes().size());
                      });
  return !failed;
}

// The plain streaming way, which uses neither of the stores. build_population falls back on it,
// and prove_integrity uses it to check a stored fingerprint.
Result<std::string> population_fingerprint(const PopulationResult& population) {
  records::DigestStream digest;
  records::CompactWriter<records::DigestStream> out(digest);
  write_fingerprint_input(out, population);
  // The writer's error comes first: without this step a digest over text cut short could pass for
  // a fingerprint.
  LEDVIK_TRY_VOID(out.finish());
  return digest.finish();
}

namespace {

// Every unit with a line, every line admitted and in one unit only, the
// bridge's eligible rows equal to the lines.
Result<void, PopulationIntegrityError> prove_units(const PopulationResult& population) {
  const std::vector<PopulationUnit>& units = population.units.get();
  std::size_t line_total = 0;
  // Counted first so that the set can reserve its room once.
  for (const PopulationUnit& unit : units) line_total += unit.underlying_lines.size();
  // Holds views of the lines' ids, which stay valid because the population is not changed during
  // the check.
  std::unordered_set<std::string_view> seen;
  seen.reserve(line_total);
  for (const PopulationUnit& unit : units) {
    if (unit.underlying_lines.empty()) {
      return refuse(IntegrityKind::UnitWithoutLines,
                    "Sampling unit '" + unit.unit_id + "' has no underlying lines.");
    }
    for (const PopulationLine& line : unit.underlying_lines) {
      if (line.classification != RowClassification::Ready &&
          line.classification != RowClassification::Review) {
        return refuse(IntegrityKind::InadmissibleLine,
                      "Source row " + std::to_string(line.identity.original_row_number) +
                          " with classification " +
                          std::string(classification_name(line.classification)) + " was admitted.");
      }
      // insert reports false when the id is already in the set. The set spans all units, so a
      // repeat inside one unit is refused as well.
      if (!seen.insert(line.identity.normalized_row_id).second) {
        return refuse(IntegrityKind::DuplicateLine, "Underlying source row '" +
                                                        line.identity.normalized_row_id +
                                                        "' appears in more than one sampling unit.");
      }
    }
  }
  // Every insertion has succeeded by now, so the size of the set is the number of lines. Two units
  // of three and two lines need five eligible rows in the bridge.
  if (seen.size() != population.bridge.eligible_rows.row_count) {
    return refuse(IntegrityKind::BridgeMismatch,
                  "Population bridge reports " +
                      std::to_string(population.bridge.eligible_rows.row_count) +
                      " eligible rows but units contain " + std::to_string(seen.size()) + ".");
  }
  return ok();
}

// Goes from cheap to costly: the versions are compared before the whole population is digested,
// and the units are examined only once the fingerprint has shown the members to be as stored.
Result<void, PopulationIntegrityError> prove_integrity(const PopulationResult& population) {
  const auto unsupported = [](std::string_view member, const std::string& stored,
                              std::string_view constant) {
    return refuse(IntegrityKind::UnsupportedVersion, "Unsupported " + std::string(member) + " '" +
                                                         stored + "'; expected '" +
                                                         std::string(constant) + "'.");
  };
  if (population.population_version != population_fingerprint_version) {
    return unsupported("population_version", population.population_version,
                       population_fingerprint_version);
  }
  if (population.import_version != import_version_preflight) {
    return unsupported("import_version", population.import_version, import_version_preflight);
  }
  auto fingerprint = population_fingerprint(population);
  // A fingerprint that cannot be computed is refused in the same words as one that differs.
  if (!fingerprint || *fingerprint != population.population_fingerprint) {
    return refuse(IntegrityKind::InvalidFingerprint, "Population fingerprint is invalid.");
  }
  return prove_units(population);
}

}  // namespace

// Refusals follow a fixed order: a request that does not fit the import comes first, then a filter
// that leaves nothing, then amounts and totals, then unit keys. An import with several faults is
// therefore refused for the earliest of these.
Result<PopulationResult, PopulationBuildError> build_population(
    const ImportResult& import, const PopulationDefinition& definition) {
  // A legacy-aligned import holds preflight rows beside the proof of its
  // printed source; the proof stays with the accepted import.
  if (import.import_version != import_version_preflight && import.import_version != import_version_legacy_alignment) {
    return refuse(BuildKind::UnsupportedImportVersion,
                  "Import preflight version '" + import.import_version +
                      "' is unsupported; expected '" + std::string(import_version_preflight) +
                      "'.");
  }
  if (definition.sampling_unit != import.requirements.sampling_unit) {
    return refuse(BuildKind::SamplingUnitMismatch,
                  "The sampling unit differs from import preflight; re-run preflight so missing "
                  "identifiers are blocked explicitly.");
  }
  if (definition.sampling_unit != SamplingUnitKind::Line && definition.sign_scope != SignScope::All) {
    return refuse(
        BuildKind::SidesNeedLineUnits,
        "Debits and credits can only be sampled separately when the sampling unit is a "
        "general-ledger line. This population groups by " +
            std::string(unit_display_name(definition.sampling_unit)) +
            ", and splitting a group by sign would put half of it in each population \u2014 which "
            "is not what either paper tests. Choose line-level units, or sample both sides "
            "together.");
  }

  // Every row is filed into one stage (and all into the source rows); the
  // eligible rows are kept by reference for the units.
  const std::vector<ImportedRow>& rows = import.rows.get();
  // Rows start out as eligible, and the filters below overwrite the stage of those they turn away.
  std::vector<std::uint8_t> stage_of(rows.size(), Eligible);
  std::vector<std::string> wanted_codes;
  wanted_codes.reserve(definition.account_codes.size());
  for (const std::string& code : definition.account_codes) {
    // The wanted codes are folded once here and each row's code is folded the same way below, so
    // both sides of the comparison must keep using the same fold.
    wanted_codes.push_back(text::fold_match_text(code, text::MatchFold::Plain));
  }
  std::vector<const ImportedRow*> eligible;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ImportedRow& row = rows[i];
    // Classification is settled before the filters, so a blocked row of an unwanted account counts
    // as blocked and not as out of scope. Each `continue` moves on to the next row, while `break`
    // only leaves the switch.
    switch (row.classification) {
      case RowClassification::StructuralExcluded: stage_of[i] = Structural; continue;
      case RowClassification::UserExcluded: stage_of[i] = UserExcluded; continue;
      case RowClassification::Blocked: stage_of[i] = BlockedStage; continue;
      case RowClassification::Ready:
      case RowClassification::Review: break;
    }
    // No wanted codes means no account filter. With a filter, a row without a code is out of
    // scope.
    if (!wanted_codes.empty()) {
      const std::optional<std::string>& code = row.normalized.account_code;
      const bool in_scope =
          code && std::find(wanted_codes.begin(), wanted_codes.end(),
                            text::fold_match_text(*code, text::MatchFold::Plain)) !=
                      wanted_codes.end();
      if (!in_scope) {
        stage_of[i] = OutOfScope;
        continue;
      }
    }
    if (definition.sign_scope != SignScope::All) {
      const auto side = row.normalized.amount ? side_amount(*row.normalized.amount) : std::nullopt;
      // A missing amount, an unparseable one and a zero all give sign 0, which is on neither side,
      // so such rows are filed as opposite whichever side was asked for.
      const int sign = side ? side->signum() : 0;
      const bool kept = definition.sign_scope == SignScope::Debits ? sign > 0 : sign < 0;
      if (!kept) {
        stage_of[i] = Opposite;
        continue;
      }
    }
    // Keeps the import order, and points into the import's rows, which outlive this call.
    eligible.push_back(&row);
  }

  // Comes before the account test, so a request with both filters gets the message about the side.
  // With neither filter an empty population is allowed and simply has no units.
  if (eligible.empty() && definition.sign_scope != SignScope::All) {
    return refuse(BuildKind::EmptySide,
                  "No eligible row carries a movement on the " +
                      std::string(definition.sign_scope == SignScope::Debits ? "debits only"
                                                                             : "credits only") +
                      " side for these accounts. An empty population would sample nothing and "
                      "read as a clean result.");
  }
  if (eligible.empty() && !definition.account_codes.empty()) {
    std::string codes;
    for (const std::string& code : definition.account_codes) {
      if (!codes.empty()) codes += ", ";
      codes += code;
    }
    return refuse(BuildKind::NoRowsForAccountCodes,
                  "No eligible rows carry the account code(s) " + codes +
                      ". Check the codes against the accounts this ledger actually contains; an "
                      "empty population would otherwise read as a clean result.");
  }

  // One pass in import order: each row's amounts are parsed once and added
  // to the source rows and to its stage.
  MetricsTally source;
  std::array<MetricsTally, StageCount> stages;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Rows turned away are parsed too, so an amount text that does not parse refuses the build
    // even if its row is excluded or blocked.
    LEDVIK_TRY(std::optional<ParsedAmount> amount, parse_row_amount(rows[i].normalized));
    LEDVIK_TRY_VOID(source.add(rows[i], amount));
    // Each row goes to the source tally and to exactly one stage, so the row counts of the six
    // stages add up to that of the source rows.
    LEDVIK_TRY_VOID(stages[stage_of[i]].add(rows[i], amount));
  }
  // The stages are not needed after the tallies, so their memory is given up before the units are
  // made.
  stage_of.clear();
  stage_of.shrink_to_fit();
  PopulationResult result;
  PopulationBridge& bridge = result.bridge;
  bridge.source_rows = std::move(source).finish();
  bridge.structural_exclusions = std::move(stages[Structural]).finish();
  bridge.user_exclusions = std::move(stages[UserExcluded]).finish();
  bridge.blocked_rows_not_admitted = std::move(stages[BlockedStage]).finish();
  bridge.opposite_sign_units = std::move(stages[Opposite]).finish();
  bridge.out_of_scope_accounts = std::move(stages[OutOfScope]).finish();
  bridge.eligible_rows = std::move(stages[Eligible]).finish();

  std::optional<PopulationBuildError> balance_error;
  // Reads the eligible totals from the bridge, so the bridge must be filled first; the same holds
  // for the control total below.
  result.balance_check = balance_check(definition, bridge.eligible_rows, balance_error);
  if (balance_error) return fail(std::move(*balance_error));
  LEDVIK_TRY(result.control_total, control_total_status(definition.control_total, bridge.eligible_rows));
  LEDVIK_TRY(std::vector<PopulationUnit> units, group_units(import, definition.sampling_unit, eligible));

  result.population_version = std::string(population_fingerprint_version);
  // Written for a legacy-aligned import as well, because prove_integrity accepts no other import
  // version.
  result.import_version = std::string(import_version_preflight);
  result.source_workbook_fingerprint = import.workbook_fingerprint;
  result.sheet_name = import.sheet_name;
  result.header_row = import.header_row;
  result.mapping_fingerprint = import.mapping_fingerprint;
  result.mapped_fields = import.mapped_fields;
  result.decisions = import.decisions;
  result.sampling_unit = definition.sampling_unit;
  // Must come before the fingerprint: the units are written from this shared handle, and their
  // text lengths are kept under it.
  result.units = SharedUnits(std::move(units));
  // Inside a scope of kept texts the units are written once, in pieces at
  // once, for the fingerprint and for whatever writes them again.
  // Inside a scope of kept texts the units are written once, their chunks at
  // once, for the fingerprint, and their text's lengths kept for whatever
  // writes them again.
  std::optional<UnitsTextLengths> lengths;
  BuiltUnitTexts& texts = built_unit_texts();
  std::optional<Result<std::string>> sealed;
  if (texts.active()) {
    if (auto in_rounds = fingerprint_in_rounds(result)) {
      sealed = std::move(in_rounds->first);
      // The lengths are kept only with a fingerprint that succeeded.
      if (*sealed) lengths = std::move(in_rounds->second);
    }
  }
  // The streaming writer runs when the store is not active or the rounds gave nothing, and in the
  // second case it supplies the reason for the failure.
  auto fingerprint = sealed ? std::move(*sealed) : population_fingerprint(result);
  if (!fingerprint) {
    return refuse(BuildKind::FingerprintFailed, "Cannot fingerprint population: " + fingerprint.error());
  }
  result.population_fingerprint = std::move(fingerprint).value();
  if (lengths) texts.keep(BuiltUnits{result.units}, std::make_shared<const UnitsTextLengths>(std::move(*lengths)));
  // The versions are the build's own and the fingerprint was taken over
  // these very members just now: while a scope of proved populations lives,
  // the result is remembered as proved once its units pass, and is not
  // fingerprinted a second time to be proved.
  ProvedPopulations& proved = proved_populations();
  // Units that do not pass do not fail the build: the result is just not remembered, and a later
  // validate_integrity proves it in full and reports the reason.
  if (proved.active() && prove_units(result)) proved.keep(result, true);
  return result;
}

// Created on the first call and shared by the whole process. Both build_population and
// validate_integrity add to it.
ProvedPopulations& proved_populations() {
  static ProvedPopulations proved(8);
  return proved;
}

// A population remembered as proved is accepted without being digested again. Only successes are
// remembered, so one that was refused is examined anew each time.
Result<void, PopulationIntegrityError> validate_integrity(const PopulationResult& population) {
  ProvedPopulations& proved = proved_populations();
  if (proved.active() && proved.contains(population)) return ok();
  LEDVIK_TRY_VOID(prove_integrity(population));
  if (proved.active()) proved.keep(population, true);
  return ok();
}

Result<void, ProjectFieldError> check_methodology_matches_project(
    std::string_view project_audit_objective, const EngagementMaterialities& engagement,
    const MethodologyStatement& methodology) {
  // A figure that is not stated cannot conflict, so it passes. A stated one is compared as a
  // decimal rather than as text, and a text that does not parse counts as a conflict.
  const auto equals = [](const std::optional<std::string_view>& stated, const Decimal& fact) {
    if (!stated) return true;
    auto value = Decimal::parse(*stated);
    return value && *value == fact;
  };
  // The objective must match exactly and, unlike the two materialities, has no way to be left
  // unstated.
  if (methodology.audit_objective == project_audit_objective &&
      equals(methodology.materiality, engagement.overall_materiality) &&
      equals(methodology.performance_materiality, engagement.performance_materiality)) {
    return ok();
  }
  // All three conflicts share one code and one field path, so the caller is not told which of them
  // it was.
  return fail(ProjectFieldError{
      std::string(methodology_mismatch_code),
      "Risk methodology must use this account's audit objective, and must not restate a "
      "materiality that differs from the engagement's. Update the engagement or the account "
      "instead of supplying a conflicting second set of facts.",
      std::string("riskConfig.methodology")});
}

}  // namespace ledvik::sample_planning
