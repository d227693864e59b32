#pragma once
// Creating an engagement and keeping it consistent: its details validated
// with every issue at once, its fingerprint refreshed after each change, a
// ledger reference attached unless retained finalised evidence pins the
// present one, and a materiality amount read from the shared client paper.
//
//   auto created = new_engagement(" eng-1 ", details);      // the issues, id first
//   LEDVIK_TRY_VOID(attach_ledger_to_engagement(engagement, reference, revoke));
//   LEDVIK_TRY(Decimal overall, read_shared_materiality(paper["materiality"]));
//
// Every operation that changes an engagement ends with
// refresh_engagement_fingerprint; new_engagement and
// attach_ledger_to_engagement call it themselves. They change only the record
// in memory; callers save nothing after a failure.

#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/engagement/engagement_document.hpp"
#include "ledvik/sample_planning/errors/coded_errors.hpp"

namespace ledvik::sample_planning::storage {

using Issues = std::vector<ValidationIssue>;

// Required texts (entity name, engagement reference, preparer), a reviewer
// that is present but blank, the two materiality figures above zero, clearly
// trivial neither negative nor above performance, performance not above
// overall; one issue per failed check, in that order.
[[nodiscard]] Issues validate_engagement_details(const engagement::EngagementDetails& details);

// Schema 4, revision 1, the trimmed id, no accounts, plans or ledger, sealed;
// or every issue, a blank id first.
[[nodiscard]] Result<engagement::Engagement, Issues> new_engagement(std::string_view engagement_id,
                                                                   engagement::EngagementDetails details);

// The details checked (every finding refuses, the engagement untouched),
// then put in place whole, the revision raised by one (also for unchanged
// details) and the fingerprint refreshed.
[[nodiscard]] Result<void, Issues> update_engagement_details(engagement::Engagement& engagement,
                                                             engagement::EngagementDetails details);

// Takes the account with exactly this id out of a saved engagement, its
// project and section scope with it, raising the revision and refreshing the
// fingerprint. Refused, in this order and with one issue on "accountId":
// ACCOUNT_HAS_LINKED_WORKING_PAPER when its project's purpose names a sample
// packet and a regular file of that name lies in `engagement_folder` (the
// file is not read; a folder of that name does not count), ACCOUNT_NOT_FOUND,
// ACCOUNT_HAS_FINALISED_EVIDENCE when its project holds finalised snapshots.
[[nodiscard]] Result<void, Issues> remove_engagement_account(engagement::Engagement& engagement,
                                                             std::string_view account_id,
                                                             const std::filesystem::path& engagement_folder);

// A failure (ENGAGEMENT_FINGERPRINT_FAILED) keeps the old fingerprint.
[[nodiscard]] Result<void, ValidationIssue> refresh_engagement_fingerprint(engagement::Engagement& engagement);

// Takes away a project's native section-scope authority when the engagement
// ledger changes.
using SectionScopeRevoker = std::function<void(project::AuditProject&)>;

// ENGAGEMENT_LEDGER_PINNED_BY_EVIDENCE (field `ledger`, naming the pinning
// accounts) when a retained finalised snapshot was drawn from another
// workbook, leaving the engagement unchanged. Otherwise a new or different
// reference revokes every project's section scope (an identical one
// revokes nothing), becomes the ledger, raises the revision and refreshes
// the fingerprint.
[[nodiscard]] Result<void, Issues> attach_ledger_to_engagement(engagement::Engagement& engagement,
                                                               engagement::EngagementLedgerRef reference,
                                                               const SectionScopeRevoker& revoke);

// ENGAGEMENT_LEDGER_PINNED_BY_EVIDENCE (field `ledger`, naming the accounts)
// while any project holds a retained finalised snapshot, whatever its source,
// leaving the engagement unchanged. Otherwise every project's section scope
// is revoked, the ledger reference cleared, the revision raised and the
// fingerprint refreshed; a failure there leaves the scopes revoked. The
// sidecar is never touched.
[[nodiscard]] Result<void, Issues> detach_ledger_from_engagement(engagement::Engagement& engagement,
                                                                 const SectionScopeRevoker& revoke);

// A JSON number or text read as an exact amount, every character but the
// digits and the full stop dropped ("R1,250,000.00" is 1250000.00, "-5000"
// is 5000). AUDIT_ENGAGEMENT_SHARED_MATERIALITY_INVALID: "... is missing a
// materiality amount." for any other value; "... cannot be read." for text
// that does not read, and for a decimal comma ("1 250 000,00", "R 12,5 ZAR":
// the last comma followed by one or two digits and no full stop), which is
// refused rather than read as a hundred times the amount.
[[nodiscard]] Result<Decimal, CommandError> read_shared_materiality(const json::Value& value);
// The same for the member `member` of the paper's "materiality" (its value,
// or null when it is missing), the refusal naming that member:
// "... is missing a materiality amount: "performance" in "materiality"."
[[nodiscard]] Result<Decimal, CommandError> read_shared_materiality(const json::Value& value, std::string_view member);

}  // namespace ledvik::sample_planning::storage
