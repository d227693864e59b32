/*
 * Turns a file named by a request into a paper's journals. `import_journals_file` vets the path,
 * reads the bytes once and lets the extension choose the route. JSON text goes through
 * `import_json`, which first turns a saved engagement into packet text, then settles whose sample
 * it is, and only then has the packet imported. Other bytes go to the workbook reader. The routes
 * meet again where the file name and import date are set, so a failure on either leaves no partial
 * result.
 */
#include "journal_sample/file_import.hpp"

#include <cstdio>
#include <ctime>
#include <span>
#include <utility>
#include <vector>

#include "journal_sample/engagement_backup.hpp"
#include "journal_sample/engagement_conversion.hpp"
#include "journal_sample/import.hpp"
#include "journal_sample/journal_workbook.hpp"
#include "journal_sample/packet.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/platform/files/regular_file.hpp"

namespace ledvik::records_review {

using program_kit::CommandError;

CommandError sample_identity_mismatch(SampleOrigin origin, std::string_view entity_name, std::string_view year_end) {
  const char* where = origin == SampleOrigin::EngagementFolder ? "in this folder" : "you selected";
  return {"SAMPLE_JSON_READ_FAILED", std::string("The journal sample ") + where + " is for " +
                                         std::string(entity_name) + ", " + display_date(year_end) +
                                         ", not this paper's client and year end. Nothing was imported. Export the "
                                         "sample for this engagement from Journal Picker."};
}

CommandError sample_confirmation_required() {
  return {"JOURNAL_SAMPLE_ASSOCIATION_CONFIRMATION_REQUIRED",
          "This older journal sample has no client or year end. Confirm that it belongs to this paper before "
          "importing it."};
}

std::string display_date(std::string_view text) {
  const std::size_t first = text.find('-');
  if (first == std::string_view::npos) return std::string(text);
  const std::size_t second = text.find('-', first + 1);
  // Exactly two hyphens are needed. "2024-06-30" has them at 4 and 7, so its parts are "2024",
  // "06" and "30" and the result is "30/06/2024". The parts are not checked to be digits.
  if (second == std::string_view::npos || text.find('-', second + 1) != std::string_view::npos) {
    return std::string(text);
  }
  return std::string(text.substr(second + 1)) + "/" + std::string(text.substr(first + 1, second - first - 1)) + "/" +
         std::string(text.substr(0, first));
}

std::string today_utc_date(std::chrono::system_clock::time_point now) {
  // `floor` rounds towards the earlier day, so a moment one second before the 1970 epoch gives
  // 1969-12-31; rounding towards zero would give 1970-01-01.
  const std::chrono::year_month_day day{std::chrono::floor<std::chrono::days>(now)};
  char out[16];
  std::snprintf(out, sizeof out, "%04d-%02u-%02u", static_cast<int>(day.year()), static_cast<unsigned>(day.month()),
                static_cast<unsigned>(day.day()));
  return out;
}

bool is_engagement_backup(std::string_view text) {
  auto value = json::read_strict_json_value(text);
  // Text that does not parse counts as no backup, so `import_json` passes it on unchanged and
  // `read_packet_identity` reports the error.
  if (!value || !value->is_object()) return false;
  const json::Value* kind = value->find("kind");
  const std::string* tag = kind != nullptr ? kind->as_text() : nullptr;
  return tag != nullptr && (*tag == kEngagementKindV1 || *tag == kEngagementKindV2);
}

Result<std::optional<PacketIdentity>, CommandError> read_packet_identity(std::string_view text) {
  auto value = json::read_strict_json_value(text);
  if (!value) return fail(sample_not_a_packet());
  const json::Value* engagement = value->is_object() ? value->find("engagement") : nullptr;
  if (engagement == nullptr || !engagement->is_object()) return std::optional<PacketIdentity>{};
  // A member that is absent or not a text becomes an empty string, but the identity still exists.
  // A numeric "yearEnd" is therefore compared as "" and refused as a mismatch against
  // "2024-06-30"; it does not lead to the confirmation question.
  auto trimmed_member = [&](std::string_view key) {
    const json::Value* member = engagement->find(key);
    const std::string* text_value = member != nullptr ? member->as_text() : nullptr;
    return text_value != nullptr ? std::string(text::trim_white_space(*text_value)) : std::string();
  };
  return std::optional<PacketIdentity>(PacketIdentity{trimmed_member("entityName"), trimmed_member("yearEnd")});
}

namespace {

bool has_json_extension(const std::filesystem::path& name) {
  // The extension includes its dot, hence five characters. The size test must come first, because
  // `substr(1)` throws on an empty extension.
  const std::string extension = name.extension().string();
  return extension.size() == 5 && text::equals_ignore_ascii_case(std::string_view(extension).substr(1), "json");
}

Result<JournalsImport, CommandError> import_json(std::string text, const JournalsFileRequest& request) {
  if (is_engagement_backup(text)) {
    auto converted = convert_engagement_backup(text);
    if (!converted) return fail(std::move(converted).error());
    text = std::move(converted).value();
  }
  LEDVIK_TRY(std::optional<PacketIdentity> identity, read_packet_identity(text));
  // Confirmation counts only when the packet has no identity; it does not override a mismatch.
  // Names match when their folder slugs are equal, while year ends must be the same text after
  // trimming, so "30/06/2024" does not match "2024-06-30".
  if (!identity) {
    if (!request.association_confirmed) return fail(sample_confirmation_required());
  } else if (papers::client_folder_slug(identity->entity_name) != papers::client_folder_slug(request.client_name) ||
             identity->year_end != text::trim_white_space(request.year_end)) {
    return fail(sample_identity_mismatch(request.origin, identity->entity_name, identity->year_end));
  }
  auto imported = import_sample_packet(text);
  if (!imported) return fail(std::move(imported).error());
  JournalsImport journals;
  journals.buckets = std::move(imported->buckets);
  journals.source_receipt = std::move(imported->source_receipt);
  journals.routine_count = imported->routine_count;
  return journals;
}

}  // namespace

Result<JournalsImport, CommandError> import_journals_file(const JournalsFileRequest& request,
                                                          const std::function<std::string()>& today) {
  const std::filesystem::path name = request.path.filename();
  const std::string name_text = name.string();
  // A path that ends in a separator has an empty last component and is refused here.
  if (name_text.empty() || !text::is_valid_utf8(name_text)) return fail(journal_workbook_read_failed());
  // A relative path would name a file wherever the program happens to run.
  if (!request.path.is_absolute()) return fail(journal_workbook_read_failed());
  auto bytes = platform::read_regular_file(request.path, kJournalFileLimit);
  if (!bytes) return fail(journal_workbook_read_failed());

  JournalsImport journals;
  if (has_json_extension(name)) {
    LEDVIK_TRY(journals, import_json(std::move(bytes).value(), request));
  } else {
    const std::string& content = *bytes;
    // The span only views the text held by `bytes`, which must stay alive and unmoved until the
    // workbook is read.
    const std::span<const std::uint8_t> raw(reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
    LEDVIK_TRY(journals.buckets, import_journal_workbook(raw));
  }
  // Set after the branches because the JSON route assigns `journals` as a whole and would
  // overwrite anything stored earlier.
  journals.source_file_name = name_text;
  journals.imported_at = today();
  return journals;
}

}  // namespace ledvik::records_review
