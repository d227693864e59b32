/*
 * Takes a saved engagement from its client name and year end to a checked folder, prepares the
 * environment for launching its working paper, and opens an engagement file through callbacks
 * supplied by the caller. The folder check returns a resolved path only when the engagement sits
 * directly under the papers root and its identity agrees. Opening yields a result whose notice can
 * be extended before it is turned into JSON. No state is kept between calls.
 */
#include "ledvik/sample_planning/working_paper/working_paper_opening.hpp"

#include <algorithm>
#include <array>
#include <system_error>
#include <utility>

#include "ledvik/core/date/date.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"

namespace ledvik::sample_planning::working_paper {

namespace {

// Destination on the left, returned kind on the right. The table is needed because no single
// spelling rule covers it: "finance-cost" becomes "financeCost" but "cash-and-bank" stays as it
// is. The array size must equal the number of rows, since a spare slot would hold empty text and
// match an empty destination.
constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kKinds = {{
    {"revenue", "revenue"},
    {"other-income", "otherIncome"},
    {"investment-income", "investmentIncome"},
    {"operating-gains", "operatingGains"},
    {"finance-cost", "financeCost"},
    {"cost-of-sales", "costOfSales"},
    {"operating-expenses", "operatingExpenses"},
    {"ppe", "ppe"},
    {"cash-and-bank", "cash-and-bank"},
}};

constexpr std::string_view kNotInFolder =
    "The saved engagement is no longer in this Ledvik folder. Reopen the correct client from Ledvik Audit.";

// The path's text with every byte sequence that is not UTF-8 replaced by U+FFFD.
std::string lossy_text(std::string_view bytes) {
  std::string out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::size_t length = text::utf8_sequence_length(bytes, i);
    // Zero means no valid sequence starts at this byte. One mark is written and one byte skipped,
    // so two bad bytes in a row give two marks and the loop still advances.
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(bytes.substr(i, length));
      i += length;
    }
  }
  return out;
}

}  // namespace

Result<std::string> working_paper_kind(std::string_view destination) {
  for (const auto& [name, kind] : kKinds) {
    if (name == destination) return std::string(kind);
  }
  return fail("Choose one of the supported working papers.");
}

Result<std::filesystem::path> check_saved_engagement(const std::filesystem::path& papers_root,
                                                     std::string_view client_name, std::string_view year_end) {
  const auto date = parse_iso(year_end);
  // Writing the date back and comparing accepts only the exact ISO spelling, whatever else the
  // parser might take, because year_end itself is used for the folder lookup below.
  if (!date || date->to_iso() != year_end || text::is_blank(client_name)) {
    return fail("Choose a valid saved engagement before opening its working paper.");
  }
  std::error_code error;
  // canonical() needs an existing path and resolves links. Both sides of the later comparison go
  // through it, so a papers root reached through a link still matches.
  const std::filesystem::path engagements = std::filesystem::canonical(papers_root / "engagements", error);
  if (error) return fail(std::string(kNotInFolder));
  auto folder = papers::engagement_folder(papers_root, client_name, year_end);
  if (!folder) return fail(std::string(kNotInFolder));
  const std::filesystem::path resolved = std::filesystem::canonical(*folder, error);
  if (error) return fail(std::string(kNotInFolder));
  const std::filesystem::path parent = resolved.parent_path();
  // Compares whole path components, so the folder must be a direct child of engagements. If
  // engagements/Beta links to /tmp/outside, the parent is /tmp and the check fails. The
  // four-iterator form also handles paths of different depth.
  if (!std::equal(parent.begin(), parent.end(), engagements.begin(), engagements.end()) ||
      !std::filesystem::is_directory(resolved, error)) {
    return fail("The saved engagement does not resolve inside this Ledvik folder.");
  }
  // Runs last, once the location is settled, and passes its own message on unchanged.
  LEDVIK_TRY_VOID(papers::check_engagement_identity(papers_root, client_name, year_end));
  return resolved;
}

std::map<std::string, std::string> working_paper_launch_environment(const std::filesystem::path& papers_root,
                                                                    std::string_view client_name,
                                                                    std::string_view year_end,
                                                                    std::string_view statement_kind) {
  std::map<std::string, std::string> environment;
  environment.emplace("LEDVIK_PAPERS_ROOT", papers_root.string());
  const std::string_view client = text::trim_white_space(client_name);
  const std::string_view year = text::trim_white_space(year_end);
  // Client and year are set together or not at all; a client with a blank year leaves both out.
  if (!client.empty() && !year.empty()) {
    environment.emplace("LEDVIK_ENGAGEMENT_CLIENT", std::string(client));
    environment.emplace("LEDVIK_ENGAGEMENT_YEAR_END", std::string(year));
  }
  const std::string_view kind = text::trim_white_space(statement_kind);
  if (!kind.empty()) environment.emplace("LEDVIK_STATEMENT_KIND", std::string(kind));
  return environment;
}

Result<EngagementOpenResult, errors::CommandError> open_project_at_path(const std::filesystem::path& path,
                                                                        const EngagementOpener& opener) {
  // The refusal comes before the opener runs, so a shared client paper is never opened here. The
  // callback is optional, and without it this step is skipped.
  if (opener.reject_shared_client_paper) LEDVIK_TRY_VOID(opener.reject_shared_client_paper(path));
  // Calling an empty std::function would throw, so an absent opener becomes an ordinary error.
  if (!opener.open_with_recovery) {
    return fail(errors::CommandError("AUDIT_ENGAGEMENT_READ_FAILED", "The engagement could not be opened."));
  }
  auto opened = opener.open_with_recovery(path);
  // Only the code and message are carried over; other details of the opener's error are dropped.
  if (!opened) return fail(errors::CommandError(opened.error().code, opened.error().message));
  // Replaces any path the opener set. With invalid bytes replaced this is text for display and
  // JSON, and may no longer name the file on disk.
  opened->path = lossy_text(path.string());
  return std::move(opened).value();
}

void add_recovery_notice(EngagementOpenResult& result, std::string_view text) {
  // A blank notice counts as none, so the new text does not start with a stray space. Otherwise
  // the old notice is trimmed and joined by one space.
  if (result.recovery_notice && !text::is_blank(*result.recovery_notice)) {
    result.recovery_notice = std::string(text::trim_white_space(*result.recovery_notice)) + " " + std::string(text);
  } else {
    result.recovery_notice = std::string(text);
  }
}

json::Value engagement_open_result_to_value(const EngagementOpenResult& result) {
  // Absent text is written as null, so the key is present either way.
  auto text_or_null = [](const std::optional<std::string>& t) { return t ? json::Value(*t) : json::Value(nullptr); };
  json::Object out;
  out.emplace("path", json::Value(result.path));
  out.emplace("engagement", result.engagement);
  out.emplace("recoveryNotice", text_or_null(result.recovery_notice));
  out.emplace("recoveredFromBackup", json::Value(result.recovered_from_backup));
  out.emplace("corruptEvidenceFileName", text_or_null(result.corrupt_evidence_file_name));
  return json::Value(std::move(out));
}

}  // namespace ledvik::sample_planning::working_paper
