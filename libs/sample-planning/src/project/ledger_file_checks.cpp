/*
 * Turns the bytes of an engagement ledger file into a ledger or into the first fault found. Strict
 * JSON reading, the retention check, record decoding and the seal check run in that order, and
 * each needs the one before it to pass. The loader by path adds the file read in front and
 * flattens the issues into one text.
 */
#include "ledvik/sample_planning/project/ledger_file_checks.hpp"

#include "ledvik/core/json/reader.hpp"
#include "ledvik/import/retention/retention.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/sample_planning/project/local_paths.hpp"

namespace ledvik::sample_planning::project {

namespace {

Result<engagement::EngagementLedger, LedgerIssues> refused(std::string_view code, std::string message) {
  return fail(LedgerIssues{field_error(code, message)});
}

}  // namespace

Result<engagement::EngagementLedger, LedgerIssues> decode_engagement_ledger(json::Value value) {
  // Runs on the raw JSON value, so a retention fault is reported even when the value would also
  // fail to decode.
  if (auto kept = import::check_stored_import_retention(value); !kept) {
    return refused("SIGNED_SOURCE_INVALID", kept.error());
  }
  auto ledger = records::read_record<engagement::EngagementLedger>(value);
  if (!ledger) {
    return refused("AUDIT_LEDGER_DECODE_FAILED", "This file is not a readable engagement ledger: " + ledger.error());
  }
  // The seal's own issue is passed on unchanged, keeping the code and field it names.
  if (auto sealed = engagement::verify_engagement_ledger_fingerprint(*ledger); !sealed) {
    return fail(LedgerIssues{std::move(sealed).error()});
  }
  return std::move(ledger).value();
}

Result<engagement::EngagementLedger, LedgerIssues> check_engagement_ledger_file(std::string_view bytes) {
  auto value = json::read_strict_json_value(bytes);
  if (!value) return refused("AUDIT_LEDGER_DECODE_FAILED", std::move(value).error());
  return decode_engagement_ledger(std::move(value).value());
}

std::string join_error_texts(const LedgerIssues& issues) { return joined_issue_message(issues).value_or(""); }

Result<engagement::EngagementLedger> load_engagement_ledger_file(const std::filesystem::path& path) {
  // 1 << 30 is 1,073,741,824 bytes, the limit handed to the read.
  constexpr std::uint64_t kSidecarLimit = std::uint64_t{1} << 30;
  auto bytes = platform::read_regular_file(path, kSidecarLimit, platform::FollowLinks::No);
  if (!bytes) {
    return fail("Cannot read '" + file_label_or_default(path.string()) + "': " + bytes.error().message);
  }
  auto ledger = check_engagement_ledger_file(*bytes);
  if (!ledger) return fail(join_error_texts(ledger.error()));
  return std::move(ledger).value();
}

}  // namespace ledvik::sample_planning::project
