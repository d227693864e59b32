/*
 * Turns one JSON request into one line of JSON and an exit status. Standard input is read to its
 * end, parsed strictly and sent to the read or the compare path by its operation; both paths hand
 * back either a value or a refusal message. A value is written with status 0, a refusal with
 * status 2, and a fixed record stands in when the request cannot be parsed, the answer cannot be
 * written or a standard exception escapes. The small lookup helpers treat absent and null members
 * alike, so the paths can test a request without first proving its shape.
 */
#include "desktop/adapter.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <regex>

#include "api/reading.hpp"
#include "comparison/comparison.hpp"
#include "engine/exact_decimal.hpp"
#include "ledvik/core/date/date.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/text/unicode.hpp"

namespace ledvik::ageing {

namespace {

using json::Array;
using json::Object;
using json::Value;

// Has static lifetime because at() returns a reference to it when a member is absent.
const Value kNull;

// Absent and null members look the same through this lookup; code that must tell them apart has to
// call find itself, as exchange does for the operation. The reference points into value or to
// kNull, so it must not outlive value.
const Value& at(const Value& value, std::string_view name) {
  const Value* found = value.find(name);
  return found == nullptr ? kNull : *found;
}

// Gives nothing for an absent member, a null or a value that is not text, so comparing two results
// with == also holds when both are missing. Callers must rule that case out first.
std::optional<std::string> text_at(const Value& value, std::string_view name) {
  const std::string* text = at(value, name).as_text();
  if (text == nullptr) return std::nullopt;
  return *text;
}

// Only the JSON value true counts; the text "true" does not confirm anything.
bool is_true(const Value& value, std::string_view name) { return at(value, name) == Value(true); }

bool filled(const Value& value, std::string_view name) {
  const auto text = text_at(value, name);
  return text && !text::is_blank(*text);
}

// Keeps the order of the reasons, and gives an empty array, not null, when there are none.
Value reasons_value(const std::vector<Reason>& reasons) {
  Array out;
  for (const Reason& reason : reasons) {
    Object item;
    item.emplace("code", Value(reason.code));
    item.emplace("message", Value(reason.message));
    // The detail goes in unwrapped, while code and message are turned into JSON values here.
    item.emplace("detail", reason.detail);
    out.emplace_back(std::move(item));
  }
  return Value(std::move(out));
}

// This is a reading that needs review, not a refusal, so exchange writes it with status 0 and can
// still add the build to it.
Value incompatible_reading() {
  Object issue;
  issue.emplace("code", Value("FILE_NOT_READABLE"));
  issue.emplace("message", Value(kIncompatibleDependencies));
  Object out;
  out.emplace("status", Value("review_required"));
  out.emplace("records", Value(Array{}));
  // The issue is copied, not moved, because the next line needs it again.
  out.emplace("issues", Value(Array{Value(issue)}));
  out.emplace("review_reasons", Value(Array{Value(issue)}));
  out.emplace("warnings", Value(Array{}));
  return Value(std::move(out));
}

// ---- Exact amounts ---------------------------------------------------------------

std::optional<ExactDecimal> exact_amount(const Value& value) {
  // Accepts plain decimal text with at most two decimals: "100.5" and "-3" pass, while "100.505",
  // "1,000.00", "+5" and a JSON number are refused. The expression is static so that it is
  // compiled once.
  static const std::regex kAmount("^-?[0-9]+(\\.[0-9]{1,2})?$");
  const std::string* text = value.as_text();
  if (text == nullptr || !std::regex_match(*text, kAmount)) return std::nullopt;
  return ExactDecimal::parse(*text);
}

// Shared by both bridges and by the movement threshold, so the message alone does not tell which
// amount was malformed.
constexpr const char* kCents = "Enter exact amounts in cents for both scope/control bridges";

// Returns the original text, not the parsed date. A result therefore proves that parse_iso accepts
// it, which lets callers parse it again and dereference without a check.
std::optional<std::string> iso_date(const Value& value) {
  const std::string* text = value.as_text();
  if (text == nullptr || !parse_iso(*text)) return std::nullopt;
  return *text;
}

// Checks the form only, three capital letters A to Z; it does not know which currencies exist.
bool currency_code(const std::optional<std::string>& text) {
  return text && text->size() == 3 &&
         std::all_of(text->begin(), text->end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// A missing or empty record list passes, as there is no row to disagree. A row with no currency
// text fails, because an empty optional never equals the given currency.
bool every_record_in(const Value& reading, const std::string& currency) {
  const Array* records = at(reading, "records").as_array();
  if (records == nullptr) return true;
  return std::all_of(records->begin(), records->end(),
                     [&](const Value& r) { return text_at(r, "currency") == currency; });
}

bool sign_text(const Value& value) {
  const std::string* text = value.as_text();
  return text != nullptr && (*text == "1" || *text == "-1");
}

// Without a build the member is still written, as null, whereas a result without a build has no
// such member.
Value refusal_record(const std::string& message, const std::optional<std::string>& build) {
  Object out;
  out.emplace("status", Value("review_required"));
  out.emplace("error", Value(message));
  out.emplace("reader_build", build ? Value(*build) : Value(nullptr));
  return Value(std::move(out));
}

// Non-ASCII characters are escaped, so the output is one ASCII line whatever the names in the
// report contain. Gives nothing when the value cannot be written, and exchange then falls back to
// the last-resort record.
std::optional<std::string> written(const Value& value) {
  auto text = json::to_compact_text(value, json::TextEscape::Ascii);
  if (!text) return std::nullopt;
  std::string line = std::move(*text);
  line.push_back('\n');
  return line;
}

}  // namespace

Value last_resort_record() {
  Object issue;
  issue.emplace("code", Value("FILE_NOT_READABLE"));
  issue.emplace("message", Value(kLastResortMessage));
  Object out;
  out.emplace("status", Value("review_required"));
  out.emplace("records", Value(Array{}));
  out.emplace("issues", Value(Array{Value(std::move(issue))}));
  out.emplace("warnings", Value(Array{}));
  return Value(std::move(out));
}

// ---- Read -------------------------------------------------------------------------

Reading<Value> read_request(const Value& request, const ExchangeOptions& options) {
  // Comes before any look at the request, so with mismatched versions even a malformed request
  // gets the incompatible reading and no file is opened here.
  if (!dependencies_compatible(options.expected, options.running)) return incompatible_reading();
  const auto path = text_at(request, "path");
  if (!path) return review_required("Invalid reader request.");
  const Value& settings = at(request, "options");
  ReportRequest report;
  report.path = *path;
  const auto sheet = text_at(settings, "sheet");
  // Absent, null and empty text all leave the report's own sheet setting alone; any other value
  // that is not text is refused.
  if (!at(settings, "sheet").is_null() && !sheet) return review_required("Invalid reader request.");
  if (sheet && !sheet->empty()) report.sheet = *sheet;
  const Value& days = at(settings, "thresholdDays");
  // The bound is tested before the cast, so the unsigned value fits the signed field. An absent or
  // null value keeps the default of ReportRequest.
  if (const auto* u = days.as_unsigned(); u != nullptr && *u <= 36500) report.threshold_days = static_cast<std::int64_t>(*u);
  else if (const auto* s = days.as_signed(); s != nullptr) report.threshold_days = *s;
  else if (!days.is_null()) return review_required("Invalid reader request.");
  const Value& order = at(settings, "dateOrder");
  if (!order.is_null() && order.as_text() == nullptr) return review_required("Invalid reader request.");
  // Absent, null and empty text all mean "strict"; any other text is passed on without a check
  // here.
  report.date_order = order.as_text() == nullptr || order.as_text()->empty() ? "strict" : *order.as_text();
  const Value& reviewed = at(settings, "reviewed");
  if (!reviewed.is_null() && !reviewed.is_object()) return review_required("Invalid reader request.");
  // An empty object counts as no reviewed context, so callers may send {} when nothing was
  // reviewed.
  if (reviewed.is_object() && !reviewed.as_object()->empty()) report.reviewed_context = reviewed;
  // The decimal separator stays "." and no bucket bounds are supplied.

  const AgeingResult result = read_ageing(report);
  // Starts from a copy of the raw record, or from an empty one, so that every answer is an object
  // with the members set below.
  Object out = result.raw.is_object() ? *result.raw.as_object() : Object{};
  for (const char* list : {"records", "issues", "warnings"}) {
    // Fills only the gaps; a list the raw record already carries is kept.
    if (!out.contains(list)) out.emplace(list, Value(Array{}));
  }
  // These three replace whatever the raw record holds under the same names, so the verdict comes
  // from the result and not from the raw fields.
  out.insert_or_assign("status", Value(result.status));
  out.insert_or_assign("review_reasons", reasons_value(result.reasons));
  out.insert_or_assign("warning_reasons", reasons_value(result.warnings));
  return Value(std::move(out));
}

// ---- Compare ----------------------------------------------------------------------

Reading<Value> compare_request(const Value& request) {
  // The whole comparison runs inside this callback, decimals and compare_reports included. The
  // numbered checks run in order and the first that fails names the refusal, so moving one changes
  // which message a caller sees. Later checks also dereference values that earlier ones proved
  // present.
  return exact_arithmetic([&](DecimalContext) -> Reading<Value> {
    const Value& current = at(request, "current");
    const Value& prior = at(request, "prior");
    const Value& options = at(request, "options");
    const Value& scope = at(options, "currentScope");
    const Value& assumed = at(options, "assumptions");
    const auto empty_list = [](const Value& reading, std::string_view name) {
      const Array* items = at(reading, name).as_array();
      return items == nullptr || items->empty();
    };
    // 1
    if (text_at(current, "status") != "reconciled" || text_at(prior, "status") != "reconciled" ||
        !empty_list(current, "issues") || !empty_list(prior, "issues")) {
      return review_required("Both parser sources require reconciliation before comparison");
    }
    // 2
    const auto kind = text_at(options, "kind");
    // "debtors" needs readings of side "receivables" and "creditors" of side "payables". Any other
    // kind leaves side empty.
    const std::optional<std::string> side = kind == "debtors"     ? std::optional<std::string>("receivables")
                                            : kind == "creditors" ? std::optional<std::string>("payables")
                                                                  : std::nullopt;
    // The test for an empty side must stay first: without it, an unknown kind and two readings
    // with no side would all be empty and compare as equal.
    if (!side || text_at(current, "side") != side || text_at(prior, "side") != side) {
      return review_required("Report sides must match this paper");
    }
    // 3
    const auto current_as_of = iso_date(at(current, "as_of"));
    const auto prior_as_of = iso_date(at(prior, "as_of"));
    if (!current_as_of || !prior_as_of) return review_required("Known valid current and prior source dates are required");
    // 4
    const auto year_end = iso_date(at(options, "yearEnd"));
    const auto prior_date = iso_date(at(assumed, "priorDate"));
    // Dates are matched as text but ordered as parsed dates. With a year end of 2026-02-28, a
    // prior date of 2025-02-28 passes and one of 2026-02-28 is refused, since equal is not
    // earlier.
    if (!year_end || !prior_date || *current_as_of != *year_end || *prior_as_of != *prior_date ||
        !(*parse_iso(*prior_date) < *parse_iso(*year_end))) {
      return review_required("Confirm an earlier prior source date and the current year end");
    }
    // 5
    const auto currency = text_at(current, "currency");
    // Proving the code first means the other three are compared with a real value, and the
    // dereference in the next check has one to read.
    if (!currency_code(currency) || text_at(prior, "currency") != currency ||
        text_at(scope, "currency") != currency || text_at(assumed, "priorCurrency") != currency) {
      return review_required("Both source and scope currencies must agree; no conversion is inferred");
    }
    // 6
    if (!every_record_in(current, *currency) || !every_record_in(prior, *currency)) {
      return review_required("Resolve all row/report currency uncertainty before comparison");
    }
    // 7
    if (!is_true(assumed, "sameEntity") || !is_true(assumed, "comparableScope") || !is_true(assumed, "codeNamespace") ||
        !filled(assumed, "scopeReason")) {
      return review_required("Confirm entity, comparable supplied scope and code namespace with evidence");
    }
    // 8
    if (!is_true(scope, "confirmed") || !filled(scope, "description") || !filled(scope, "evidence")) {
      return review_required("Confirm current scope with evidence");
    }
    // 9
    if (!is_true(assumed, "priorConfirmed") || !filled(assumed, "priorScope") || !filled(assumed, "priorEvidence")) {
      return review_required("Confirm prior scope with evidence");
    }
    // 10
    if (!sign_text(at(scope, "normalSign")) || !sign_text(at(assumed, "priorSign"))) {
      // The conversion to 1 or -1 further down reads these texts without a check and relies on
      // this refusal.
      return review_required("Confirm both normal balance signs");
    }
    // 11, 12
    const auto net = exact_amount(at(current, "net_total"));
    const auto reconciling = exact_amount(at(scope, "reconciling"));
    const auto control = exact_amount(at(scope, "control"));
    if (!net || !reconciling || !control) return review_required(kCents);
    // There is no tolerance: a net of 100.5 with reconciling 0 meets a control of 100.5, but a
    // control of 100.51 is refused.
    if (!(*net + *reconciling == *control)) return review_required("Current ageing must bridge exactly to its control");
    // With a net of 100.5 and a control of 101, the reconciling 0.5 closes the bridge but still
    // needs a written explanation.
    if (!reconciling->is_zero() && !filled(scope, "explanation")) return review_required("Explain current reconciling items");
    // 13
    const auto prior_net = exact_amount(at(prior, "net_total"));
    const auto prior_reconciling = exact_amount(at(assumed, "priorReconciling"));
    const auto prior_control = exact_amount(at(assumed, "priorControl"));
    if (!prior_net || !prior_reconciling || !prior_control) return review_required(kCents);
    if (!(*prior_net + *prior_reconciling == *prior_control)) {
      return review_required("Prior ageing must bridge exactly to its control");
    }
    // 14
    const Value& threshold_value = at(assumed, "movementThreshold");
    std::optional<ExactDecimal> threshold;
    // Zero is a real threshold and differs from having none. An absent member arrives as null,
    // which is no exact amount, and is refused.
    if (threshold_value != Value("")) {
      threshold = exact_amount(threshold_value);
      if (!threshold) return review_required(kCents);
      if (threshold->is_negative()) return review_required("Movement threshold must be nonnegative");
    }
    CompareOptions compare;
    // Check 7 has already refused every request where this was not confirmed.
    compare.same_entity_confirmed = true;
    compare.normal_balance_sign = Value(*text_at(scope, "normalSign") == "1" ? 1 : -1);
    compare.prior_normal_balance_sign = Value(*text_at(assumed, "priorSign") == "1" ? 1 : -1);
    compare.movement_threshold = threshold;
    return compare_reports(current, prior, compare);
  });
}

// ---- The exchange --------------------------------------------------------------------

ExchangeOutcome exchange(std::string_view input, const ExchangeOptions& options) {
  // Falls back to empty output with status 2 if even this record cannot be written.
  const auto last_resort = [] { return ExchangeOutcome{2, written(last_resort_record()).value_or("")}; };
  try {
    auto request = json::read_strict_json_value(input);
    if (!request || !request->is_object()) return last_resort();
    const Value& operation = at(*request, "operation");
    Reading<Value> result = review_required("Unsupported desktop reader operation");
    // at() gives null both for an absent operation and for an explicit null, so find tells them
    // apart: absent means read, explicit null stays unsupported.
    if (operation.is_null() && request->find("operation") == nullptr) {
      result = read_request(*request, options);
    } else if (operation == Value("read")) {
      result = read_request(*request, options);
    } else if (operation == Value("compare")) {
      auto comparison = compare_request(*request);
      if (comparison) {
        Object wrapped;
        // The record is nested, so reader_build later lands beside "comparison" and not inside the
        // comparison record.
        wrapped.emplace("comparison", std::move(*comparison));
        result = Value(std::move(wrapped));
      } else {
        result = fail(std::move(comparison.error()));
      }
    }
    if (!result) {
      auto text = written(refusal_record(result.error().message, options.build_fingerprint));
      if (!text) return last_resort();
      return {2, std::move(*text)};
    }
    if (options.build_fingerprint && result->is_object()) {
      result->as_object()->insert_or_assign("reader_build", Value(*options.build_fingerprint));
    }
    auto text = written(*result);
    if (!text) return last_resort();
    return {0, std::move(*text)};
  } catch (const std::exception&) {
    // Parsing, reading, comparing and writing all happen inside the try, so a standard exception
    // from any of them still yields an answer on standard output.
    return last_resort();
  }
}

namespace desktop {

// Reads all input before parsing, because the request is complete only at the end of the stream.
int main(std::optional<std::string> build_fingerprint) {
  std::string input;
  bool readable = true;
  char buffer[65536];
  while (true) {
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      // A signal may interrupt the call before any byte arrives; that is no read failure, so the
      // call is repeated.
      if (errno == EINTR) continue;
      readable = false;
      break;
    }
    input.append(buffer, static_cast<std::size_t>(got));
  }
  ExchangeOptions options;
  options.build_fingerprint = std::move(build_fingerprint);
  // Unreadable input gets the last-resort record, as bytes that are no JSON would.
  const ExchangeOutcome outcome = exchange(readable ? std::string_view(input) : std::string_view("\x01"), options);
  std::string_view rest = outcome.output;
  while (!rest.empty()) {
    const ssize_t put = ::write(STDOUT_FILENO, rest.data(), rest.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      // Output cut short reports 2 even when the exchange itself succeeded, so the caller does not
      // take a partial line for a result.
      return 2;
    }
    // A write may take only part of the bytes, for instance on a pipe, so the loop goes on with
    // what is left.
    rest.remove_prefix(static_cast<std::size_t>(put));
  }
  return outcome.exit_status;
}

}  // namespace desktop

}  // namespace ledvik::ageing
