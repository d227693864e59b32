/*
 * Applies changes to an engagement held in memory and reads materiality amounts from JSON values
 * of a shared client paper. A change to an existing engagement first checks whether it must be
 * refused, then alters the fields together with the revision, and reseals the fingerprint last so
 * that it covers the result. Creation validates the id and the details together and seals without
 * raising the revision. Finalised snapshots kept on an account's project act as pins: they block a
 * ledger from another workbook, detaching the ledger and removing the account. Replacing or
 * detaching a ledger also runs the caller's revoker over the accounts' projects.
 */
#include "ledvik/sample_planning/storage/engagement_changes.hpp"

#include <sys/stat.h>

#include <charconv>
#include <string>
#include <utility>

#include "ledvik/sample_planning/engagement/account_rules.hpp"
#include "ledvik/sample_planning/sample_transfer/sample_destinations.hpp"

namespace ledvik::sample_planning::storage {

namespace {

// Returns a view into the caller's characters, so the result lives no longer than they do. Text
// made up of blanks gives an empty view, which is how the required-value checks detect it.
std::string_view trimmed(std::string_view text) {
  // Comparing against fixed characters keeps the result independent of the locale, and avoids
  // passing a negative char to isspace, which is undefined.
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

ValidationIssue missing(std::string_view label, std::string_view field) {
  return field_error("ENGAGEMENT_REQUIRED_VALUE_MISSING", "A nonblank " + std::string(label) + " is required.", field);
}

// Missing and unreadable amounts share this code; only the message tells them apart.
constexpr std::string_view materiality_code = "AUDIT_ENGAGEMENT_SHARED_MATERIALITY_INVALID";

// The last comma followed by one or two digits and no full stop: a decimal
// comma ("1 250 000,00"), never a thousands separator ("1,250,000.00").
bool uses_decimal_comma(std::string_view text) {
  const std::size_t comma = text.rfind(',');
  if (comma == std::string_view::npos) return false;
  std::size_t digits = 0;
  // Other characters are skipped rather than ending the count, so a trailing unit does not hide
  // the decimals: "R 12,5 ZAR" counts one digit and is a decimal comma. "1,250" counts three and
  // is not, and "1,250,000.00" leaves at the full stop.
  for (char c : text.substr(comma + 1)) {
    if (c == '.') return false;
    if (c >= '0' && c <= '9') ++digits;
  }
  return digits == 1 || digits == 2;
}

ValidationIssue account_issue(std::string_view code, std::string message) {
  return field_error(code, message, "accountId");
}

bool regular_file_at(const std::filesystem::path& path) {
  // stat follows symbolic links, so a link to a regular file counts, while a directory of the same
  // name does not.
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A change raises the revision before it touches anything (at the limit the
// engagement stays as it was) and refreshes the fingerprint after.
Result<void, Issues> raise_revision(engagement::Engagement& engagement) {
  if (auto raised = engagement::increment_engagement_revision(engagement); !raised) {
    return fail(Issues{std::move(raised).error()});
  }
  return ok();
}

}  // namespace

// Collects the failed checks instead of stopping at the first, in a fixed order that callers see:
// texts, the two materiality figures, the clearly-trivial threshold, then performance against
// overall. An empty list means the details are acceptable. Blanks are trimmed for the test only;
// the details are not altered.
Issues validate_engagement_details(const engagement::EngagementDetails& details) {
  Issues issues;
  if (trimmed(details.entity_name).empty()) issues.push_back(missing("entity name", "details.entityName"));
  if (trimmed(details.engagement_reference).empty()) {
    issues.push_back(missing("engagement reference", "details.engagementReference"));
  }
  if (trimmed(details.preparer).empty()) issues.push_back(missing("preparer", "details.preparer"));
  if (details.reviewer && trimmed(*details.reviewer).empty()) {
    issues.push_back(field_error("ENGAGEMENT_REVIEWER_BLANK", "Leave the reviewer unset rather than blank.",
                                 "details.reviewer"));
  }
  const Decimal zero;
  const auto positive = [&](const Decimal& amount, std::string_view label, std::string_view field) {
    if (!(amount > zero)) {
      issues.push_back(field_error("ENGAGEMENT_MATERIALITY_NOT_POSITIVE",
                                   "The " + std::string(label) + " must be greater than zero.", field));
    }
  };
  positive(details.overall_materiality, "overall materiality", "details.overallMateriality");
  positive(details.performance_materiality, "performance materiality", "details.performanceMateriality");
  // The threshold is optional and, unlike the other two figures, may be zero. It is compared with
  // performance materiality only when that figure is itself positive: with performance 0 and
  // threshold 5, the one issue is the nonpositive performance figure, not a second one that
  // follows from it.
  if (details.clearly_trivial) {
    if (*details.clearly_trivial < zero) {
      issues.push_back(field_error("ENGAGEMENT_CLEARLY_TRIVIAL_NEGATIVE",
                                   "The clearly-trivial threshold cannot be negative.", "details.clearlyTrivial"));
    } else if (details.performance_materiality > zero && *details.clearly_trivial > details.performance_materiality) {
      issues.push_back(field_error("ENGAGEMENT_CLEARLY_TRIVIAL_ABOVE_PERFORMANCE",
                                   "The clearly-trivial threshold cannot exceed performance materiality.",
                                   "details.clearlyTrivial"));
    }
  }
  // Equal figures pass. A nonpositive overall figure has been reported above, so the comparison is
  // skipped then.
  if (details.overall_materiality > zero && details.performance_materiality > details.overall_materiality) {
    issues.push_back(field_error("ENGAGEMENT_PERFORMANCE_ABOVE_OVERALL",
                                 "Performance materiality cannot exceed overall materiality.",
                                 "details.performanceMateriality"));
  }
  return issues;
}

// Must run after the last field change, since the fingerprint is computed from the engagement's
// contents. Code that edits an engagement directly has to call it too.
Result<void, ValidationIssue> refresh_engagement_fingerprint(engagement::Engagement& engagement) {
  return engagement::seal_engagement_fingerprint(engagement);
}

namespace {

// Wraps the single sealing issue in the list type that the change functions return.
Result<void, Issues> refresh_after_change(engagement::Engagement& engagement) {
  if (auto sealed = refresh_engagement_fingerprint(engagement); !sealed) return fail(Issues{std::move(sealed).error()});
  return ok();
}

}  // namespace

// Reports a blank id ahead of the issues in the details, all in one refusal, and builds nothing
// unless both are sound. The id is stored trimmed (" eng-1\t" becomes "eng-1"), whereas the
// details are stored as given.
Result<engagement::Engagement, Issues> new_engagement(std::string_view engagement_id,
                                                      engagement::EngagementDetails details) {
  Issues issues;
  const std::string_view id = trimmed(engagement_id);
  if (id.empty()) issues.push_back(missing("engagement id", "engagementId"));
  for (ValidationIssue& issue : validate_engagement_details(details)) issues.push_back(std::move(issue));
  if (!issues.empty()) return fail(std::move(issues));
  engagement::Engagement engagement;
  // The trimmed id is a view into the argument, so the engagement takes its own copy.
  engagement.engagement_id = std::string(id);
  engagement.details = std::move(details);
  if (auto sealed = refresh_engagement_fingerprint(engagement); !sealed) return fail(Issues{std::move(sealed).error()});
  return engagement;
}

namespace {

// The names of the accounts, in account order, whose project holds a retained
// finalised snapshot that `pins`, joined by ", ".
template <class Pins>
std::string pinning_account_names(const engagement::Engagement& engagement, Pins pins) {
  std::string names;
  for (const engagement::EngagementAccount& account : engagement.accounts) {
    if (!account.project) continue;
    bool pinned = false;
    for (const project::FinalisedSelectionSnapshot& snapshot : account.project->finalised_snapshots) {
      // Once one snapshot pins, the short circuit skips the predicate for the rest; an account is
      // named once however many of its snapshots match.
      pinned = pinned || pins(snapshot);
    }
    if (pinned) names += (names.empty() ? "" : ", ") + account.account_name;
  }
  return names;
}

// The refusal naming the pinning accounts, the rest of the sentence after them.
Issues pinned_by_evidence(const std::string& names, std::string_view rest) {
  // The rest follows the names directly, so it has to start with its own space.
  return Issues{field_error("ENGAGEMENT_LEDGER_PINNED_BY_EVIDENCE",
                            "Retained finalised runs on " + names + std::string(rest), "ledger")};
}

}  // namespace

// Replaces the ledger reference unless a retained snapshot was drawn from a different workbook.
// Only the workbook fingerprints are compared for that, so a reference with another ledger id but
// the same workbook still attaches.
Result<void, Issues> attach_ledger_to_engagement(engagement::Engagement& engagement,
                                                 engagement::EngagementLedgerRef reference,
                                                 const SectionScopeRevoker& revoke) {
  const std::string names = pinning_account_names(engagement, [&](const project::FinalisedSelectionSnapshot& snapshot) {
    return snapshot.accepted_import.import.workbook_fingerprint != reference.workbook_fingerprint;
  });
  if (!names.empty()) {
    return fail(pinned_by_evidence(
        names,
        " require their original GL source. Reopening does not release that evidence. A different GL cannot "
        "replace it in this engagement. Keep the current ledger; Replace GL can reread only the same unchanged "
        "source required by those runs. Review the retained sections before deciding how to handle a revised "
        "source."));
  }
  // Comes after the pin check, so a refused ledger costs no revision, and before the revoker, so a
  // revision at its limit leaves the projects untouched.
  LEDVIK_TRY_VOID(raise_revision(engagement));
  // A first ledger or a differing reference revokes; attaching an equal reference again leaves the
  // projects alone but still raises the revision. The comparison has to precede the move below,
  // which empties the new reference.
  if (!engagement.ledger || *engagement.ledger != reference) {
    for (engagement::EngagementAccount& account : engagement.accounts) {
      if (account.project) revoke(*account.project);
    }
  }
  engagement.ledger = std::move(reference);
  return refresh_after_change(engagement);
}

// Validation precedes the revision, so refused details leave both as they were. The new details
// replace the old ones whole, not field by field.
Result<void, Issues> update_engagement_details(engagement::Engagement& engagement,
                                               engagement::EngagementDetails details) {
  if (Issues issues = validate_engagement_details(details); !issues.empty()) return fail(std::move(issues));
  LEDVIK_TRY_VOID(raise_revision(engagement));
  engagement.details = std::move(details);
  return refresh_after_change(engagement);
}

// Refuses in a fixed order: unknown account, sample file already written, finalised evidence,
// revision at its limit. An account with both a file and evidence therefore reports the file. The
// folder is only looked at; nothing in it is deleted.
Result<void, Issues> remove_engagement_account(engagement::Engagement& engagement, std::string_view account_id,
                                               const std::filesystem::path& engagement_folder) {
  std::size_t position = 0;
  while (position < engagement.accounts.size() && engagement.accounts[position].account_id != account_id) ++position;
  if (position == engagement.accounts.size()) return fail(Issues{engagement::account_not_found(account_id)});
  const engagement::EngagementAccount& account = engagement.accounts[position];
  if (account.project && account.project->details.purpose) {
    // Not every purpose need have a packet file name; without one there is no file to look for and
    // this check passes.
    const auto packet = sample_transfer::sample_packet_file_name(*account.project->details.purpose);
    if (packet && regular_file_at(engagement_folder / std::string(*packet))) {
      return fail(Issues{account_issue("ACCOUNT_HAS_LINKED_WORKING_PAPER",
                                       "'" + account.account_name +
                                           "' cannot be removed. A sample has already been written for its working "
                                           "paper (" + std::string(*packet) +
                                           "). The section stays, and that file is left as it is.")});
    }
  }
  if (account.project && !account.project->finalised_snapshots.empty()) {
    return fail(Issues{account_issue("ACCOUNT_HAS_FINALISED_EVIDENCE",
                                     "'" + account.account_name +
                                         "' carries a finalised selection run. Removing it would delete immutable "
                                         "audit evidence.")});
  }
  LEDVIK_TRY_VOID(raise_revision(engagement));
  // Erasing shifts the later accounts down in their order and invalidates the account reference
  // taken above, which must not be used from here on.
  engagement.accounts.erase(engagement.accounts.begin() + static_cast<std::ptrdiff_t>(position));
  return refresh_after_change(engagement);
}

// Turns a JSON text or number into an exact decimal by way of text. Currency signs, spaces and
// thousands commas are dropped, so "R1,250,000.00" is read as 1250000.00. Booleans, nulls and
// objects count as missing.
Result<Decimal, CommandError> read_shared_materiality(const json::Value& value) {
  std::string text;
  if (const std::string* given = value.as_text()) {
    // Has to be tested before the commas are stripped: "1250,5" would otherwise be read as 12505.
    if (uses_decimal_comma(*given)) {
      return fail(coded_error(materiality_code, "The shared client paper has a materiality amount that cannot be read."));
    }
    text = *given;
  } else if (const std::uint64_t* u = value.as_unsigned()) {
    text = std::to_string(*u);
  } else if (const std::int64_t* i = value.as_signed()) {
    text = std::to_string(*i);
  } else if (const double* d = value.as_float()) {
    char buffer[400];
    // Fixed notation matters because the filter below drops letters and signs: 1e21 written as
    // "1e+21" would be read as 121. The longest fixed form of a finite double fits the buffer.
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, *d, std::chars_format::fixed);
    text.assign(buffer, written.ec == std::errc() ? written.ptr : buffer);
  } else {
    return fail(coded_error(materiality_code, "The shared client paper is missing a materiality amount."));
  }
  std::string kept;
  for (char c : text) {
    if ((c >= '0' && c <= '9') || c == '.') kept += c;
  }
  // Several full stops survive the filter, so it is the parse that refuses "1.2.3". Text without
  // digits or full stops leaves nothing and is refused as unreadable too.
  auto amount = Decimal::parse(kept);
  if (kept.empty() || !amount) {
    return fail(coded_error(materiality_code, "The shared client paper has a materiality amount that cannot be read."));
  }
  return std::move(amount).value();
}

// Adds the member's name to a refusal and keeps its code. The closing full stop moves to the end,
// giving "... cannot be read: "x" in "materiality"." for a member x.
Result<Decimal, CommandError> read_shared_materiality(const json::Value& value, std::string_view member) {
  auto amount = read_shared_materiality(value);
  if (amount) return amount;
  CommandError refused = std::move(amount).error();
  if (refused.message.ends_with('.')) refused.message.pop_back();
  refused.message += ": \"" + std::string(member) + "\" in \"materiality\".";
  return fail(std::move(refused));
}

Result<void, Issues> detach_ledger_from_engagement(engagement::Engagement& engagement,
                                                   const SectionScopeRevoker& revoke) {
  const std::string names =
      pinning_account_names(engagement, [](const project::FinalisedSelectionSnapshot&) { return true; });
  if (!names.empty()) {
    return fail(pinned_by_evidence(
        names,
        " require this GL source, so it cannot be removed. Reopening does not release that evidence. Keep the "
        "current ledger and review the retained sections; Replace GL can reread only the same unchanged source "
        "required by those runs."));
  }
  // No comparison of references is needed as in attaching: each account that has a project is
  // revoked.
  for (engagement::EngagementAccount& account : engagement.accounts) {
    if (account.project) revoke(*account.project);
  }
  engagement.ledger.reset();
  engagement.revision += 1;
  if (auto sealed = refresh_engagement_fingerprint(engagement); !sealed) return fail(Issues{std::move(sealed).error()});
  return ok();
}

}  // namespace ledvik::sample_planning::storage
