/*
 * Opens one file paper by joining the engagement's figures with the saved JSON, if a file is
 * there. Control runs from the blank check on the names to the engagement, then to the folder and
 * the saved file, and the first step that fails decides the sentence returned. A file that is
 * absent gives an opening without a paper, while one that is present but unusable fails the whole
 * opening.
 */
#include "paper/file_paper.hpp"

#include <system_error>

#include "engagement/client_engagement.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "shared_files/shared_files.hpp"

namespace ledvik::workpapers {
namespace fs = std::filesystem;

namespace {

// A missing member and one that is not text both answer false, so the text is dereferenced only
// after both checks.
bool text_member_is(const json::Value& value, std::string_view key, std::string_view expected) {
  const json::Value* member = value.find(key);
  return member != nullptr && member->is_text() && *member->as_text() == expected;
}

// Whether a file (not a folder) is at the path; false when that cannot be told.
bool file_is_there(const fs::path& path) {
  // The error_code form of status reports trouble through ec instead of throwing.
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  return !ec && status.type() != fs::file_type::not_found && status.type() != fs::file_type::directory;
}

// The saved paper when it can be used, else nothing.
std::optional<json::Value> usable_paper(const fs::path& path, const FilePaperKind& kind) {
  // The cap is applied while reading, so an oversized file is turned away before any parsing.
  auto bytes = read_file_capped(path, file_paper_read_limit);
  if (!bytes) return std::nullopt;
  auto value = json::read_strict_json_value(*bytes);
  if (!value || !matches_file_paper_kind(*value, kind)) return std::nullopt;
  return std::move(value).value();
}

}  // namespace

// The object check comes first, because the member lookups that follow are meant for an object.
bool matches_file_paper_kind(const json::Value& value, const FilePaperKind& kind) {
  return value.is_object() && text_member_is(value, "schema", kind.schema) && text_member_is(value, "kind", kind.kind);
}

// Takes "1234.5" through one decimal found and one zero added to "1234.50"; "500000" has no point,
// so it gains the point and two zeros.
std::string materiality_amount_text(const Decimal& amount) {
  Decimal rounded = amount.round_dp(2, RoundingMode::HalfEven);
  // A small negative such as -0.001 rounds to zero and could keep its sign, so the sign is dropped
  // before the text is made.
  if (rounded.is_zero()) rounded = rounded.abs();
  std::string text = rounded.to_text();
  const std::size_t point = text.find('.');
  const std::size_t decimals = point == std::string::npos ? 0 : text.size() - point - 1;
  if (point == std::string::npos) text += '.';
  // Rounding to two places keeps decimals at 2 or less; a larger count would wrap this unsigned
  // subtraction.
  text.append(2 - decimals, '0');
  return text;
}

Result<FilePaperOpening> open_file_paper(const fs::path& papers_root, std::string_view client_name,
                                         std::string_view year_end, const FilePaperKind& kind) {
  // Checked before any path is built from the names.
  if (text::is_blank(client_name) || text::is_blank(year_end)) {
    return fail(std::string(file_paper_no_client_message));
  }
  auto engagement = read_client_engagement(papers_root, client_name, year_end);
  if (!engagement) return fail(std::string("The engagement could not be read."));
  // The outer result tells a failed read, the inner one an engagement that does not exist.
  if (!*engagement) return fail(std::string("This client has no engagement yet. Create it in the Engagement Setup first."));
  const Engagement& record = **engagement;

  std::optional<json::Value> paper;
  auto folder = papers::engagement_folder(papers_root, client_name, year_end);
  const std::string unusable = "The saved " + std::string(kind.name) + " could not be read. It was left as it is.";
  if (!folder) return fail(unusable);
  const fs::path path = *folder / std::string(kind.file_name);
  if (file_is_there(path)) {
    paper = usable_paper(path, kind);
    if (!paper) return fail(unusable);
  }

  const Materiality& materiality = record.materiality;
  // Filled by position, and the three amounts are all strings, so a swapped pair would still
  // compile.
  return FilePaperOpening{record.client_name,
                          record.year_end,
                          materiality_amount_text(materiality.overall),
                          materiality_amount_text(materiality.performance),
                          materiality_amount_text(materiality.clearly_trivial),
                          record.preparer.full_name,
                          record.framework == ReportingFramework::Ifrs ? "ifrs" : "ifrsForSmes",
                          std::move(paper)};
}

}  // namespace ledvik::workpapers
