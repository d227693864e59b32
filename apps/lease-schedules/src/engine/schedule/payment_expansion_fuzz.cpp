// Drives the lease date reader and the payment schedule expansion with
// arbitrary bytes. The first byte picks the interval, the timing and the
// schedule kind; the rest is lines: start date, end date, first payment date
// (empty for none), payment amount, a percent, then exception lines
// "period amount [date]". Nothing may crash or hang; a successful expansion
// keeps its flows in ascending order (the terminal flow last, at index n) and
// every instalment at least one cent.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/calendar/lease_calendar.hpp"
#include "engine/schedule/payment_expansion.hpp"

namespace {

// Splits at newlines into views of the caller's buffer, so the fuzz input must outlive them. A
// last line without a newline is kept, and a trailing newline adds no empty line: "a\n" gives one
// line. The cap of 64 bounds the work per input.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty() && out.size() < 64) {
    auto at = text.find('\n');
    out.push_back(text.substr(0, at));
    if (at == std::string_view::npos) break;
    text.remove_prefix(at + 1);
  }
  return out;
}

// Text that is no decimal counts as 100, so random bytes still reach the expansion with a usable
// amount.
ledvik::Decimal amount_of(std::string_view text) {
  auto d = ledvik::Decimal::parse(text);
  return d ? *d : ledvik::Decimal(100);
}

double percent_of(std::string_view text) {
  auto d = ledvik::Decimal::parse(text);
  return d ? d->to_double() : 0.0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ledvik::lease;
  if (size == 0) return 0;
  const std::uint8_t flags = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto lines = lines_of(text);
  auto line = [&](std::size_t i) { return i < lines.size() ? lines[i] : std::string_view(); };

  // A date the reader accepts must be accepted again in its own ISO text.
  for (std::string_view l : lines) {
    auto date = parse_iso_date_field(l);
    if (date && !parse_iso_date_field(date->to_iso())) std::abort();
  }

  LeaseInput input;
  input.contract.start_date = std::string(line(0));
  input.contract.contract_end_date = std::string(line(1));
  if (!line(2).empty()) input.financial.first_payment_date = std::string(line(2));
  input.financial.payment_amount = amount_of(line(3));
  // The flag bits overlap on purpose of size: one byte drives all choices. Flags 40 give interval
  // 40 % 3 = 1, advance timing, a deferral of 40 >> 4 = 2 months, no balloon and schedule case 1.
  input.financial.payment_interval = static_cast<PaymentInterval>(flags % 3);
  input.financial.payment_frequency = (flags & 4) ? PaymentTiming::Arrears : PaymentTiming::Advance;
  if (flags & 8) input.financial.deferred_period_months = static_cast<std::uint32_t>(flags >> 4);
  if (flags & 16) input.financial.balloon_payment = amount_of(line(4));
  const double percent = percent_of(line(4));
  std::vector<CustomPaymentEntry> entries;
  for (std::size_t i = 5; i < lines.size(); ++i) {
    std::string_view l = lines[i];
    // A line without a space sets only the period and leaves the amount at its default. strtoul
    // needs a terminated string, hence the copy, and gives 0 for text without a number.
    auto space = l.find(' ');
    CustomPaymentEntry e;
    e.period = static_cast<std::uint32_t>(std::strtoul(std::string(l.substr(0, space)).c_str(), nullptr, 10));
    if (space != std::string_view::npos) {
      l.remove_prefix(space + 1);
      auto next = l.find(' ');
      e.amount = amount_of(l.substr(0, next));
      if (next != std::string_view::npos) e.payment_date = std::string(l.substr(next + 1));
    }
    entries.push_back(e);
  }
  // The shift leaves 0 to 7, so 5, 6 and 7 fold back onto cases 0, 1 and 2.
  switch ((flags >> 5) % 5) {
    case 0: input.financial.payment_schedule = LevelSchedule{}; break;
    case 1: input.financial.payment_schedule = LevelWithExceptionsSchedule{entries}; break;
    case 2: input.financial.payment_schedule = FixedAnnualEscalationSchedule{percent}; break;
    case 3: {
      // Rounds up to whole lease years: 13 monthly periods give (13 + 12 - 1) / 12 = 2. A negative
      // quotient becomes a huge size_t, fails the limit below and leaves the default schedule.
      const auto years = static_cast<std::size_t>(
          (lease_period_count(input) + payments_per_year(input.financial.payment_interval) - 1) /
          payments_per_year(input.financial.payment_interval));
      if (years <= 4096) input.financial.payment_schedule = KnownIndexSchedule{std::vector<double>(years, percent)};
      break;
    }
    default: input.financial.payment_schedule = CustomSchedule{entries}; break;
  }

  const auto flows = expand_payment_schedule(input, (flags & 1) != 0);
  if (!flows) {
    if (flows.error().empty()) std::abort();
    return 0;
  }
  const std::int64_t n = lease_period_count(input);
  const bool custom = std::holds_alternative<CustomSchedule>(input.financial.payment_schedule);
  auto terminal = terminal_cash(input, (flags & 1) != 0);
  if (!terminal) std::abort();
  // A zero terminal amount yields no flow, so only a non-zero one is taken off the count.
  const std::size_t instalments = flows->size() - (terminal->is_zero() ? 0 : 1);
  for (std::size_t i = 0; i < instalments; ++i) {
    const auto& f = (*flows)[i];
    if (f.amount < ledvik::Decimal::from_cents(1)) std::abort();
    // Strict order holds among instalments only; the terminal flow may share index n with the last
    // one.
    if (i > 0 && (*flows)[i - 1].period >= f.period) std::abort();
    // Custom entries bring their own periods, so the bound n is not asserted for them.
    if (!custom && static_cast<std::int64_t>(f.period) > n) std::abort();
  }
  if (!terminal->is_zero() && (flows->back().period != n || !(flows->back().amount == *terminal))) std::abort();
  return 0;
}
