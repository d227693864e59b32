/*
 * Reads the first sheet of an xlsx workbook and turns its rows into sealed leases of the active
 * entity. import_leases drives it: the rows become texts by heading, then each is checked, given a
 * level payment, compared with the balances expected at the import date, sealed and appended to
 * the register in memory. A refused row ends the import before anything is written. The pending
 * events, the register and the workspace's audit log are then written in that order under the
 * register lock, so that a stop between writes can be made good. Balance warnings go back in the
 * answer and do not refuse a lease.
 */
#include "import/lease_import.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <utility>

#include "commands/register_commands.hpp"
#include "engine/calendar/lease_calendar.hpp"
#include "engine/checks/input_checks.hpp"
#include "engine/compile/lease_compilation.hpp"
#include "engine/rates/lease_rates.hpp"
#include "engine/recognition/initial_recognition.hpp"
#include "engine/seal/result_sealing.hpp"
#include "ledvik/core/date/date.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/import/workbook/workbook_reader.hpp"
#include "storage/audited_save.hpp"
#include "storage/register.hpp"
#include "storage/workspace.hpp"

namespace ledvik::lease {

namespace wb = import::workbook;

namespace {
namespace LEDVIK_UNITY_ID {

// Days between the 1904 and the 1900 serial day numbers.
constexpr double serial_1904_offset = 1462;

// One source for the whole process, empty until set_import_lease_id_source fills it. It has no
// lock of its own, so set it while no import is running.
std::function<std::string()>& lease_id_source() {
  static std::function<std::string()> source;
  return source;
}

std::string next_import_lease_id() { return lease_id_source() ? lease_id_source()() : new_lease_id(); }

// The amount and rate columns read a number cell as the number it is.
bool numeric_heading(std::string_view heading) {
  return heading == "liability_at_import" || heading == "roua_at_import" || heading == "interest_rate";
}

// The whole number a plain decimal text writes, when it fits.
std::optional<std::int64_t> whole_number_text(std::string_view plain) {
  std::int64_t value = 0;
  const auto read = std::from_chars(plain.data(), plain.data() + plain.size(), value);
  // Both tests are needed: "12.5" stops at the point, and a number past 64 bits gives an error
  // code. Either way the cell goes on as a Float.
  if (read.ec != std::errc() || read.ptr != plain.data() + plain.size()) return std::nullopt;
  return value;
}

std::string row_text(std::size_t n) { return "Row " + std::to_string(n) + ": "; }

// The row's value under a heading, read by `reader` once it is there.
template <class Reader>
auto required_value(const ImportRow& row, std::size_t n, std::string_view heading, Reader reader)
    -> decltype(reader(std::string_view())) {
  // A missing text fails here, so the reader is not called with nothing. The text lives only in
  // this call: what the reader returns must not point into it.
  LEDVIK_TRY(std::string text, required_import_text(row, n, heading));
  return reader(text);
}

// Checks one row and reads its terms (the row steps up to the sign checks).
Result<ImportedLeaseTerms> read_import_terms(const ImportRow& row, std::size_t n) {
  ImportedLeaseTerms terms;
  LEDVIK_TRY(terms.lease_number, required_import_text(row, n, "lease_number"));
  LEDVIK_TRY(terms.provider, required_import_text(row, n, "provider"));
  const auto date = [&](std::string_view heading) {
    return required_value(row, n, heading, [&](std::string_view text) { return parse_import_date(n, heading, text); });
  };
  LEDVIK_TRY(terms.start_date, date("start_date"));
  LEDVIK_TRY(terms.end_date, date("end_date"));
  LEDVIK_TRY(terms.import_date, date("import_date"));
  LEDVIK_TRY_VOID(check_import_date_order(n, terms.start_date, terms.import_date, terms.end_date));
  const auto amount = [&](std::string_view heading) {
    return required_value(row, n, heading,
                          [&](std::string_view text) { return parse_import_amount(n, heading, text); });
  };
  LEDVIK_TRY(terms.liability, amount("liability_at_import"));
  LEDVIK_TRY(terms.rou_asset, amount("roua_at_import"));
  LEDVIK_TRY(terms.interest_rate, required_value(row, n, "interest_rate",
                                                 [&](std::string_view text) { return parse_import_rate(n, text); }));
  // The liability must be above zero, while an asset of zero is accepted. These checks run after
  // the fields are read, so a bad rate is reported before a negative amount.
  if (!terms.liability.is_positive()) return fail(row_text(n) + "Invalid liability_at_import");
  if (terms.rou_asset.is_negative()) return fail(row_text(n) + "Invalid roua_at_import");
  return terms;
}

// The expected-balance warnings of a row, liability first.
void add_balance_warnings(const LeaseInput& input, std::size_t n, std::vector<std::string>& warnings) {
  auto expected = expected_balances_at_import(input);
  // Without expected balances there is nothing to compare, so the row goes on with no warning;
  // this function cannot refuse it.
  if (!expected) return;
  const Decimal cent = Decimal::from_cents(1);
  const auto differs = [&](const Decimal& stated, const Decimal& engine) {
    auto gap = stated.checked_sub(engine);
    // A gap of exactly one cent passes: 90000.00 against 90000.01 gives no warning, against
    // 90000.02 it does. A gap that cannot be worked out counts as a difference.
    return !gap || gap->abs() > cent;
  };
  const LeaseMigration& stated = *input.migration;
  if (differs(stated.liability_at_import, expected->liability)) {
    warnings.push_back(row_text(n) + "liability_at_import (" + two_decimal_text(stated.liability_at_import) +
                       ") differs from engine expected balance at import date (" +
                       two_decimal_text(expected->liability) + ") \xE2\x80\x94 review before committing");
  }
  if (differs(stated.rou_at_import, expected->rou_asset)) {
    warnings.push_back(row_text(n) + "roua_at_import (" + two_decimal_text(stated.rou_at_import) +
                       ") differs from engine expected ROU at import date (" + two_decimal_text(expected->rou_asset) +
                       ") \xE2\x80\x94 review before committing");
  }
}

// A lease of the entity (the register as loaded and the rows built so far)
// with the same lease number, trimmed, ignoring ASCII case.
bool lease_number_taken(const LeasePortfolio& portfolio, std::string_view entity_id, std::string_view number) {
  const std::string_view wanted = text::trim_white_space(number);
  return std::any_of(portfolio.leases.begin(), portfolio.leases.end(), [&](const LeaseRecord& lease) {
    return lease_belongs_to_entity(lease, entity_id) &&
           text::equals_ignore_ascii_case(text::trim_white_space(lease.input.contract.lease_number), wanted);
  });
}

// One row, from its texts to the sealed record appended to the register in
// memory and its audit event stored.
// Appends the row's lease to the register in memory and answers its
// "createLease" event, kept until the register is written.
Result<AuditEvent> import_one_row(const ImportRow& row, std::size_t n, const CompanyProfile& company,
                                  LeasePortfolio& portfolio, std::vector<std::string>& warnings) {
  LEDVIK_TRY(LeaseInput input, imported_row_input(row, n, company.accounting_framework));
  add_balance_warnings(input, n, warnings);
  LEDVIK_TRY(LeaseInput prepared, normalise_lease_input(std::move(input)));
  // The portfolio already holds the leases of earlier rows, so a number used twice in one sheet is
  // refused at its second row, just like one already in the register.
  if (lease_number_taken(portfolio, company.id, prepared.contract.lease_number)) {
    return fail(row_text(n) + "Lease number already exists");
  }
  LeaseRecord record;
  // The id is settled before the sealing, which takes it as an argument; the record must keep this
  // same id.
  record.id = free_lease_id(portfolio, next_import_lease_id());
  LEDVIK_TRY(SealedLease sealed, seal_lease_result(record.id, prepared, lease_calculation_context(company)));
  record.company_id = company.id;
  record.input = std::move(sealed.input);
  record.result = std::move(sealed.result);
  record.result_provenance = std::move(sealed.provenance);
  record.updated_at = now_rfc3339();
  const LeaseMigration& stored = *record.input.migration;
  std::string description = "Imported lease " + record.input.contract.lease_number + " \xE2\x80\x94 liability " +
                            two_decimal_text(stored.liability_at_import) + ", ROU " +
                            two_decimal_text(stored.rou_at_import) + " at " + stored.import_date;
  // Copied, as the description was built, before the record is moved away.
  const std::string id = record.id;
  portfolio.leases.push_back(std::move(record));
  return AuditEvent{now_rfc3339(), AuditActionType::CreateLease, id, std::move(description)};
}

// {importedCount, warnings, portfolio}, the view written straight after
// the counts into the one answer.
Result<std::string> import_answer(std::size_t imported, const std::vector<std::string>& warnings,
                                  const CompanyProfile& company) {
  std::string head = "{\"importedCount\":" + std::to_string(imported) + ",\"warnings\":[";
  for (std::size_t i = 0; i < warnings.size(); ++i) {
    if (i > 0) head += ',';
    if (!json::append_quoted_text(head, warnings[i])) return fail(std::string("Serialisation error: a warning is not UTF-8"));
  }
  head += "],\"portfolio\":";
  records::TextBuffer out;
  out.append(head.data(), head.size());
  // The register as saved, kept: each imported lease's readiness is worked
  // out here once and kept beside it for the listings and reports after.
  LEDVIK_TRY_VOID(append_kept_lease_register_view(out, company));
  out.append("}", 1);
  return std::move(out).take();
}

}  // namespace LEDVIK_UNITY_ID
using namespace LEDVIK_UNITY_ID;
}  // namespace

// An empty function brings back new_lease_id.
void set_import_lease_id_source(std::function<std::string()> source) { lease_id_source() = std::move(source); }

std::string normalise_import_heading(std::string_view text) {
  std::string key = text::ascii_lower(text::trim_white_space(text));
  // Each space or hyphen becomes one underscore, so "Lease Number" and "lease-number" both match
  // lease_number, while two spaces in a row give two underscores.
  std::replace_if(key.begin(), key.end(), [](char c) { return c == ' ' || c == '-'; }, '_');
  return key;
}

LeaseCell lease_cell_of(const wb::Cell& cell, wb::DateSystem system) {
  LeaseCell out;
  switch (cell.kind()) {
    case wb::CellKind::number: {
      // Tried as a whole number first, so 1250000 stays exact as an integer. Otherwise the decimal
      // text is kept beside the double, and a cell that yields no number gets NaN.
      const std::string plain = wb::plain_decimal_text(cell.stored_text());
      if (auto whole = whole_number_text(plain)) {
        out.kind = LeaseCell::Kind::Integer;
        out.integer = *whole;
      } else {
        out.kind = LeaseCell::Kind::Float;
        out.number = cell.number_value().value_or(std::numeric_limits<double>::quiet_NaN());
        out.text = plain;
      }
      break;
    }
    case wb::CellKind::date_time:
      out.kind = LeaseCell::Kind::DateTime;
      out.number = cell.number_value().value_or(std::numeric_limits<double>::quiet_NaN());
      // 1904-01-01 is day 0 in the 1904 system and day 1462 in the 1900 system, so the shift
      // brings both kinds of workbook to one count.
      if (system == wb::DateSystem::from1904) out.number += serial_1904_offset;
      out.text = cell.display_text();
      break;
    case wb::CellKind::text:
    case wb::CellKind::iso_date:
    case wb::CellKind::duration:
      out.kind = LeaseCell::Kind::Text;
      out.text = std::string(cell.stored_text());
      break;
    case wb::CellKind::boolean:
      out.kind = LeaseCell::Kind::Boolean;
      out.boolean = cell.boolean_value();
      break;
    case wb::CellKind::error:
    case wb::CellKind::empty:
      break;
  }
  return out;
}

Result<std::vector<ImportRow>> read_lease_import_rows(std::span<const std::uint8_t> xlsx) {
  auto book = wb::read_workbook(xlsx, import::SourceLimits{});
  if (!book) return fail("Cannot read Excel file: " + book.error().description);
  if (book->format() != wb::WorkbookFormat::xlsx) {
    return fail(std::string("Cannot read Excel file: the file is not an xlsx workbook."));
  }
  if (book->sheets().empty()) return fail(std::string("Excel file contains no worksheets."));
  // The sheet is a reference into book, which must stay alive until the cells have been copied
  // into texts.
  const wb::Sheet& sheet = book->sheets().front();
  if (sheet.type() != wb::SheetType::worksheet) {
    return fail("Cannot read worksheet: the first sheet, '" + sheet.name() + "', is not a worksheet.");
  }

  // The rows that hold a value, in order, each with its cells.
  std::vector<std::pair<std::size_t, std::size_t>> rows;  // [first, last) cell indexes
  for (std::size_t i = 0; i < sheet.cell_count(); ++i) {
    const wb::Cell cell = sheet.cell(i);
    if (cell.kind() == wb::CellKind::empty) continue;
    // The first cell with a value adds the whole cell range of its row; later cells of that row
    // are known by comparing with the last range added. That relies on the cells coming row by
    // row. Blank rows add nothing.
    if (rows.empty() || sheet.cell(rows.back().first).row() != cell.row()) {
      rows.emplace_back(sheet.row_cells(cell.row()));
    }
  }
  if (rows.empty()) return fail(std::string("Import file is empty."));

  std::map<std::uint32_t, std::string> headings;
  for (std::size_t i = rows.front().first; i < rows.front().second; ++i) {
    const wb::Cell cell = sheet.cell(i);
    headings[cell.column()] = normalise_import_heading(cell_text(lease_cell_of(cell, sheet.date_system())));
  }
  for (const std::string_view heading : lease_import_headings) {
    const bool found = std::any_of(headings.begin(), headings.end(), [&](const auto& h) { return h.second == heading; });
    if (!found) return fail("Missing required column '" + std::string(heading) + "'.");
  }

  std::vector<ImportRow> kept;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    ImportRow row;
    for (std::size_t i = rows[r].first; i < rows[r].second; ++i) {
      const wb::Cell cell = sheet.cell(i);
      const auto heading = headings.find(cell.column());
      // Values under a blank heading, or in a column the heading row does not reach, are dropped.
      if (heading == headings.end() || heading->second.empty()) continue;
      // The same number cell can mean two things: 45306 is an amount under liability_at_import and
      // a day under start_date.
      const SerialNumbers numbers = numeric_heading(heading->second) ? SerialNumbers::AsNumbers : SerialNumbers::AsDates;
      std::string value = cell_text(lease_cell_of(cell, sheet.date_system()), numbers);
      // Empty values are left out, so they later read as missing. If two columns share a heading,
      // the later cell with a value wins.
      if (!value.empty()) row[heading->second] = std::move(value);
    }
    if (!row.empty()) kept.push_back(std::move(row));
  }
  if (kept.empty()) return fail(std::string("Import file contains no data rows."));
  return kept;
}

namespace {
namespace LEDVIK_UNITY_ID {

// The dates and counts behind the level payment (steps shared with the
// expected balances).
struct ImportSchedule {
  std::uint32_t periods = 1;       // N
  // Counted from 1: at 1 no month has gone by, and expected_balances_at_import rolls nothing
  // forward.
  std::uint32_t import_period = 1; // k
  Decimal rate;                    // monthly
  Decimal payment;                 // P
};

Result<ImportSchedule> import_schedule(const LeaseInput& input) {
  LEDVIK_TRY(Date start, parse_iso_date_field(input.contract.start_date));
  LEDVIK_TRY(Date end, parse_iso_date_field(input.contract.contract_end_date));
  if (!input.migration) return fail(std::string("The lease has no import balances."));
  LEDVIK_TRY(Date imported, parse_iso_date_field(input.migration->import_date));
  LEDVIK_TRY(std::int64_t term, validate_contract_dates(start, end));
  ImportSchedule schedule;
  LEDVIK_TRY(schedule.import_period, check_on_or_after_lease_start(start, imported, PaymentInterval::Monthly));
  // Checked before the cast to 32 bits below, which would otherwise cut a longer term.
  if (term > std::numeric_limits<std::uint32_t>::max()) return fail(std::string(kAmountTooLarge));
  schedule.periods = static_cast<std::uint32_t>(std::max<std::int64_t>(term, 1));
  // The import month itself is still to be paid: 60 periods with the import in period 13 leave 60
  // - 13 + 1 = 48. Past the end it is 1, as the subtraction is unsigned and would wrap round.
  const std::uint32_t remaining =
      schedule.import_period > schedule.periods ? 1 : schedule.periods - schedule.import_period + 1;
  schedule.rate = periodic_rate_from_annual(input.financial.borrowing_rate_percent, PaymentInterval::Monthly);
  // The payment is the one that pays off the stated liability over the remaining months, not a
  // figure from the sheet.
  LEDVIK_TRY(schedule.payment,
             level_instalment_for_balance(input.migration->liability_at_import, input.financial.borrowing_rate_percent,
                                          remaining, PaymentInterval::Monthly, PaymentTiming::Arrears));
  return schedule;
}

}  // namespace LEDVIK_UNITY_ID
using namespace LEDVIK_UNITY_ID;
}  // namespace

Result<Decimal> import_level_payment(const LeaseInput& input) {
  LEDVIK_TRY(ImportSchedule schedule, import_schedule(input));
  return schedule.payment;
}

Result<ExpectedImportBalances> expected_balances_at_import(const LeaseInput& input) {
  LEDVIK_TRY_VOID(validate_lease_input_fields(input));
  LEDVIK_TRY(ImportSchedule s, import_schedule(input));
  // The opening liability values this payment over the whole term, which takes the payment found
  // from the import balance as the one due since the start.
  LEDVIK_TRY(Decimal present, stream_value(level_payment_stream(s.payment, 1, s.periods + 1), s.rate));
  Decimal liability = cents(present);
  LEDVIK_TRY(Decimal asset, initial_rou_asset(liability, input));
  LEDVIK_TRY(Decimal share, divide_exact(asset, Decimal(s.periods)));
  // Rounded once and used for each month: an asset of 36000 over 60 months loses 600 a month, so
  // an import in period 13 expects 36000 - 12 x 600 = 28800.
  const Decimal depreciation = cents(share);
  for (std::uint32_t i = 1; i < s.import_period; ++i) {
    LEDVIK_TRY(LiabilityPeriod step, roll_liability_period(liability, s.payment, s.rate, i == s.periods));
    liability = step.closing;
    LEDVIK_TRY(Decimal left, subtract_exact(asset, depreciation));
    // Rounded shares can add up to more than the asset, so it is held at zero and cannot go
    // negative.
    asset = cents(std::max(left, Decimal{}));
  }
  return ExpectedImportBalances{cents(liability), cents(asset)};
}

Result<LeaseInput> imported_lease_input(const ImportedLeaseTerms& terms, AccountingFramework framework) {
  LeaseInput input;
  input.framework = framework;
  input.contract.lease_number = terms.lease_number;
  input.contract.provider = terms.provider;
  input.contract.start_date = terms.start_date;
  input.contract.contract_end_date = terms.end_date;
  const std::string rou_text = terms.rou_asset.to_text();
  double asset_value = 0;
  // The asset value is a double, so the exact amount goes through its text; if the text cannot be
  // read the value is 0. The migration below keeps the decimal amount, in cents.
  const auto read = std::from_chars(rou_text.data(), rou_text.data() + rou_text.size(), asset_value);
  input.contract.asset_value = read.ec == std::errc() ? asset_value : 0;
  input.financial.borrowing_rate_percent = terms.interest_rate;
  // Must agree with import_schedule, which works out the payment as monthly and in arrears.
  input.financial.payment_frequency = PaymentTiming::Arrears;
  input.financial.payment_interval = PaymentInterval::Monthly;
  input.ifrs16_exemptions = LeasePolicy{false, false};
  input.sme_test = SmeClassificationTest{false, false, 90, 95};
  input.migration = LeaseMigration{terms.import_date, cents(terms.liability), cents(terms.rou_asset)};
  // Comes last, because import_schedule reads the dates, the rate and the migration set above.
  LEDVIK_TRY(input.financial.payment_amount, import_level_payment(input));
  return input;
}

Result<LeaseInput> imported_row_input(const ImportRow& row, std::size_t n, AccountingFramework framework) {
  LEDVIK_TRY(ImportedLeaseTerms terms, read_import_terms(row, n));
  return imported_lease_input(terms, framework);
}

Result<std::string> import_leases(CompanyState& state, std::string_view active_company_id,
                                  std::span<const std::uint8_t> xlsx) {
  LEDVIK_TRY(CompanyProfile company, copy_named_active_company(state, active_company_id, active_company_changed_text));
  // Read before the lock is taken, so a broken file is refused without touching the register.
  LEDVIK_TRY(std::vector<ImportRow> rows, read_lease_import_rows(xlsx));
  // Counted now, because the rows are emptied before the answer is made.
  const std::size_t imported = rows.size();
  std::vector<std::string> warnings;
  std::string reply;
  // The lock is held from the load to the last write, so that the duplicate check and the undo
  // below work on the same register this import loaded.
  auto locked = with_register_lock([&]() -> Result<void> {
    LEDVIK_TRY(LeasePortfolio portfolio, load_lease_register());
    // The import only appends, so cutting back to this count takes away exactly its leases.
    const std::size_t existing = portfolio.leases.size();
    std::vector<AuditEvent> events;
    events.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      // Row numbers count the heading row as 1, so the first data row is Row 2; blank rows left
      // out earlier are not counted. A failure leaves here with nothing written.
      LEDVIK_TRY(AuditEvent event, import_one_row(rows[i], i + 2, company, portfolio, warnings));
      events.push_back(std::move(event));
    }
    // Every row is a lease now: their texts are not needed again.
    std::vector<ImportRow>().swap(rows);
    // The events go into the log only once the register holds their leases;
    // put down first, so that a stop between the two writes leaves what the
    // next start needs to add them.
    LEDVIK_TRY(PendingLeaseEvent pending, PendingLeaseEvent::put_down(events));
    reach_audited_save_step(AuditedSaveStep::EventPutDown);
    // The register built here becomes the one the process keeps, not a copy
    // of it beside it.
    if (auto saved = replace_lease_register(std::move(portfolio)); !saved) {
      // The register was not replaced, so the events have no leases to stand for and must not be
      // added at the next start.
      pending.settle();
      return saved;
    }
    reach_audited_save_step(AuditedSaveStep::RegisterWritten);
    auto recorded = change_workspace_and_save(state, [&](WorkspaceState& workspace) -> Result<void> {
      for (AuditEvent& event : events) workspace.audit_log.push_back(std::move(event));
      return ok();
    });
    if (!recorded) {
      // The register put back as it was read: no lease stands without its
      // event. When even that fails the pending events stay for the next
      // start, which adds them beside the leases that stand.
      auto restored = [&]() -> Result<void> {
        // The portfolio built above was moved into the register, so it has to be loaded again
        // before it is cut back.
        LEDVIK_TRY(LeasePortfolio written, load_lease_register());
        written.leases.resize(existing);
        return replace_lease_register(std::move(written));
      }();
      if (!restored) {
        return fail(std::move(recorded).error() + " The imported leases stay in the register; their audit-log "
                    "entries are added at the next start. " + restored.error());
      }
      // The leases are gone again, so their pending events go too; the caller gets the workspace's
      // failure.
      pending.settle();
      return recorded;
    }
    reach_audited_save_step(AuditedSaveStep::WorkspaceWritten);
    pending.settle();
    // Built under the lock, so the view shows the register this import saved.
    LEDVIK_TRY(reply, import_answer(imported, warnings, company));
    return ok();
  });
  if (!locked) return fail(std::move(locked).error());
  return reply;
}

}  // namespace ledvik::lease
