/*
 * Runs the engine on one report and turns what comes back into an AgeingResult. read_ageing probes
 * the path, hands the request to read_report, then either copies fields out of the engine's JSON
 * record or builds a one-reason stop with file_stop. Issues and warnings in the record pass
 * through explain, which supplies their sentences. summary works on the finished result alone and
 * reads no file.
 */
#include "api/reading.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "engine/grid_reading.hpp"

namespace ledvik::ageing {

namespace {

using json::Value;

// The confirmation was wrong, not the file.
constexpr std::array<std::string_view, 10> kReviewedPrefixes = {
    "Unsupported reviewed report context", "Reviewed scale must be", "Reviewed as-of date must be",
    "Reviewed currency must be", "Invalid reviewed report side", "Invalid reviewed ageing basis",
    "Reviewed context conflicts", "The reviewed scale does not match",
    "The file prints no scale marker, so a reviewed", "Resolve conflicting source"};

// Gives none both for an absent field and for one that is not text, so a caller's value_or default
// covers the two cases alike.
std::optional<std::string> text_field(const Value& record, std::string_view name) {
  const Value* found = record.find(name);
  if (found == nullptr || found->as_text() == nullptr) return std::nullopt;
  return *found->as_text();
}

// A missing list, or one that is not an array, yields no reasons. An item without a text code is
// kept as UNKNOWN, the same default explain uses, so code and sentence agree.
std::vector<Reason> reasons_of(const Value& record, std::string_view list) {
  std::vector<Reason> out;
  const Value* items = record.find(list);
  if (items == nullptr || items->as_array() == nullptr) return out;
  for (const Value& item : *items->as_array()) {
    std::string code = "UNKNOWN";
    if (auto c = text_field(item, "code")) code = *c;
    out.push_back({code, explain(item), item});
  }
  return out;
}

// Builds the result for a stop that has no engine record: one reason, no rows, and a raw record
// holding just the status and raw_message, which can differ from the sentence shown to the person.
AgeingResult file_stop(const ReportRequest& request, std::string code, std::string message, Value detail,
                       std::string raw_message) {
  AgeingResult result;
  result.status = "review_required";
  result.source_file = request.path.filename().string();
  result.reasons.push_back({std::move(code), std::move(message), std::move(detail)});
  json::Object raw;
  raw.emplace("status", Value("review_required"));
  raw.emplace("message", Value(std::move(raw_message)));
  result.raw = Value(std::move(raw));
  return result;
}

// The caller adds a full stop of its own, so one already at the end of the message would show
// twice.
std::string without_trailing_stops(std::string text) {
  while (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

}  // namespace

std::vector<std::string> AgeingResult::review_messages() const {
  std::vector<std::string> out;
  for (const Reason& reason : reasons) out.push_back(reason.message);
  return out;
}

AgeingResult read_ageing(const ReportRequest& request) {
  {
    // Not blocking, so a FIFO named here never holds the reader up; the
    // engine then refuses anything but a regular file.
    const int fd = ::open(request.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
      // errno is read straight after the failed open, before another call can change it.
      const std::string description = std::strerror(errno);
      return file_stop(request, "FILE_NOT_READABLE", "The file could not be opened: " + description + ".",
                       Value(json::Object{}), "The file could not be opened: " + description);
    }
    ::close(fd);
  }
  auto reading = read_report(request);
  if (!reading) {
    const std::string& message = reading.error().message;
    json::Object detail;
    detail.emplace("engine_message", Value(message));
    // The kind of stop is told from the opening words of the engine's message, so the prefixes
    // must follow its wording; a message that matches none becomes FILE_NOT_READABLE.
    const bool reviewed = std::any_of(kReviewedPrefixes.begin(), kReviewedPrefixes.end(),
                                      [&](std::string_view prefix) { return message.starts_with(prefix); });
    if (reviewed) {
      return file_stop(request, "INVALID_REVIEWED",
                       "The reviewed confirmation is not valid: " + without_trailing_stops(message) + ".",
                       Value(std::move(detail)), message);
    }
    return file_stop(request, "FILE_NOT_READABLE", plain_file_message(message), Value(std::move(detail)), message);
  }
  const Value& raw = *reading;
  AgeingResult result;
  // A record without a text status falls back to review_required, so a gap there cannot read as
  // reconciled.
  result.status = text_field(raw, "status").value_or("review_required");
  result.source_file = text_field(raw, "source_file").value_or(request.path.filename().string());
  result.sheet = text_field(raw, "sheet");
  result.side = text_field(raw, "side");
  result.as_of = text_field(raw, "as_of");
  result.currency = text_field(raw, "currency");
  if (auto net = text_field(raw, "net_total")) result.net_total = ExactDecimal::parse(*net);
  if (const Value* records = raw.find("records"); records != nullptr && records->as_array() != nullptr) {
    result.records = *records->as_array();
  }
  if (const Value* buckets = raw.find("buckets"); buckets != nullptr && buckets->as_object() != nullptr) {
    result.buckets = *buckets->as_object();
  }
  result.reasons = reasons_of(raw, "issues");
  result.warnings = reasons_of(raw, "warnings");
  // Moved last, because raw refers to the same value and the lines above still read from it.
  result.raw = std::move(*reading);
  return result;
}

std::string summary(const AgeingResult& result) {
  if (result.reconciled()) {
    return result.source_file + ": reconciled \u2014 " + std::to_string(result.records.size()) + " " +
           result.side.value_or("unknown-side") + " rows, net " +
           (result.net_total ? plain_text(*result.net_total) : std::string("unknown")) + ", as at " +
           result.as_of.value_or("unknown") + ", currency " + result.currency.value_or("unknown") + ".";
  }
  std::string out = result.source_file + ": needs review \u2014";
  std::vector<std::string> seen;
  for (const Reason& reason : result.reasons) {
    // Compares sentences, not codes, so two reasons that read the same give one bullet.
    if (std::find(seen.begin(), seen.end(), reason.message) != seen.end()) continue;
    seen.push_back(reason.message);
    out += "\n  \u2022 " + reason.message;
  }
  return out;
}

}  // namespace ledvik::ageing
