/*
 * Turns a lease record into a sectioned CSV text, the lines being collected in one vector and
 * joined only at the end. build_lease_case_csv guards a copy of the record, then hands it to
 * append_lease_case_sections, which runs the section writers in their fixed order over that shared
 * vector. Each writer formats values through the small text helpers and passes its cells to
 * csv_row, so quoting happens once per cell. Guarding has to come before the sections are
 * appended, because the writers do not guard anything themselves. Writing to disk is a separate
 * last step that puts the byte-order mark first.
 */
#include "exports/case_csv.hpp"

#include <algorithm>
#include <cstdint>
#include <charconv>
#include <optional>
#include <variant>

#include "engine/calendar/lease_calendar.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "storage/files.hpp"

namespace ledvik::lease {

namespace {

// Lets spreadsheet programs recognise the bytes as UTF-8; without it the dashes in the labels
// below could be shown in a local code page.
constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
constexpr std::string_view dash = "\xE2\x80\x94";  // —

// Exactly `places` decimals, the rest cut toward zero.
std::string truncated(const Decimal& value, unsigned places) {
  // Cutting comes before fixing the scale, so with_scale has only zeros left to add: 1.239 at two
  // places becomes 1.23, -1.239 becomes -1.23, and 5 becomes 5.00.
  const Decimal cut = value.round_dp(places, RoundingMode::TowardZero);
  auto fixed = cut.with_scale(places);
  // If the value cannot take the wanted scale, the cut value is still printed, with however many
  // decimals it has.
  return fixed ? fixed->to_text() : cut.to_text();
}
std::string money(const Decimal& value) { return truncated(value, 2); }
// An absent amount prints the same as a recorded zero, so these rows cannot tell the two apart.
std::string money_or_zero(const std::optional<Decimal>& value) { return value ? money(*value) : "0.00"; }
// Fixed decimals of the binary value, correctly rounded (ties to even).
std::string number(double value, int places) {
  // Room for the longest fixed form: the largest double has 309 digits before the point, to which
  // a sign, the point and the few decimals asked for here are added.
  char buffer[400];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, places);
  return written.ec == std::errc() ? std::string(buffer, written.ptr) : std::string();
}
std::string count(std::uint64_t value) { return std::to_string(value); }

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// a modification type is added. The empty text after it is reached by a value that matches no
// case.
std::string_view modification_label(ModificationType type) {
  switch (type) {
    case ModificationType::FloatingRateChange: return "Floating rate change";
    case ModificationType::CpiIndexEscalation: return "CPI / index escalation";
    case ModificationType::StructuralModification: return "Structural modification / extension";
    case ModificationType::PartialTermination: return "Partial termination / decrease in scope";
    case ModificationType::ScopeIncrease: return "Scope increase (not separate lease)";
    case ModificationType::EarlyTermination: return "Early termination";
    case ModificationType::AdHocPayment: return "Additional / bulk payment";
  }
  return "";
}
// A missing source is a case of its own with its own wording, tested first because the switch
// reads through the optional.
std::string_view rate_source_label(const std::optional<RateSource>& source) {
  if (!source) return "Rate basis not recorded \xE2\x80\x94 legacy lease";
  switch (*source) {
    case RateSource::ImplicitCalculated: return "Rate implicit in the lease \xE2\x80\x94 calculated";
    case RateSource::ImplicitContract: return "Implicit rate stated in the contract";
    case RateSource::IncrementalBorrowing: return "Incremental borrowing rate (IBR)";
  }
  return "";
}
// The variant's index picks the label, so the array must keep the order of the alternatives in
// PaymentSchedule. Adding or moving an alternative means changing this array too, since nothing
// checks the index against its length.
std::string_view schedule_label(const PaymentSchedule& schedule) {
  constexpr std::string_view labels[] = {"Level payments", "Level with contractual exceptions",
                                         "Fixed annual escalation", "Known index / CPI schedule",
                                         "Custom period amounts"};
  return labels[schedule.index()];
}
std::string_view interval_label(PaymentInterval interval) {
  switch (interval) {
    case PaymentInterval::Monthly: return "Monthly";
    case PaymentInterval::Quarterly: return "Quarterly";
    case PaymentInterval::Annually: return "Annually";
  }
  return "";
}
std::string_view case_framework_text(AccountingFramework framework) {
  return framework == AccountingFramework::FullIfrs ? "Full IFRS (IFRS 16)" : "IFRS for SMEs";
}

// Works out in two steps which depreciation basis to print: first whether ownership is expected to
// pass to the lessee, then whether a useful life is recorded. The four combinations give four
// texts; 60 months without a transfer reads "Shorter of useful life (60 months) and lease term".
std::string rou_basis(const LeaseInput& input) {
  bool transfer = false;
  if (input.contract.ownership_transfer) {
    // A recorded answer wins even when it is false. The SME test is consulted only when nothing
    // was recorded, so a recorded "no" beside a bargain purchase option in the test still counts
    // as no transfer.
    transfer = *input.contract.ownership_transfer;
  } else if (input.framework == AccountingFramework::IfrsSme && input.sme_test) {
    transfer = input.sme_test->transfers_ownership || input.sme_test->bargain_purchase_option;
  }
  if (const auto& n = input.contract.useful_life_months) {
    return transfer ? "Useful life (" + count(*n) + " months) \xE2\x80\x94 ownership transfer expected"
                    : "Shorter of useful life (" + count(*n) + " months) and lease term";
  }
  return transfer ? "Lease term currently used \xE2\x80\x94 useful life required because ownership transfer is expected"
                  : "Lease term \xE2\x80\x94 useful life not recorded";
}

// Puts the separator between parts and not after the last, so one part comes back unchanged and an
// empty list gives an empty text. Both the lists inside a cell and the lines of the whole export
// are built with it.
std::string joined(const std::vector<std::string>& parts, std::string_view between) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i != 0) out += between;
    out += parts[i];
  }
  return out;
}

std::string exceptions_text(const std::vector<CustomPaymentEntry>& exceptions) {
  std::vector<CustomPaymentEntry> sorted = exceptions;
  // The stable sort keeps entries for the same period in their stored order, so equal input gives
  // equal text. It works on the copy because the record must stay as it was.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const CustomPaymentEntry& a, const CustomPaymentEntry& b) { return a.period < b.period; });
  std::vector<std::string> parts;
  for (const CustomPaymentEntry& e : sorted) {
    // One entry reads "payment 3 (2025-03-01) 1200.00", or "payment 7 (no date) 150.00" when no
    // date is stored. The parts are joined by semicolons, so the separator itself does not force
    // the cell to be quoted.
    parts.push_back("payment " + count(e.period) + " (" + (e.payment_date ? *e.payment_date : "no date") + ") " +
                    money(e.amount));
  }
  return joined(parts, "; ");
}

// Years are numbered from the list position, starting at zero: increases of 5 and 4.25 give "Y0
// 5.0000%; Y1 4.2500%".
std::string increase_factors_text(const std::vector<double>& percents) {
  std::vector<std::string> parts;
  for (std::size_t i = 0; i < percents.size(); ++i) parts.push_back("Y" + count(i) + " " + number(percents[i], 4) + "%");
  return joined(parts, "; ");
}

// An absent list and an empty one both give an empty cell. Entries keep their stored order here,
// unlike in exceptions_text: two payments of 950 read "P13:950.00; P14:950.00".
std::string remaining_payments_text(const std::optional<std::vector<CustomPaymentEntry>>& entries) {
  if (!entries) return "";
  std::vector<std::string> parts;
  for (const CustomPaymentEntry& e : *entries) parts.push_back("P" + count(e.period) + ":" + money(e.amount));
  return joined(parts, "; ");
}

std::string optional_number(const std::optional<double>& value, int places) {
  return value ? number(*value, places) : "";
}

Decimal sum(const Decimal& a, const Decimal& b) {
  auto total = a.rounded_add(b);
  return total ? *total : a;
}

// Writes label and value pairs, one per line. Several rows depend on the schedule kind, the
// expense basis or the presence of a result, so a row is to be found by its label and not by its
// position.
void append_details(std::vector<std::string>& lines, const LeaseRecord& lease) {
  const LeaseInput& input = lease.input;
  const ContractDetails& contract = input.contract;
  const FinancialTerms& financial = input.financial;
  const auto row = [&](std::string_view label, std::string value) {
    lines.push_back(csv_row({std::string(label), std::move(value)}));
  };
  lines.emplace_back("LEASE DETAILS");
  row("Field", "Value");
  row("Lease ID", lease.id);
  row("Lease number", contract.lease_number);
  row("Provider", contract.provider);
  row("Start date", contract.start_date);
  row("Contract end date", contract.contract_end_date);
  row("Asset value", number(contract.asset_value, 2));
  row("Useful life (months)", contract.useful_life_months ? count(*contract.useful_life_months) : "Not recorded");
  row("Ownership transfer",
      contract.ownership_transfer ? (*contract.ownership_transfer ? "YES" : "NO") : "Not recorded");
  row("ROU depreciation basis", rou_basis(input));
  row("Prepayments at commencement", money(input.prepayments_at_commencement));
  row("Initial direct costs", money(input.initial_direct_costs));
  row("Lease incentive received", money(input.lease_incentive_received));
  row("Restoration cost estimate", money(input.restoration_cost_estimate));
  row("Deferred period (months)",
      financial.deferred_period_months ? count(*financial.deferred_period_months) : "Not recorded");
  row("Rate basis", std::string(rate_source_label(financial.rate_source)));
  // Both conditions are needed for the longer label: the rate was taken from the contract, and the
  // result also holds an allocation rate. The export then shows two rates, and the label tells the
  // stated one from the one printed near the end of this section.
  const bool contract_stated = financial.rate_source == RateSource::ImplicitContract && lease.result &&
                               lease.result->finance_charge_allocation.has_value();
  row(contract_stated ? "Contract-stated discount rate (% p.a.)" : "Discount rate (% p.a.)",
      number(financial.borrowing_rate_percent, 4));
  row("IBR justification", financial.ibr_justification ? *financial.ibr_justification : "Not recorded");
  row("Payment on start of the lease (VAT exclusive)", money(financial.payment_amount));
  row("Payment schedule", std::string(schedule_label(financial.payment_schedule)));
  // At most one branch applies, since a variant holds one alternative at a time. Level payments
  // match none of them and get no extra row.
  if (const auto* s0 = std::get_if<LevelWithExceptionsSchedule>(&financial.payment_schedule)) {
    row("Contractual exceptions", exceptions_text(s0->exceptions));
  } else if (const auto* s1 = std::get_if<FixedAnnualEscalationSchedule>(&financial.payment_schedule)) {
    row("Annual escalation (%)", number(s1->annual_percent, 4));
  } else if (const auto* s2 = std::get_if<KnownIndexSchedule>(&financial.payment_schedule)) {
    row("Annual increase factors", increase_factors_text(s2->annual_increase_percents));
  } else if (const auto* s3 = std::get_if<CustomSchedule>(&financial.payment_schedule)) {
    row("Custom payment entries", count(s3->entries.size()));
  }
  if (input.sme_operating_lease_expense_basis == SmeOperatingLeaseExpenseBasis::AsIncurredExpectedInflation) {
    row("Expense recognition basis", "IFRS for SMEs Section 20.15(b) \xE2\x80\x94 as incurred");
    row("Inflation structure rationale",
        "Payment increases are structured in line with expected general inflation to compensate the lessor for "
        "expected inflationary cost increases");
  }
  row("Balloon payment", money_or_zero(financial.balloon_payment));
  row("Guaranteed residual value", money_or_zero(financial.guaranteed_residual));
  // The two amounts are added in full and cut afterwards, so the total can differ from the printed
  // rows: 100.005 and 200.005 show as 100.00 and 200.00 but total 300.01. The unguaranteed
  // residual is left out.
  row("Terminal contractual cash flow", money(sum(financial.balloon_payment.value_or(Decimal()),
                                                  financial.guaranteed_residual.value_or(Decimal()))));
  row("Unguaranteed residual value", money_or_zero(financial.unguaranteed_residual));
  row("Unguaranteed residual treatment", "Implicit-rate derivation only; excluded from the lessee liability");
  row("Payment frequency", financial.payment_frequency == PaymentTiming::Advance ? "Advance" : "Arrears");
  row("Payment interval", std::string(interval_label(financial.payment_interval)));
  row("Accounting framework", std::string(case_framework_text(input.framework)));
  row("Last updated", lease.updated_at);
  // Without a result these rows are missing altogether, not printed blank.
  if (const auto& result = lease.result) {
    row("Treatment", result->classification.treatment == LeaseTreatment::Capitalize ? "Capitalize" : "Expense");
    row("Initial lease liability", money(result->initial_lease_liability));
    row("Initial ROU asset", money(result->initial_rou_asset));
    if (const auto& allocation = result->finance_charge_allocation) {
      // The periodic rate is cut at ten decimals, while the annual equivalent below is rounded to
      // four with ties to even: 12.68255 becomes 12.6826 and 12.68245 becomes 12.6824.
      row("Finance-charge allocation rate (% per " + std::string(interval_word(allocation->payment_interval)) + ")",
          truncated(allocation->periodic_rate_percent, 10));
      if (const auto& annual = allocation->annual_effective_rate_percent) {
        const Decimal rounded = annual->round_dp(4, RoundingMode::HalfEven);
        auto fixed = rounded.with_scale(4);
        row("Effective annual equivalent (%)", fixed ? fixed->to_text() : rounded.to_text());
      }
    }
  }
}

void append_modifications(std::vector<std::string>& lines, const LeaseInput& input) {
  // An empty line separates the sections. The section writers that follow the details each add
  // their own in front, so nothing has to be added between the calls.
  lines.emplace_back();
  lines.emplace_back("MODIFICATION HISTORY");
  lines.push_back(csv_row({"Event #", "Type", "Effective date", "Effective from period", "New payment amount",
                           "New borrowing rate (% p.a.)", "New contract end date", "Scope decrease (%)",
                           "Scope increase (%)", "Remaining payments", "Description"}));
  if (input.modifications.empty()) {
    // Eleven cells to match the header above; a column added there has to be added here and in the
    // loop below. The unused cells stay empty, which keeps the row as wide as the others.
    std::vector<std::string> row(11);
    row[0] = dash;
    row[1] = "No modifications recorded";
    lines.push_back(csv_row(row));
    return;
  }
  // Events are numbered from 1 in stored order, not by effective date.
  std::size_t position = 0;
  for (const LeaseModification& m : input.modifications) {
    lines.push_back(csv_row({count(++position), std::string(modification_label(m.modification_type)),
                             m.effective_date.value_or(""), count(m.effective_from_period),
                             money(m.new_payment_amount), optional_number(m.new_borrowing_rate_percent, 2),
                             m.new_contract_end_date.value_or(""), optional_number(m.scope_decrease_percent, 2),
                             optional_number(m.scope_increase_percent, 2),
                             remaining_payments_text(m.remaining_payments), m.description}));
  }
}

void append_schedule(std::vector<std::string>& lines, const LeaseRecord& lease) {
  lines.emplace_back();
  lines.emplace_back("AMORTIZATION SCHEDULE");
  lines.push_back(csv_row({"Period", "Period label", "Period end date", "Payment date", "Opening balance", "Payment",
                           "Contingent rent", "Total cash outflow", "Interest expense", "Capital repayment",
                           "Closing balance", "ROU depreciation", "ROU carrying amount", "Modification note",
                           "Remeasurement adjustment", "Modification type"}));
  // A missing result and a result without rows are treated alike: the section keeps its header and
  // gets one placeholder row.
  if (!lease.result || lease.result->amortization.empty()) {
    // Sixteen cells, the width of the header above and of each row built in the loop below.
    std::vector<std::string> row(16);
    row[0] = dash;
    row[1] = "No amortization schedule (expensed or not yet compiled)";
    lines.push_back(csv_row(row));
    return;
  }
  const LeaseInput& input = lease.input;
  const std::uint32_t months = months_per_period(input.financial.payment_interval);
  // The period end needs a start date that parses, and the payment date needs a calendar. Each is
  // tested on its own, so one column can be blank while the other is filled.
  const auto start = parse_iso_date_field(input.contract.start_date);
  const auto calendar = LeaseCalendar::of(input);
  for (const AmortizationRow& r : lease.result->amortization) {
    // Cells must follow the header order exactly, as nothing ties a value to its column. Total
    // cash outflow adds payment and contingent rent before cutting: 10.006 and 5.006 print as
    // 10.00 and 5.00 with a total of 15.01.
    lines.push_back(csv_row({count(r.period), r.period_label,
                             start ? period_end_date(*start, r.period, months).to_iso() : "",
                             calendar ? calendar->payment_date(r.period).to_iso() : "", money(r.opening_balance),
                             money(r.payment), money(r.contingent_rent), money(sum(r.payment, r.contingent_rent)),
                             money(r.interest_expense), money(r.capital_repayment), money(r.closing_balance),
                             money(r.rou_depreciation), money(r.rou_carrying_amount), r.modification_note.value_or(""),
                             r.remeasurement_adjustment ? money(*r.remeasurement_adjustment) : "",
                             r.modification_type ? std::string(modification_label(*r.modification_type)) : ""}));
  }
}

// Adds the sections that need a calculated result. Row widths vary inside it: field rows have two
// cells, journal lines four and note lines one, so a reader has to go by the section titles.
void append_result_sections(std::vector<std::string>& lines, const LeaseCalculationResult& result) {
  const auto row = [&](std::string_view label, std::string value) {
    lines.push_back(csv_row({std::string(label), std::move(value)}));
  };
  lines.emplace_back();
  lines.emplace_back("INITIAL MEASUREMENT");
  row("Field", "Value");
  row("Initial lease liability", money(result.initial_lease_liability));
  row("Initial ROU asset", money(result.initial_rou_asset));
  row("Treatment", result.classification.treatment == LeaseTreatment::Capitalize ? "Capitalize" : "Expense");
  row("Lease term (months)", count(result.classification.lease_term_months));
  row("Framework", result.classification.framework_label);

  lines.emplace_back();
  lines.emplace_back("JOURNALS");
  if (result.journals.empty()) row(dash, "No journals recorded");
  for (const JournalEntry& journal : result.journals) {
    row("Journal", journal.title);
    row("Period label", journal.period_label.value_or(""));
    lines.push_back(csv_row({"Account", "Debit", "Credit", "Narration"}));
    for (const JournalLine& line : journal.lines) {
      lines.push_back(csv_row({line.account, money(line.debit), money(line.credit), line.narration}));
    }
    // Closes each journal with an empty line. Together with the separator of the next section, the
    // last journal is followed by two empty lines.
    lines.emplace_back();
  }

  lines.emplace_back();
  lines.emplace_back("CURRENT NON-CURRENT SPLIT");
  row("Field", "Value");
  if (const auto& detail = result.disclosure_detail) {
    row("Reporting date", detail->reporting_date);
    row("Total liability", money(detail->liability_split.total));
    row("Current", money(detail->liability_split.current));
    row("Non-current", money(detail->liability_split.non_current));
  } else {
    // Without disclosure detail the amounts are written as zero and the status row gives the
    // reason. There is no reporting date row in this case.
    row("Status", "N/A \xE2\x80\x94 expensed lease (no lease liability to split)");
    row("Total liability", "0.00");
    row("Current", "0.00");
    row("Non-current", "0.00");
  }

  lines.emplace_back();
  lines.emplace_back("DISCLOSURE NOTE");
  // The view points into the result's own text, so it stays valid only as long as the result does.
  // Trimming removes blank lines at both ends, but not those between paragraphs.
  const std::string_view note = text::trim_white_space(result.disclosure_note);
  if (note.empty()) {
    row(dash, "No disclosure note");
  } else {
    std::size_t from = 0;
    while (true) {
      // Each line of the note becomes a row with one cell. Text "a", an empty line and "b" give
      // three rows, the middle one empty; the last piece, which has no line feed after it, ends
      // the loop.
      const std::size_t end = note.find('\n', from);
      lines.push_back(csv_row({std::string(note.substr(from, end == std::string_view::npos ? note.npos : end - from))}));
      if (end == std::string_view::npos) break;
      from = end + 1;
    }
  }

  lines.emplace_back();
  lines.emplace_back("MATURITY ANALYSIS");
  lines.push_back(csv_row({"Bucket", "Lease liability"}));
  // Buckets from the disclosure detail come first, and the result's own list is used when the
  // detail is absent or has none. Both choices are lvalues of one type, so the reference binds
  // without copying.
  const std::vector<MaturityBucket>& buckets =
      result.disclosure_detail && !result.disclosure_detail->maturity_analysis.empty()
          ? result.disclosure_detail->maturity_analysis
          : result.maturity_analysis;
  if (buckets.empty()) row(dash, "No maturity analysis");
  for (const MaturityBucket& bucket : buckets) row(bucket.label, money(bucket.lease_liability));
}

}  // namespace

std::string guard_csv_text(std::string_view text) {
  // The trimmed view serves only for the test; the returned text keeps its leading white space, so
  // "  =A1" becomes "'  =A1". A second pass changes nothing, because the text then begins with the
  // apostrophe.
  const std::string_view rest = text::trim_white_space_start(text);
  if (!rest.empty() && (rest.front() == '=' || rest.front() == '+' || rest.front() == '-' || rest.front() == '@')) {
    return "'" + std::string(text);
  }
  return std::string(text);
}

std::string csv_row(const std::vector<std::string>& fields) {
  std::string out;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i != 0) out += ',';
    const std::string& field = fields[i];
    // A field without special characters is copied as it is. Otherwise it is wrapped and its inner
    // quotes are doubled: a "b" becomes "a ""b""". Separators inside the wrapping then count as
    // text.
    if (field.find_first_of(",\"\n\r") == std::string::npos) {
      out += field;
      continue;
    }
    out += '"';
    for (char c : field) {
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  return out;
}

std::string join_csv_lines(const std::vector<std::string>& lines) { return joined(lines, "\r\n"); }

std::string case_file_stem(std::string_view text) {
  const std::string_view trimmed = text::trim_white_space(text);
  if (trimmed.empty()) return "Unnamed";
  std::string out;
  for (std::size_t pos = 0; pos < trimmed.size();) {
    const char c = trimmed[pos];
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    out += kept ? c : '_';
    // A character outside the kept set is skipped by its whole UTF-8 length, so it leaves one
    // underscore however many bytes it has: "Ä-12" gives "_-12", then "-12". The loop relies on
    // that length being at least one.
    pos += kept ? 1 : text::decode_utf8_at(trimmed, pos).length;
  }
  const std::size_t first = out.find_first_not_of('_');
  // Text such as "///" turns into underscores only and ends up empty, unlike blank text, which has
  // already returned "Unnamed".
  if (first == std::string::npos) return "";
  return out.substr(first, out.find_last_not_of('_') - first + 1);
}

std::string case_file_name(std::string_view lease_number) {
  const std::string stem = case_file_stem(lease_number);
  // A lease number of "LS/2024 01" gives "LS_2024_01-case-export.csv", "///" gives
  // "Lease-case-export.csv" and a blank one gives "Unnamed-case-export.csv".
  return (stem.empty() ? std::string("Lease") : stem) + "-case-export.csv";
}

LeaseRecord guard_lease_texts(const LeaseRecord& lease) {
  // The apostrophes go into a copy, so the caller's record keeps its real texts for other uses,
  // such as the file name. Absent optional texts stay absent, which keeps "Not recorded" working
  // in the details.
  LeaseRecord out = lease;
  out.input.contract.lease_number = guard_csv_text(out.input.contract.lease_number);
  out.input.contract.provider = guard_csv_text(out.input.contract.provider);
  if (auto& justification = out.input.financial.ibr_justification) justification = guard_csv_text(*justification);
  for (LeaseModification& m : out.input.modifications) m.description = guard_csv_text(m.description);
  if (out.result) {
    for (AmortizationRow& row : out.result->amortization) {
      if (row.modification_note) row.modification_note = guard_csv_text(*row.modification_note);
    }
    for (JournalEntry& journal : out.result->journals) {
      for (JournalLine& line : journal.lines) line.narration = guard_csv_text(line.narration);
    }
  }
  return out;
}

void append_lease_case_sections(std::vector<std::string>& lines, const LeaseRecord& guarded) {
  // The order of these calls is the order of the sections in the text. The details begin without
  // an empty line, so they follow directly on whatever line the caller put before them.
  append_details(lines, guarded);
  append_modifications(lines, guarded.input);
  append_schedule(lines, guarded);
  if (guarded.result) append_result_sections(lines, *guarded.result);
}

std::string build_lease_case_csv(const LeaseRecord& lease) {
  std::vector<std::string> lines{"LEASE EXPORT BUNDLE v1"};
  append_lease_case_sections(lines, guard_lease_texts(lease));
  return join_csv_lines(lines);
}

Result<void> write_csv_text(const std::filesystem::path& path, std::string_view text) {
  // Text that already carries the mark is written unchanged, so the file does not begin with two
  // of them.
  if (text.starts_with(byte_order_mark)) return write_file_bytes(path, text);
  std::string bytes;
  bytes.reserve(byte_order_mark.size() + text.size());
  bytes.append(byte_order_mark).append(text);
  return write_file_bytes(path, bytes);
}

}  // namespace ledvik::lease
