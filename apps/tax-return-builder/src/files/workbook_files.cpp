/*
 * Keeps tax workbooks as JSON files, one for each id, with a .bak beside it and a .corrupt copy
 * when a damaged file has to make way. Bytes become a record only through parse_workbook_file,
 * which is also the save guard's check, so listing, loading and saving agree on what is readable.
 * Loads and saves describe their files through own_workbook_file and share one lock. The revision
 * that a load or save hands out comes back as expected, so a save over another window's work is
 * refused. Listing repairs nothing; recovery belongs to load_workbook.
 */
#include "files/workbook_files.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <span>
#include <system_error>
#include <utility>

#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/records/instant.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/platform/folders/known_folders.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"
#include "ledvik/program_kit/stored_files/member_kinds.hpp"
#include "ledvik/program_kit/stored_files/damaged_file.hpp"
#include "ledvik/program_kit/stored_files/save_guard.hpp"

namespace ledvik::tax_return_builder {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view not_a_document_text =
    "Cannot parse workbook JSON: the file holds no tax workbook (its workbook member is not a record)";

// The members of a tax workbook the page reads, each of the kind it reads
// them as (an amount may be stored as text: the page reads it as one).
namespace leaf = program_kit;
constexpr leaf::MemberRule document_rules[] = {
    {"disclaimerAccepted", leaf::Leaf::Boolean},   {"setupComplete", leaf::Leaf::Boolean},
    {"companyName", leaf::Leaf::Text},             {"responsiblePerson", leaf::Leaf::TextOrNull},
    {"financialYearEnd", leaf::Leaf::Text},        {"taxRate", leaf::Leaf::AmountOrNull},
    {"priorYearTaxRate", leaf::Leaf::AmountOrNull}, {"taxRules", leaf::Leaf::Record},
    {"currentPage", leaf::Leaf::TextOrNull},       {"currentTax", leaf::Leaf::Record},
    {"deferredTax", leaf::Leaf::Record},           {"reconciliation", leaf::Leaf::Record},
    {"reviewAcceptances", leaf::Leaf::ListOfRecords},
};
constexpr leaf::MemberRule tax_rules_rules[] = {
    {"assessedLossFixedThreshold", leaf::Leaf::AmountOrNull},
    {"assessedLossPercentageLimit", leaf::Leaf::AmountOrNull},
    {"declarationAccepted", leaf::Leaf::Boolean},
    {"declarationAcceptedAt", leaf::Leaf::TextOrNull},
};
// Of the records named here, document_fault looks further into taxBalance alone. The others, such
// as cgt and donations, have to be records and no more.
constexpr leaf::MemberRule current_tax_rules[] = {
    {"accountingProfit", leaf::Leaf::AmountOrNull},   {"assessedLossBroughtForward", leaf::Leaf::AmountOrNull},
    {"assessedLossLimitBase", leaf::Leaf::TextOrNull}, {"assessedLossDeferredTax", leaf::Leaf::Record},
    {"permanentDifferences", leaf::Leaf::ListOfRecords}, {"temporaryDifferences", leaf::Leaf::ListOfRecords},
    {"cgt", leaf::Leaf::Record},                      {"donations", leaf::Leaf::Record},
    {"doubtfulDebts", leaf::Leaf::Record},            {"capitalDevelopment", leaf::Leaf::Record},
    {"s6quat", leaf::Leaf::Record},                   {"taxBalance", leaf::Leaf::Record},
    {"disposalCgtExplainerSeen", leaf::Leaf::Boolean},
};
// One table serves the rows of both permanentDifferences and temporaryDifferences. Only id,
// isCustom and generatedCalcLines have rules without a null form, so a row with a null amount or
// description still passes.
constexpr leaf::MemberRule adjustment_line_rules[] = {
    {"id", leaf::Leaf::Text},                 {"description", leaf::Leaf::TextOrNull},
    {"amount", leaf::Leaf::AmountOrNull},     {"group", leaf::Leaf::TextOrNull},
    {"subcategory", leaf::Leaf::TextOrNull},  {"actReference", leaf::Leaf::TextOrNull},
    {"treatment", leaf::Leaf::TextOrNull},    {"direction", leaf::Leaf::TextOrNull},
    {"reason", leaf::Leaf::TextOrNull},       {"notes", leaf::Leaf::TextOrNull},
    {"isCustom", leaf::Leaf::Boolean},        {"optionLabel", leaf::Leaf::TextOrNull},
    {"calcOutputType", leaf::Leaf::TextOrNull}, {"generatedCalcLines", leaf::Leaf::ListOfText},
    {"amountSign", leaf::Leaf::AmountOrNull}, {"movementGroupId", leaf::Leaf::TextOrNull},
    {"generatedIndex", leaf::Leaf::AmountOrNull}, {"deferredLinkKey", leaf::Leaf::TextOrNull},
};
constexpr leaf::MemberRule tax_balance_rules[] = {
    {"openingTaxBalance", leaf::Leaf::AmountOrNull}, {"interest", leaf::Leaf::AmountOrNull},
    {"priorYearRefundOrPayment", leaf::Leaf::AmountOrNull}, {"priorYearBalance", leaf::Leaf::AmountOrNull},
    {"priorYearUnderProvision", leaf::Leaf::AmountOrNull}, {"provisional1", leaf::Leaf::AmountOrNull},
    {"provisional2", leaf::Leaf::AmountOrNull},      {"withholdingTax", leaf::Leaf::AmountOrNull},
};
constexpr leaf::MemberRule deferred_tax_rules[] = {
    {"items", leaf::Leaf::ListOfRecords},
    {"schedule", leaf::Leaf::ListOfRecords},
    {"priorYearReview", leaf::Leaf::ListOfRecords},
};
constexpr leaf::MemberRule reconciliation_rules[] = {{"preparerItems", leaf::Leaf::ListOfRecords}};
constexpr leaf::MemberRule preparer_item_rules[] = {
    {"id", leaf::Leaf::Text},
    {"label", leaf::Leaf::TextOrNull},
    {"reason", leaf::Leaf::TextOrNull},
    {"amount", leaf::Leaf::AmountOrNull},
};

// Each record of a list member judged by its rules.
std::optional<std::string> rows_fault(const json::Value& holder, std::string_view member, std::string_view row_name,
                                      std::span<const leaf::MemberRule> rules, const std::string& whose) {
  const json::Value* list = holder.find(member);
  const json::Array* rows = list != nullptr ? list->as_array() : nullptr;
  // An absent member, or one that is no list, is passed over here because document_fault has
  // already run the holder's own rules, which judge the kind of the list itself.
  if (rows == nullptr) return std::nullopt;
  std::size_t index = 0;
  for (const json::Value& row : *rows) {
    // Rows are counted from 1 for the message, so a fault in the first entry is told as row 1 of
    // the temporaryDifferences of the workbook's currentTax.
    ++index;
    const std::string where =
        std::string(row_name) + " " + std::to_string(index) + " of the " + std::string(member) + " of " + whose;
    if (auto fault = leaf::member_kind_fault(row, rules, where)) return fault;
  }
  return std::nullopt;
}

// Why a tax workbook document is not one the page reads as it is; none when it is.
std::optional<std::string> document_fault(const json::Value& document) {
  // Works from the outside in and stops at the first fault. A holder's own rules run before its
  // inner records are looked at, so the words name the outermost member that is wrong. A document
  // without taxRules or reconciliation gets no fault from their tables.
  if (auto fault = leaf::member_kind_fault(document, document_rules, "the workbook")) return fault;
  if (const json::Value* rules = document.find("taxRules")) {
    if (auto fault = leaf::member_kind_fault(*rules, tax_rules_rules, "the workbook's taxRules")) return fault;
  }
  if (const json::Value* current = document.find("currentTax")) {
    const std::string whose = "the workbook's currentTax";
    if (auto fault = leaf::member_kind_fault(*current, current_tax_rules, whose)) return fault;
    for (std::string_view list : {"permanentDifferences", "temporaryDifferences"}) {
      if (auto fault = rows_fault(*current, list, "row", adjustment_line_rules, whose)) return fault;
    }
    if (const json::Value* balance = current->find("taxBalance")) {
      if (auto fault = leaf::member_kind_fault(*balance, tax_balance_rules, whose + "'s taxBalance")) return fault;
    }
  }
  // The rules end at the three lists of deferredTax. Unlike the difference rows and preparerItems,
  // the rows in these lists are not put through rows_fault.
  if (const json::Value* deferred = document.find("deferredTax")) {
    if (auto fault = leaf::member_kind_fault(*deferred, deferred_tax_rules, "the workbook's deferredTax")) return fault;
  }
  if (const json::Value* reconciliation = document.find("reconciliation")) {
    const std::string whose = "the workbook's reconciliation";
    if (auto fault = leaf::member_kind_fault(*reconciliation, reconciliation_rules, whose)) return fault;
    if (auto fault = rows_fault(*reconciliation, "preparerItems", "item", preparer_item_rules, whose)) return fault;
  }
  return std::nullopt;
}

// Takes the record by value and moves its texts out, so the caller gives the record up and the
// large document is dropped here. The values fill TaxWorkbookSummary by position, so their order
// has to follow its fields.
TaxWorkbookSummary summary_of(TaxWorkbookFile file) {
  return {std::move(file.id),          std::move(file.entity_name), std::move(file.year_of_assessment),
          std::move(file.schema_version), std::move(file.created_at), std::move(file.updated_at)};
}

// The text a workbook file is written with: never larger than a stored
// workbook is read, for such a file would not open again.
Result<std::string, std::string> workbook_file_text(const json::Value& value) {
  auto text = json::to_pretty_text(value);
  if (!text) return fail("Serialisation error: " + text.error());
  // The size judged is that of the indented text that goes to disk. A text of exactly the limit
  // passes; one byte more is refused.
  if (text->size() > stored_workbook_limit) return fail(workbook_too_large_text());
  return std::move(*text);
}

// A file exists when its metadata can be read.
bool file_exists(const fs::path& path) {
  std::error_code error;
  // This form reports through the error code instead of throwing. It follows symbolic links, so a
  // link whose target is gone counts as absent.
  const fs::file_status status = fs::status(path, error);
  return !error && status.type() != fs::file_type::not_found;
}

// Compares with the ASCII ranges directly, so the answer does not change with the locale, as that
// of std::isalnum can, and a byte outside ASCII is refused.
bool is_id_character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// The summary text of a document member: the trimmed text, or the fallback
// when the member is not a text or is blank.
std::string summary_text(const json::Value& document, std::string_view member, std::string_view fallback) {
  const json::Value* value = document.find(member);
  const std::string* text = value != nullptr ? value->as_text() : nullptr;
  if (text == nullptr) return std::string(fallback);
  const std::string_view trimmed = text::trim_white_space(*text);
  return trimmed.empty() ? std::string(fallback) : std::string(trimmed);
}

// Keeps an unreadable main file beside it, byte for byte, before anything is
// written over it (a copy an earlier recovery kept stays as it is); answers
// where it is kept. `how` says whether the file leaves its place.
Result<fs::path, std::string> preserve_damaged(const fs::path& main, program_kit::DamagedFile how) {
  auto kept = program_kit::keep_damaged_file(main, stored_workbook_limit, how);
  if (!kept) return fail("Cannot preserve the damaged workbook before recovery: " + kept.error());
  // keep_damaged_file can succeed without naming a path, and then the .corrupt sibling is
  // answered.
  return kept->value_or(sibling_path(main, "corrupt"));
}

// Writes the backup's parsed record out anew instead of copying the bytes of the .bak. The
// restored main file therefore has the program's own layout and passes the size check again, and
// the .bak stays as it is.
Result<void, std::string> restore_from(const fs::path& main, const TaxWorkbookFile& kept) {
  return write_file_atomically(main, records::record_to_value(kept));
}

// Gives parse_workbook_file the form the guard asks for: nothing when the bytes read, the reason
// when they do not. A stored file is thereby judged damaged by the same test that opens it.
std::optional<std::string> workbook_bytes_fault(std::string_view bytes) {
  auto read = parse_workbook_file(bytes);
  if (read) return std::nullopt;
  return std::move(read.error());
}

// Ties a main path to its size limit, its reading check and its .bak in one place. Loads, saves
// and locked steps all describe the workbook through this function, so they name the same files to
// the guard.
program_kit::OwnFile own_workbook_file(const fs::path& main) {
  return program_kit::OwnFile{main, stored_workbook_limit, workbook_bytes_fault, sibling_path(main, "bak")};
}

// A guard failure of a load or a recovery step, in words.
std::string locked_failure_words(const program_kit::SaveFailure& failure) {
  // A Composing reason is passed on without the prefix, so a message already worded in full does
  // not get a second opening.
  if (failure.kind == program_kit::SaveRefusal::Composing) return failure.reason;
  return "Cannot open workbook: " + failure.reason;
}

// Runs a step of the program's own on a workbook's files under the lock
// every save and load of them takes.
template <class T, class Step>
Result<T, std::string> under_guard_lock(const fs::path& main, Step step) {
  // T has to be named by the caller, because it cannot be deduced from the arguments. The steps
  // given here read and write the files directly; they do not call save_own_file or load_own_file,
  // which take the same lock.
  return program_kit::answer_with_own_files_locked<T>({own_workbook_file(main)}, step, locked_failure_words);
}

std::string save_failure_words(const fs::path& main, const program_kit::SaveFailure& failure) {
  using program_kit::SaveRefusal;
  // Every kind but Failed returns from its own case. Failed goes on to the test after the switch,
  // where the file named in the failure tells a backup that could not be written from any other
  // trouble. With no default case, a compiler can warn when a new kind is left out.
  switch (failure.kind) {
    case SaveRefusal::Stale:
      return stale_save_text();
    case SaveRefusal::StoredDamaged:
      return "Cannot save workbook: the saved workbook '" + main.string() +
             "' could not be read, so it was kept as it is and not replaced. " + failure.reason;
    case SaveRefusal::WouldNotRead:
      return "Cannot save workbook: the window sent no tax workbook this program reads (" + failure.reason +
             "); nothing was changed.";
    case SaveRefusal::TooLarge:
      return "Cannot serialise workbook: " + workbook_too_large_text();
    case SaveRefusal::Composing:
      return failure.reason;
    case SaveRefusal::DiskFull:
      return "Cannot save workbook: the disk is full. Free some space on it, then save again; nothing was changed.";
    case SaveRefusal::Failed:
      break;
  }
  if (failure.file && *failure.file == sibling_path(main, "bak")) {
    return "Cannot preserve the prior valid workbook backup: " + failure.reason;
  }
  return failure.reason;
}

// Keeps an unreadable main file byte for byte as `.corrupt` and moves it out
// of the way, so a save may start the workbook afresh; refused, with nothing
// moved, when the file reads by now (another window restored or saved it).
Result<bool, std::string> keep_damaged_aside(const fs::path& main) {
  return under_guard_lock<bool>(main, [&]() -> Result<bool, std::string> {
    // Both tests are made under the lock, because the refusal that led here came from an earlier
    // step and the file may have changed since. Answering false makes save_workbook keep its
    // refusal instead of saving over a file that now reads.
    if (!file_exists(main) || read_workbook_file(main)) return false;
    // Move and not Copy: the place has to be empty, because the save that follows is made as a
    // first save.
    auto kept = preserve_damaged(main, program_kit::DamagedFile::Move);
    if (!kept) return fail(std::move(kept.error()));
    return true;
  });
}

}  // namespace

// ---- Paths ---------------------------------------------------------------------------

Result<fs::path, std::string> workbook_directory() {
  // This only names the folder and creates nothing. The saving functions make it, and
  // list_workbooks takes a missing one for an empty list.
  const std::optional<fs::path> roaming = platform::roaming_app_data();
  if (!roaming) {
    return fail(std::string(
        "Cannot resolve workbook directory: the roaming application-data folder cannot be named"));
  }
  return *roaming / program_identifier / workbook_folder_name;
}

void remove_abandoned_workbook_temporaries() {
  // When the folder cannot be named there is nothing to clear, and no failure is reported.
  if (auto folder = workbook_directory()) files::remove_stale_temporaries_in(*folder);
}

Result<fs::path, std::string> workbook_path(const fs::path& folder, std::string_view id) {
  // White space around the id is dropped first, so an id with a blank on either side leads to the
  // same file as the bare id. The empty test is needed on its own, since all_of is true for an
  // empty range. Dots and slashes are refused, so an id such as ../x cannot lead out of the
  // folder.
  const std::string_view trimmed = text::trim_white_space(id);
  if (trimmed.empty()) return fail(std::string("Workbook id is required."));
  if (!std::all_of(trimmed.begin(), trimmed.end(), is_id_character)) {
    return fail(std::string("Workbook id contains unsupported characters."));
  }
  return folder / (std::string(trimmed) + std::string(workbook_extension));
}

fs::path sibling_path(const fs::path& path, std::string_view extension) {
  // The ending is added after the whole file name and replaces nothing: a.b with bak gives a.b.bak
  // in the same folder. A name that is empty or not valid UTF-8 is replaced by workbook, giving
  // workbook.bak. Saving, recovery, listing and deleting all find the backup through this rule, so
  // a change here would leave existing backups unfound.
  std::string name = path.filename().string();
  if (name.empty() || !text::is_valid_utf8(name)) name = "workbook";
  return path.parent_path() / (name + "." + std::string(extension));
}

// ---- Reading and writing one file -------------------------------------------------

Result<TaxWorkbookFile, std::string> read_workbook_file(const fs::path& path) {
  auto bytes = platform::read_regular_file(path, stored_workbook_limit);
  if (!bytes) return fail("Cannot read workbook: " + bytes.error().message);
  return parse_workbook_file(*bytes);
}

Result<TaxWorkbookFile, std::string> parse_workbook_file(std::string_view bytes) {
  // The tests go from coarse to fine: the encoding, the JSON and its record, the workbook member
  // being an object, then the kinds of its members. The object test comes before document_fault,
  // which looks members up by name. A record is handed out only when all four pass.
  if (!text::is_valid_utf8(bytes)) {
    return fail(std::string("Cannot parse workbook JSON: stream did not contain valid UTF-8"));
  }
  auto record = records::read_record_from_text<TaxWorkbookFile>(bytes);
  if (!record) return fail("Cannot parse workbook JSON: " + record.error());
  if (!record->workbook.is_object()) return fail(std::string(not_a_document_text));
  if (auto fault = document_fault(record->workbook)) {
    return fail("Cannot parse workbook JSON: the file holds no tax workbook as this program reads it (" + *fault + ")");
  }
  return std::move(*record);
}

std::string workbook_too_large_text() {
  // Shifting right by 20 divides by 1,048,576 and drops the remainder, so a limit of 67,108,864
  // bytes, for instance, would be told as 64 MiB.
  return "the workbook file would be larger than " + std::to_string(stored_workbook_limit >> 20) +
         " MiB, the largest workbook file the program reads; nothing was changed.";
}

// This compares no revision and makes no backup, unlike a save through save_own_file. restore_from
// calls it from the recovery, which already holds the lock.
Result<void, std::string> write_file_atomically(const fs::path& path, const json::Value& value) {
  LEDVIK_TRY(std::string text, workbook_file_text(value));
  auto written = files::write_file_atomic(path, text);
  if (!written) return fail(std::move(written.error()));
  return ok();
}

TaxWorkbookFile build_workbook_record(std::optional<std::string> id, std::optional<std::string> created_at,
                                      json::Value document) {
  TaxWorkbookFile record;
  record.id = id ? std::move(*id) : new_workbook_id();
  // The clock is read once for both times, so a record given no creation time has created_at equal
  // to updated_at. save_workbook also passes none and puts the stored time in later.
  const std::string now = timestamp_now();
  record.entity_name = summary_text(document, "companyName", "Demo");
  record.year_of_assessment = summary_text(document, "financialYearEnd", "Not set");
  record.schema_version = std::string(schema_version);
  record.created_at = created_at ? std::move(*created_at) : now;
  record.updated_at = now;
  // The document is moved last, because both summary texts above are read from it.
  record.workbook = std::move(document);
  return record;
}

// Serves first saves: the text is made before the guard is called and the stored bytes are
// ignored, so the record's own created_at stands. The .bak path goes to save_own_file within the
// OwnFile; nothing here writes it. The text answered is what callers hand on as the new revision.
Result<std::string, std::string> write_workbook_with_backup(const fs::path& folder, const TaxWorkbookFile& record,
                                                            const std::optional<std::string>& read_revision) {
  LEDVIK_TRY(fs::path main, workbook_path(folder, record.id));
  if (!record.workbook.is_object()) {
    return fail("Cannot save workbook: the window sent no tax workbook (it is not a record); nothing was changed.");
  }
  // The new file's text first: one that cannot be kept leaves both files as they are.
  auto text = workbook_file_text(records::record_to_value(record));
  if (!text) return fail("Cannot serialise workbook: " + text.error());
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return fail("Cannot create directory: " + error.message());
  // An empty text counts as no revision, so it is not compared as if it were a digest.
  const std::optional<std::string> read =
      read_revision && !read_revision->empty() ? read_revision : std::optional<std::string>();
  auto saved = program_kit::save_own_file(
      own_workbook_file(main), program_kit::revision_by_digest, read,
      [&](const std::optional<std::string>&) -> Result<std::string, std::string> { return *text; });
  if (!saved) return fail(save_failure_words(main, saved.error()));
  return std::move(*saved);
}

// ---- The five operations ------------------------------------------------------------

Result<WorkbookList, std::string> list_workbooks(const fs::path& folder) {
  WorkbookList out;
  // A folder that does not exist yet means that nothing has been saved, which is an empty list and
  // not a failure.
  if (!file_exists(folder)) return out;
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return fail("Cannot list tax workbooks: " + error.message());
  for (; entries != fs::directory_iterator(); entries.increment(error)) {
    if (error) return fail("Cannot inspect tax workbook: " + error.message());
    const fs::path path = entries->path();
    const std::string name = path.filename().string();
    // The ending is matched at the end of the whole name, where the copies named by sibling_path
    // carry a further ending such as .bak.
    if (!text::is_valid_utf8(name) || !name.ends_with(workbook_extension)) continue;
    auto file = read_workbook_file(path);
    // One unreadable file does not end the listing. It is counted, told with its reason, and its
    // backup is read so the reply can show what a load could restore. Nothing on disk is changed
    // here.
    if (!file) {
      ++out.skipped_count;
      std::fprintf(stderr, "Skipping unreadable tax workbook '%s': %s\n", path.c_str(), file.error().c_str());
      // Cutting the extension off gives back the id from which workbook_path made the name. The
      // ending was matched above, so the length cannot go below zero.
      DamagedWorkbook damaged{name.substr(0, name.size() - workbook_extension.size()), path.string(), file.error(), {}};
      const fs::path backup = sibling_path(path, "bak");
      if (file_exists(backup)) {
        if (auto kept = read_workbook_file(backup)) damaged.backup = summary_of(std::move(*kept));
      }
      out.damaged.push_back(std::move(damaged));
      continue;
    }
    out.workbooks.push_back(summary_of(std::move(*file)));
  }
  // A failed increment sets the iterator to the end, so the loop can finish with an error still
  // set. Without this test a list cut short would pass for a whole one.
  if (error) return fail("Cannot inspect tax workbook: " + error.message());
  // Newest first. The times are compared as text, which works for times in one RFC 3339 form
  // because the larger units come first: 2026-03-02 is placed before 2026-02-28. timestamp_now
  // keeps whole seconds, so equal times can occur, and the stable sort leaves those in the order
  // the folder gave them.
  std::stable_sort(out.workbooks.begin(), out.workbooks.end(),
                   [](const TaxWorkbookSummary& a, const TaxWorkbookSummary& b) { return a.updated_at > b.updated_at; });
  return out;
}

Result<TaxWorkbookFile, std::string> create_workbook(const fs::path& folder, json::Value document,
                                                     std::string* revision) {
  TaxWorkbookFile record = build_workbook_record(std::nullopt, std::nullopt, std::move(document));
  LEDVIK_TRY(std::string saved, write_workbook_with_backup(folder, record, std::nullopt));
  // The revision is handed out only after the save has succeeded; a caller that does not need it
  // passes null.
  if (revision != nullptr) *revision = std::move(saved);
  return record;
}

namespace {

// The load's own recovery, run under the guard's lock: a damaged main file
// is kept as `.corrupt` and its readable backup restored; a missing one is
// restored from its backup.
Result<TaxWorkbookFile, std::string> recover_under_lock(const fs::path& main, const std::string& shown) {
  const fs::path backup = sibling_path(main, "bak");
  if (file_exists(main)) {
    auto current = read_workbook_file(main);
    // The file is read again because the failed load ended before this lock was taken. Another
    // window may have saved or restored it since, and a file that reads must not be replaced by an
    // older backup.
    if (current) return std::move(*current);
    const std::string active_error = current.error();
    if (!file_exists(backup)) {
      return fail("Tax workbook '" + shown + "' could not be opened and no valid backup is available. " +
                  active_error);
    }
    // The backup is read before the main file is touched. When it does not read either, both files
    // stay as they are and both reasons are told.
    auto kept = read_workbook_file(backup);
    if (!kept) {
      return fail("Tax workbook '" + shown + "' could not be opened and its backup is also unreadable. Active error: " +
                  active_error + " Backup error: " + kept.error());
    }
    // The damaged bytes are kept before the restore, and a failure here returns before anything is
    // overwritten. Copy leaves the main file in its place until the atomic write replaces it.
    LEDVIK_TRY(fs::path corrupt, preserve_damaged(main, program_kit::DamagedFile::Copy));
    LEDVIK_TRY_VOID(restore_from(main, *kept));
    std::fprintf(stderr,
                 "Tax workbook '%s' was damaged; restored the last valid backup and preserved the damaged file as "
                 "'%s'.\n",
                 shown.c_str(), corrupt.c_str());
    return std::move(*kept);
  }
  // A missing main file whose backup exists is taken for a lost one and brought back. Only when
  // both are gone is the workbook reported as not found.
  if (!file_exists(backup)) return fail("Tax workbook '" + shown + "' was not found.");
  LEDVIK_TRY(TaxWorkbookFile kept, read_workbook_file(backup));
  LEDVIK_TRY_VOID(restore_from(main, kept));
  std::fprintf(stderr, "Tax workbook '%s' was missing; restored the last valid backup from '%s'.\n", shown.c_str(),
               backup.c_str());
  return kept;
}

}  // namespace

Result<TaxWorkbookFile, std::string> load_workbook(const fs::path& folder, std::string_view id, std::string* revision) {
  LEDVIK_TRY(fs::path main, workbook_path(folder, id));
  const std::string shown(id);
  const program_kit::OwnFile file = own_workbook_file(main);
  auto loaded = program_kit::load_own_file(file, program_kit::revision_by_digest);
  if (!loaded) return fail(locked_failure_words(loaded.error()));
  // The OwnFile describes one main file, so the first entries are its bytes and its fault. Missing
  // bytes, a fault or a failed parse all lead to the recovery below. The revision comes from the
  // same load as the bytes, so it belongs to the record returned.
  if (const std::optional<std::string>& bytes = loaded->bytes.front(); bytes && !loaded->faults.front()) {
    auto read = parse_workbook_file(*bytes);
    if (read) {
      if (revision != nullptr) *revision = loaded->revision.value_or(std::string());
      return std::move(*read);
    }
  }
  // A damaged or missing file is recovered under the lock a save takes, so
  // a restore never runs beside another window's save.
  return under_guard_lock<TaxWorkbookFile>(main, [&]() -> Result<TaxWorkbookFile, std::string> {
    LEDVIK_TRY(TaxWorkbookFile recovered, recover_under_lock(main, shown));
    // A restore writes new text, so the revision is made from the bytes now on disk, while the
    // lock still keeps other saves out. If they cannot be read back, the revision is empty and the
    // load still succeeds; save_workbook takes an empty one for none.
    if (revision != nullptr) {
      auto bytes = platform::read_regular_file(main, stored_workbook_limit);
      *revision = bytes ? program_kit::revision_by_digest({std::move(*bytes)}) : std::string();
    }
    return recovered;
  });
}

std::string stale_save_text() {
  return "Another Tax Return Builder window saved this workbook since this window opened it, so nothing was saved "
         "here and the other window's work is kept. Your changes are kept in this window: note them, then open the "
         "workbook again from the saved list and enter them there.";
}

Result<TaxWorkbookFile, std::string> save_workbook(const fs::path& folder, std::optional<std::string> id,
                                                   json::Value document, const std::optional<std::string>& expected,
                                                   std::string* revision) {
  if (!id) {
    // No identifier: a new workbook, saved as a first save.
    TaxWorkbookFile record = build_workbook_record(std::nullopt, std::nullopt, std::move(document));
    LEDVIK_TRY(std::string saved, write_workbook_with_backup(folder, record, std::nullopt));
    if (revision != nullptr) *revision = std::move(saved);
    return record;
  }
  LEDVIK_TRY(fs::path main, workbook_path(folder, *id));
  // Tested before the folder is made or the guard is called, so a refused document leaves the disk
  // as it was.
  if (!document.is_object()) {
    return fail("Cannot save workbook: the window sent no tax workbook (it is not a record); nothing was changed.");
  }
  // The creation time is the stored file's, read in the same step as the
  // revision check; the record's text is made from it under the lock.
  TaxWorkbookFile record = build_workbook_record(id, std::nullopt, std::move(document));
  const std::optional<std::string> read = expected && !expected->empty() ? expected : std::optional<std::string>();
  // save_own_file passes in the bytes stored now. The record is captured by reference, so the
  // creation time set here is both in the text written and in the record returned: a workbook made
  // in 2025 and saved in 2026 keeps its 2025 created_at and gets a new updated_at. With nothing
  // stored, or bytes that do not parse, the time from build_workbook_record stands. It can be
  // called again by the second save below.
  auto compose = [&](const std::optional<std::string>& stored) -> Result<std::string, std::string> {
    if (stored) {
      if (auto prior = parse_workbook_file(*stored)) record.created_at = prior->created_at;
    }
    auto text = workbook_file_text(records::record_to_value(record));
    if (!text) return fail("Cannot serialise workbook: " + text.error());
    return std::move(*text);
  };
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return fail("Cannot create directory: " + error.message());
  auto saved = program_kit::save_own_file(own_workbook_file(main), program_kit::revision_by_digest, read, compose);
  // Only a damaged stored file is answered with a second attempt. Every other refusal, such as a
  // stale revision, goes straight to its message.
  if (!saved && saved.error().kind == program_kit::SaveRefusal::StoredDamaged) {
    // An unreadable main file is never lost: its bytes are kept as
    // `.corrupt` before the window's workbook starts the file afresh, and
    // the backup stays as it is.
    LEDVIK_TRY(bool kept, keep_damaged_aside(main));
    // No revision is passed, because the file it would be compared with has been moved away. When
    // nothing was moved, saved still holds the first refusal, which is told below.
    if (kept) saved = program_kit::save_own_file(own_workbook_file(main), program_kit::revision_by_digest, std::nullopt, compose);
  }
  if (!saved) return fail(save_failure_words(main, saved.error()));
  if (revision != nullptr) *revision = std::move(*saved);
  return record;
}

namespace {

// The backup has to go along with the main file, for recover_under_lock would otherwise bring the
// deleted workbook back at the next load. A workbook without a backup is deleted all the same. A
// .corrupt copy is not touched.
Result<void, std::string> delete_under_lock(const fs::path& main, std::string_view id) {
  if (!file_exists(main)) return fail("Tax workbook '" + std::string(id) + "' was not found.");
  std::error_code error;
  fs::remove(main, error);
  if (error) return fail("Cannot delete tax workbook: " + error.message());
  const fs::path backup = sibling_path(main, "bak");
  if (file_exists(backup)) {
    fs::remove(backup, error);
    if (error) return fail("Cannot delete tax workbook backup: " + error.message());
  }
  return ok();
}

}  // namespace

Result<void, std::string> delete_workbook(const fs::path& folder, std::string_view id) {
  LEDVIK_TRY(fs::path main, workbook_path(folder, id));
  // A missing file is refused here without taking the lock. delete_under_lock tests again, because
  // another window may delete the file in between.
  if (!file_exists(main)) return fail("Tax workbook '" + std::string(id) + "' was not found.");
  // The bool carries no meaning; it only gives under_guard_lock a value to return and is dropped
  // below.
  auto deleted = under_guard_lock<bool>(main, [&]() -> Result<bool, std::string> {
    LEDVIK_TRY_VOID(delete_under_lock(main, id));
    return true;
  });
  if (!deleted) return fail(std::move(deleted.error()));
  return ok();
}

// ---- Replies ----------------------------------------------------------------------

Answer workbook_file_json(const TaxWorkbookFile& file, std::string_view revision) {
  auto text = records::to_compact_text(file);
  if (!text) return fail("Serialisation error: " + text.error());
  // The revision is added by reopening the record's text: the last brace is taken off, the member
  // added and the brace put back, so {"id":"tax-5"} with the revision ab becomes
  // {"id":"tax-5","revision":"ab"}. This test has to come first, since pop_back on an empty string
  // is undefined. The leading comma relies on the record having at least one member.
  if (text->empty() || text->back() != '}') return fail(std::string("Serialisation error: not a record"));
  text->pop_back();
  return *text + R"(,"revision":)" + platform::json_quote(revision) + "}";
}

Answer workbook_list_json(const WorkbookList& list) {
  std::string out = R"({"workbooks":[)";
  for (std::size_t i = 0; i < list.workbooks.size(); ++i) {
    auto text = records::to_compact_text(list.workbooks[i]);
    // One summary that cannot be written fails the whole reply, so a partly built list is never
    // sent.
    if (!text) return fail("Serialisation error: " + text.error());
    if (i != 0) out += ',';
    out += *text;
  }
  // The count and the damaged list tell of the same files, as list_workbooks raises the one and
  // extends the other together.
  out += R"(],"skippedCount":)" + std::to_string(list.skipped_count) + R"(,"damaged":[)";
  for (std::size_t i = 0; i < list.damaged.size(); ++i) {
    const DamagedWorkbook& d = list.damaged[i];
    // Without a readable backup this stays the bare JSON null; otherwise it is replaced by the
    // summary's own JSON. Either way it goes in below without quotes.
    std::string backup = "null";
    if (d.backup) {
      auto text = records::to_compact_text(*d.backup);
      if (!text) return fail("Serialisation error: " + text.error());
      backup = std::move(*text);
    }
    if (i != 0) out += ',';
    out += R"({"id":)" + platform::json_quote(d.id) + R"(,"file":)" + platform::json_quote(d.file) +
           R"(,"reason":)" + platform::json_quote(d.reason) + R"(,"backup":)" + backup + "}";
  }
  out += "]}";
  return out;
}

// ---- Clock --------------------------------------------------------------------------

std::string timestamp_now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  // The cast drops the fraction, so 5.9 seconds count as 5. A clock set before 1970 gives a
  // negative count, which is held at 0.
  const std::int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  return records::format_rfc3339({std::max<std::int64_t>(seconds, 0), 0});
}

std::string new_workbook_id() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const std::int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  // The start of 2026 in UTC gives tax-1767225600000. The id is made only of letters, digits and a
  // hyphen, so workbook_path accepts it.
  return "tax-" + std::to_string(std::max<std::int64_t>(ms, 0));
}

}  // namespace ledvik::tax_return_builder
