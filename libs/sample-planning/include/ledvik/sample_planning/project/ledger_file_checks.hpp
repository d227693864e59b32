#pragma once
// Trusting an engagement-ledger sidecar read from disk: the file's bytes are
// read strictly, its signed-source and legacy evidence must be kept with its
// reader floor, the value must read as an EngagementLedger, and its seal must
// verify (engagement/engagement_ledger.hpp). The first failure is the result,
// as a list of one issue.
//
//   auto ledger = check_engagement_ledger_file(bytes);
//   if (!ledger) report(join_error_texts(ledger.error()));   // "CODE: message"
//
//   AUDIT_LEDGER_DECODE_FAILED  the JSON reader's own text, or "This file is not
//                               a readable engagement ledger: " and the record
//                               reader's text
//   SIGNED_SOURCE_INVALID       the retention rule's text
//   and the seal's own issues (AUDIT_LEDGER_SCHEMA_UNSUPPORTED, ...)

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/engagement/engagement_ledger.hpp"
#include "ledvik/sample_planning/errors/coded_errors.hpp"

namespace ledvik::sample_planning::project {

using LedgerIssues = std::vector<ValidationIssue>;

[[nodiscard]] Result<engagement::EngagementLedger, LedgerIssues> check_engagement_ledger_file(std::string_view bytes);

// The same checks but the reading of the bytes, on a value whose stored
// evidence has been put back.
[[nodiscard]] Result<engagement::EngagementLedger, LedgerIssues> decode_engagement_ledger(json::Value value);

// The sidecar at `path` read (a regular file, a link at the path refused, at
// most 1 GiB) and checked as above; "Cannot read '{file name}': {reason}" or
// the issues joined as below.
[[nodiscard]] Result<engagement::EngagementLedger> load_engagement_ledger_file(const std::filesystem::path& path);

// Each issue as "CODE: message", joined by "; ".
[[nodiscard]] std::string join_error_texts(const LedgerIssues& issues);

}  // namespace ledvik::sample_planning::project
