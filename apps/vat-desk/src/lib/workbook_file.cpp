// GCC 12 warns, wrongly, that an optional document moved into a result may
// be read uninitialised; the state must be set before the standard headers.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include "lib/workbook_file.hpp"

#include <system_error>
#include <utility>
#include <vector>

#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/platform/folders/known_folders.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"
#include "ledvik/program_kit/stored_files/member_kinds.hpp"
#include "ledvik/program_kit/stored_files/damaged_file.hpp"
#include "ledvik/program_kit/stored_files/save_guard.hpp"

namespace ledvik::vat_desk {

namespace fs = std::filesystem;

namespace {


// Adds the suffix after the whole file name and keeps the extension, so `vat-desk-workbook.json`
// with "bak" gives `vat-desk-workbook.json.bak`. The backup, `.corrupt` and `.damaged-<n>` names
// are formed here.
fs::path sibling(const fs::path& active, std::string_view suffix) {
  return fs::path(active.string() + "." + std::string(suffix));
}

// The layout number a document names, when it names one as a number.
std::optional<double> layout_number(const json::Value& document) {
  // The reader may hold a number as unsigned, signed or float, so all three are tried and brought
  // to a double: 2 and 2.0 then compare alike. A version given as text, such as "2", counts as no
  // number. The document must be an object.
  const json::Value* value = document.find("version");
  if (value == nullptr) return std::nullopt;
  if (const auto* u = value->as_unsigned()) return static_cast<double>(*u);
  if (const auto* i = value->as_signed()) return static_cast<double>(*i);
  if (const auto* d = value->as_float()) return *d;
  return std::nullopt;
}

// A member the workbook's reader takes as a list of records: absent, or a
// list holding only records.
std::optional<std::string> list_of_records_fault(const json::Value& holder, std::string_view member,
                                                 const std::string& whose) {
  const json::Value* list = holder.find(member);
  if (list == nullptr) return std::nullopt;
  const json::Array* entries = list->as_array();
  // A member that is there but null also ends here, since null is no list; only an absent member
  // passes.
  if (entries == nullptr) return "the " + std::string(member) + " of " + whose + " are not a list";
  for (std::size_t i = 0; i < entries->size(); ++i) {
    if (!(*entries)[i].is_object()) {
      // Entries are numbered from one in the sentence, so a fault at index 0 reads "entry 1 of the
      // periods of client 1 is not a record".
      return "entry " + std::to_string(i + 1) + " of the " + std::string(member) + " of " + whose + " is not a record";
    }
  }
  return std::nullopt;
}

// The members of a current-layout workbook, each of the kind the page
// reads: a member of another kind would be taken as what it is not.
constexpr program_kit::MemberRule workbook_rules[] = {
    {"activeClientId", program_kit::Leaf::TextOrNull},
    {"updatedAt", program_kit::Leaf::Text},
};
// `periods` is left out because workbook_shape_fault checks it on its own as a list of records.
// The year-end month is held only to its kind here; month_fault checks its range afterwards.
constexpr program_kit::MemberRule client_rules[] = {
    {"id", program_kit::Leaf::Text},
    {"clientName", program_kit::Leaf::Text},
    {"vatNumber", program_kit::Leaf::Text},
    {"financialYearEndMonth", program_kit::Leaf::WholeNumber},
    {"financialYear", program_kit::Leaf::WholeNumber},
    {"periodType", program_kit::Leaf::Text},
    {"legacyMigrationEvidence", program_kit::Leaf::Record},
    {"updatedAt", program_kit::Leaf::Text},
};
// `reconItems` and `vat201ManualOverrides` are checked before these rules, through
// list_of_records_fault. `books` is only held to be a record here, and its members are then
// checked against books_rules.
constexpr program_kit::MemberRule period_rules[] = {
    {"id", program_kit::Leaf::Text},
    {"periodCode", program_kit::Leaf::Text},
    {"periodStart", program_kit::Leaf::Text},
    {"periodEnd", program_kit::Leaf::Text},
    {"vat201Imported", program_kit::Leaf::Boolean},
    {"vat201SourceFileName", program_kit::Leaf::TextOrNull},
    {"vat201ImportWarnings", program_kit::Leaf::ListOfText},
    {"vat201ActiveSourceId", program_kit::Leaf::TextOrNull},
    {"vat201Sources", program_kit::Leaf::ListOfRecords},
    {"reviewAcceptances", program_kit::Leaf::ListOfRecords},
    {"vat201", program_kit::Leaf::Record},
    {"books", program_kit::Leaf::Record},
    {"status", program_kit::Leaf::Text},
    {"notes", program_kit::Leaf::Text},
    {"legacyMigrationEvidence", program_kit::Leaf::Record},
};
// A figure may be null as well as a number, so a null figure is no damage. No range or sum is
// checked.
constexpr program_kit::MemberRule books_rules[] = {
    {"booksStandardRatedTurnover", program_kit::Leaf::NumberOrNull},
    {"booksZeroRatedTurnover", program_kit::Leaf::NumberOrNull},
    {"booksExemptIncome", program_kit::Leaf::NumberOrNull},
    {"booksOtherIncome", program_kit::Leaf::NumberOrNull},
    {"booksProceedsOnAssetsSold", program_kit::Leaf::NumberOrNull},
    {"booksCapitalAssetsPurchased", program_kit::Leaf::NumberOrNull},
    {"booksCostOfSales", program_kit::Leaf::NumberOrNull},
    {"booksVatablePurchases", program_kit::Leaf::NumberOrNull},
    {"booksOtherExpenses", program_kit::Leaf::NumberOrNull},
    {"booksOutputVat", program_kit::Leaf::NumberOrNull},
    {"booksInputVat", program_kit::Leaf::NumberOrNull},
    {"booksNetVat", program_kit::Leaf::NumberOrNull},
    {"adjustments", program_kit::Leaf::ListOfRecords},
    {"notes", program_kit::Leaf::Text},
};
// Applied by period_fault to each entry of `reconItems`, which must already be known to hold
// records.
constexpr program_kit::MemberRule reconciling_item_rules[] = {
    {"id", program_kit::Leaf::Text},
    {"periodCode", program_kit::Leaf::Text},
    {"area", program_kit::Leaf::Text},
    {"description", program_kit::Leaf::Text},
    {"amount", program_kit::Leaf::NumberOrNull},
    {"type", program_kit::Leaf::Text},
    {"resolved", program_kit::Leaf::Boolean},
    {"resolvedAt", program_kit::Leaf::TextOrNull},
    {"notes", program_kit::Leaf::Text},
    {"sourceReference", program_kit::Leaf::Text},
    {"actionBy", program_kit::Leaf::Text},
    {"createdAt", program_kit::Leaf::Text},
};

// " (Acme)" after a record's place when its name member is text, so the
// user finds the record by what the screens call it.
std::string named_after(const json::Value& record, std::string_view member) {
  const json::Value* name = record.find(member);
  const std::string* text = name != nullptr ? name->as_text() : nullptr;
  // An absent, empty or overlong name gives an empty text, so callers can append the result
  // without a test. The limit of 80 counts bytes, not characters, and a longer name is dropped
  // whole, not cut.
  if (text == nullptr || text->empty() || text->size() > 80) return {};
  return " (" + *text + ")";
}

// A year-end month is one of the twelve.
std::optional<std::string> month_fault(const json::Value& client, const std::string& whose) {
  // Runs after client_rules have held the member to a whole number, and relies on that: the range
  // test alone would let 6.5 through. An absent month is no fault.
  const json::Value* month = client.find("financialYearEndMonth");
  if (month == nullptr) return std::nullopt;
  const std::uint64_t* u = month->as_unsigned();
  const std::int64_t* i = month->as_signed();
  const double* d = month->as_float();
  // A value that is no number at all becomes 0.0, which lies below the range and so is reported as
  // a fault. A stored 12 passes and a 13 does not.
  const double value = u ? static_cast<double>(*u) : i ? static_cast<double>(*i) : d ? *d : 0.0;
  if (value >= 1 && value <= 12) return std::nullopt;
  return "the financialYearEndMonth of " + whose + " is not a month from 1 to 12";
}

std::optional<std::string> period_fault(const json::Value& period, const std::string& whose) {
  // The period's own kinds come first, so `books` is known to be a record before its members are
  // looked up. The first fault found ends the check.
  if (auto fault = program_kit::member_kind_fault(period, period_rules, whose)) return fault;
  if (const json::Value* books = period.find("books"); books != nullptr) {
    if (auto fault = program_kit::member_kind_fault(*books, books_rules, "the books of " + whose)) return fault;
  }
  // An absent list is skipped. The entries are already known to be records, because
  // workbook_shape_fault runs list_of_records_fault on this member before calling here.
  if (const json::Value* items = period.find("reconItems"); items != nullptr && items->is_array()) {
    const json::Array& list = *items->as_array();
    for (std::size_t i = 0; i < list.size(); ++i) {
      const std::string item = "reconciling item " + std::to_string(i + 1) + " of " + whose;
      if (auto fault = program_kit::member_kind_fault(list[i], reconciling_item_rules, item)) return fault;
    }
  }
  return std::nullopt;
}

}  // namespace

// Answers the first fault met, from the outside in: document, layout, workbook members, then each
// client and its periods. Loading, saving and the save guard's byte check all rest on this
// function, so a rule loosened or tightened here changes what each of them accepts.
std::optional<std::string> workbook_shape_fault(const json::Value& document) {
  if (document.is_null()) return std::string("it holds null in place of a workbook");
  if (document.is_array()) return std::string("it holds a list in place of a workbook");
  if (!document.is_object()) return std::string("it holds a single value in place of a workbook");
  const json::Value* clients = document.find("clients");
  const std::optional<double> layout = layout_number(document);
  // Returns before any other member is looked at, so a document with version 3 and no clients has
  // no fault. A caller about to write must therefore ask is_newer_workbook as well.
  if (layout && *layout > 2) return std::nullopt;  // a newer program's: see is_newer_workbook
  // An empty optional is unequal to 2.0, so a document with no numeric version takes this branch
  // together with versions below 2.
  if (layout != 2.0) {
    // A single-client file of the first layout, which the page migrates.
    const json::Value* name = document.find("clientName");
    const json::Value* number = document.find("vatNumber");
    // One of the two names as text is enough. A document that has `clients` but not version 2 is
    // refused, not taken for the first layout.
    if (clients == nullptr && ((name != nullptr && name->is_text()) || (number != nullptr && number->is_text()))) {
      return std::nullopt;
    }
    return std::string("it is not a VAT Desk workbook of a layout this program reads");
  }
  if (clients == nullptr) return std::string("it has no list of clients");
  const json::Array* list = clients->as_array();
  if (list == nullptr) return std::string("its clients are not a list");
  if (auto fault = program_kit::member_kind_fault(document, workbook_rules, "the workbook")) return fault;
  for (std::size_t c = 0; c < list->size(); ++c) {
    const json::Value& client = (*list)[c];
    const std::string whose = "client " + std::to_string(c + 1);
    if (!client.is_object()) return whose + " is not a record";
    // Must come before the loop over periods below, which looks up members in each entry and needs
    // every entry to be a record.
    if (auto fault = list_of_records_fault(client, "periods", whose)) return fault;
    const std::string named = whose + named_after(client, "clientName");
    if (auto fault = program_kit::member_kind_fault(client, client_rules, named)) return fault;
    if (auto fault = month_fault(client, named)) return fault;
    const json::Value* periods_value = client.find("periods");
    const json::Array* periods = periods_value != nullptr ? periods_value->as_array() : nullptr;
    // A client without `periods` is accepted; a member of the wrong kind was already refused
    // above.
    if (periods == nullptr) continue;
    for (std::size_t p = 0; p < periods->size(); ++p) {
      const json::Value& period_value = (*periods)[p];
      const std::string period = "period " + std::to_string(p + 1) + " of " + whose;
      // These two lists are checked before period_fault, which looks up members in each
      // reconciling item and needs records there.
      for (std::string_view member : {"reconItems", "vat201ManualOverrides"}) {
        if (auto fault = list_of_records_fault(period_value, member, period)) return fault;
      }
      // Adds the names the user knows to the positions, for example "period 2 (2024-05) of client
      // 1 (Acme)".
      const std::string period_named =
          "period " + std::to_string(p + 1) + named_after(period_value, "periodCode") + " of " + named;
      if (auto fault = period_fault(period_value, period_named)) return fault;
    }
  }
  return std::nullopt;
}

bool is_newer_workbook(const json::Value& document) {
  // The object test comes first because layout_number looks up a member. Null, a list or a single
  // value is answered with false.
  const std::optional<double> layout = document.is_object() ? layout_number(document) : std::nullopt;
  return layout && *layout > 2;
}

namespace {

// One file read: its bytes when they could be read (a damaged file's copy
// is made from them), and its value or the sentence saying why not.
struct StoredRead {
  std::optional<std::string> bytes;
  // Starts as a failure, so a read that was never filled in cannot pass for a workbook.
  Result<json::Value, std::string> value = fail(std::string());
};

// Goes through size and reading, UTF-8, JSON and shape in that order, and stops at the first
// failure. `bytes` is set as soon as the file is read, so a damaged file can have bytes and a
// failed value together. A newer layout counts as a good value here, unlike in
// workbook_bytes_fault.
StoredRead read_stored(const fs::path& path) {
  StoredRead out;
  const std::string shown = "'" + path.string() + "'";
  auto bytes = platform::read_regular_file(path, stored_document_limit);
  if (!bytes) {
    out.value = fail("Failed to read VAT Desk state " + shown + ": " + bytes.error().message);
    return out;
  }
  out.bytes = std::move(*bytes);
  if (!text::is_valid_utf8(*out.bytes)) {
    out.value = fail("Failed to read VAT Desk state " + shown + ": stream did not contain valid UTF-8");
    return out;
  }
  auto value = json::read_strict_json_value(*out.bytes);
  if (!value) {
    out.value = fail("VAT Desk state JSON is invalid in " + shown + ": " + value.error());
  } else if (auto fault = workbook_shape_fault(*value)) {
    out.value = fail("VAT Desk state " + shown + " is not a VAT Desk workbook: " + *fault + ".");
  } else {
    out.value = std::move(*value);
  }
  return out;
}

bool is_present(const fs::path& path) {
  std::error_code error;
  // The link itself is looked at, not its target, so a link to a missing file counts as present
  // and its name as taken. A status that cannot be obtained is answered with false.
  return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

Result<void, std::string> remove_stale_temporary(const fs::path& active) {
  const fs::path stale = active.parent_path() / stale_temporary_name;
  // Having nothing to remove is success. A failed removal is passed on, and stops the load or save
  // that asked for it. Call this only while the workbook's lock is held, since it deletes a file
  // of a fixed, shared name.
  if (!is_present(stale)) return ok();
  std::error_code error;
  fs::remove(stale, error);
  if (error) return fail("Cannot remove stale VAT Desk temporary file '" + stale.string() + "': " + error.message());
  return ok();
}

std::string too_large_clause() {
  // The shift turns bytes into MiB: 64 << 20 is 67108864, and shifted back gives 64. The text
  // starts in lower case because callers put their own opening before it.
  return "the workbook would be larger than " + std::to_string(stored_document_limit >> 20) +
         " MiB, the largest VAT Desk file the program reads; nothing was changed.";
}

// The text a workbook is stored as, held to the limit it is read back with.
Result<std::string, std::string> workbook_file_text(const json::Value& workbook) {
  auto text = json::to_pretty_text(workbook);
  if (!text) return fail("Serialisation error: " + text.error());
  // The limit is measured on the pretty-printed text, since that is what goes to disk. A text of
  // exactly the limit is still accepted.
  if (text->size() > stored_document_limit) return fail(too_large_clause());
  return std::move(*text);
}

// The text a backup is restored with: the text a save writes, held to the
// same limit. A backup within the limit may still be written larger (one
// kept compact is pretty-printed).
Result<std::string, std::string> restored_text(const json::Value& kept) {
  auto text = workbook_file_text(kept);
  if (!text) return fail("VAT Desk could not restore the last valid backup: " + text.error());
  return std::move(*text);
}

Result<void, std::string> write_text(const fs::path& target, const std::string& text) {
  auto written = files::write_file_atomic(target, text);
  if (!written) return fail(std::move(written.error()));
  return ok();
}

// Keeps the damaged active file beside it before the backup replaces it (a
// copy an earlier recovery kept stays as it is); answers where it is kept.
Result<fs::path, std::string> preserve_corrupt(const fs::path& active) {
  // Asks for a copy, not a move, so the active file stays in place until write_text replaces it.
  auto kept = program_kit::keep_damaged_file(active, stored_document_limit, program_kit::DamagedFile::Copy);
  if (!kept) return fail("Cannot preserve corrupt VAT Desk state before recovery: " + kept.error());
  // When no path is given back, the user is told the plain `.corrupt` name.
  return kept->value_or(sibling(active, "corrupt"));
}

// Takes one of three ways: a sound active file is answered as it is, a damaged one is kept and
// replaced from the backup, and a missing one is written anew from the backup. Must run inside
// under_guard_lock, because it may delete, copy and write files.
Result<LoadReply, std::string> load_under_lock(const fs::path& active) {
  LEDVIK_TRY_VOID(remove_stale_temporary(active));
  const fs::path backup = sibling(active, "bak");
  if (is_present(active)) {
    StoredRead current = read_stored(active);
    if (current.value) {
      // The revision is taken from the bytes on disk, not from the parsed value written out again.
      // Another layout of the same JSON would give another digest, and the next save would be
      // refused as stale.
      return LoadReply{std::move(*current.value), std::nullopt, false, revision_of(current.bytes.value_or(""))};
    }
    const std::string active_error = current.value.error();
    if (!is_present(backup)) {
      return fail("VAT Desk could not open the saved file and no valid backup is available. " + active_error);
    }
    StoredRead kept = read_stored(backup);
    if (!kept.value) {
      return fail("VAT Desk could not open the saved file or its backup. Active error: " + active_error +
                  " Backup error: " + kept.value.error());
    }
    // Checked before anything is touched, as a save is: a restored file
    // larger than is read back would not open again.
    LEDVIK_TRY(std::string restored, restored_text(*kept.value));
    // Has to come before the write, which replaces the damaged bytes. If the copy fails, the load
    // ends here with the active file untouched.
    LEDVIK_TRY(fs::path corrupt, preserve_corrupt(active));
    LEDVIK_TRY_VOID(write_text(active, restored));
    // The revision is that of the restored text, not of the backup's bytes. A compact backup is
    // written back pretty-printed, so its own digest would not match the new active file and the
    // window's first save would be refused.
    return LoadReply{std::move(*kept.value),
                     "The saved VAT Desk file was damaged. Ledvik restored the last valid backup and preserved the "
                     "damaged file as '" +
                         corrupt.string() + "'.",
                     true, revision_of(restored)};
  }
  // With neither file there, the reply has no workbook and no revision, which the page takes as a
  // first start.
  if (!is_present(backup)) return LoadReply{};
  StoredRead kept = read_stored(backup);
  // A backup that does not read is an error, not a first start, so its content is not passed over
  // in silence.
  if (!kept.value) return fail(std::move(kept.value.error()));
  LEDVIK_TRY(std::string restored, restored_text(*kept.value));
  LEDVIK_TRY_VOID(write_text(active, restored));
  return LoadReply{std::move(*kept.value), "The active VAT Desk file was missing. Ledvik restored the last valid backup.",
                   true, revision_of(restored)};
}

std::string unreadable_file_refusal(const std::string& why) {
  return "Nothing was saved: the saved VAT Desk file could not be read as a workbook, so it was kept as it is "
         "and not replaced. Close and reopen VAT Desk to recover it. " + why;
}

// Why stored or composed bytes do not read as a workbook this program may
// keep or write over; none when they do. A newer program's file is one it
// opens for the page to name but never keeps as its backup nor saves over.
constexpr std::string_view newer_layout_fault = "it was made by a newer version of Ledvik";

// The save guard calls this with raw bytes, so it repeats the steps of read_stored without the
// file name. The wording is a clause, which save_failure_words sets into a full sentence.
std::optional<std::string> workbook_bytes_fault(std::string_view bytes) {
  if (!text::is_valid_utf8(bytes)) return std::string("stream did not contain valid UTF-8");
  auto value = json::read_strict_json_value(bytes);
  if (!value) return "its JSON is invalid: " + value.error();
  if (auto fault = workbook_shape_fault(*value)) return "it is not a VAT Desk workbook: " + *fault;
  // This exact text also serves as a mark: load_guarded and save_failure_words compare against it
  // to tell a newer file from a damaged one. Adding a prefix here would break both comparisons.
  if (is_newer_workbook(*value)) return std::string(newer_layout_fault);
  return std::nullopt;
}

program_kit::OwnFile own_workbook_file(const fs::path& active) {
  // Loading, saving and locking all describe the workbook through this one function, so they agree
  // on path, limit, check and backup.
  return program_kit::OwnFile{active, stored_document_limit, workbook_bytes_fault, sibling(active, "bak")};
}

// A failure of the guard in the sentence the page shows.
std::string save_failure_words(const fs::path& active, const program_kit::SaveFailure& failure) {
  using program_kit::SaveRefusal;
  switch (failure.kind) {
    case SaveRefusal::Stale:
      return stale_save_text();
    case SaveRefusal::StoredDamaged:
      // A newer file is reported by the guard as damaged, but reopening would not recover it, so
      // it gets a sentence without that advice.
      if (failure.reason == newer_layout_fault) {
        return "Nothing was saved: the saved VAT Desk file '" + active.string() +
               "' was made by a newer version of Ledvik, so it was kept as it is and not replaced.";
      }
      return unreadable_file_refusal("VAT Desk state '" + active.string() + "': " + failure.reason + ".");
    case SaveRefusal::WouldNotRead:
      return "Failed to save VAT Desk state safely: the window sent no VAT Desk workbook (" + failure.reason +
             "); nothing was changed.";
    case SaveRefusal::TooLarge:
      return workbook_too_large_text();
    case SaveRefusal::Composing:
      // The reason is already a whole sentence, made by remove_stale_temporary inside the
      // composing step, so nothing is put before it.
      return failure.reason;
    case SaveRefusal::DiskFull:
      return "Failed to save VAT Desk state safely: the disk is full. Free some space on it, then save again; "
             "nothing was changed.";
    case SaveRefusal::Failed:
      // Leaves the switch so that the file named in the failure decides the wording: one for the
      // backup, one for anything else.
      break;
  }
  if (failure.file && *failure.file == sibling(active, "bak")) {
    return "Cannot preserve the prior valid VAT Desk backup: " + failure.reason;
  }
  return "Failed to save VAT Desk state safely: " + failure.reason;
}

Result<std::string, std::string> save_guarded(const fs::path& active, const json::Value& workbook,
                                              const std::optional<std::string>& expected) {
  // Shape, layout and size are all checked before the disk is touched, so a refused document does
  // not even create the folder.
  std::optional<std::string> fault = workbook_shape_fault(workbook);
  // Needed besides the shape check, which lets a newer layout through without a fault.
  if (!fault && is_newer_workbook(workbook)) fault = "it is of a newer layout than this program writes";
  if (fault) {
    return fail("Failed to save VAT Desk state safely: the window sent no VAT Desk workbook (" + *fault +
                "); nothing was changed.");
  }
  // A workbook is never written larger than a stored one is read: it would
  // not open again, and the next start would put the backup in its place.
  auto text = workbook_file_text(workbook);
  if (!text) return fail("Failed to save VAT Desk state safely: " + text.error());
  std::error_code error;
  fs::create_directories(active.parent_path(), error);
  if (error) return fail("Cannot create workbook folder: " + error.message());
  // The empty text is what a window that found no file names.
  const std::optional<std::string> read_revision =
      expected && !expected->empty() ? expected : std::optional<std::string>();
  // The guard compares the revision the window read with the stored file, using the same digest
  // function that load_guarded uses. The new text does not depend on the argument given to the
  // composing step, which is ignored.
  auto saved = program_kit::save_own_file(
      own_workbook_file(active), program_kit::revision_by_digest, read_revision,
      [&](const std::optional<std::string>&) -> Result<std::string, std::string> {
        // Done within the guarded save, not before it, so the shared temporary file is not deleted
        // while another process is at work under the lock.
        LEDVIK_TRY_VOID(remove_stale_temporary(active));
        return *text;
      });
  if (!saved) return fail(save_failure_words(active, saved.error()));
  return std::move(*saved);
}

// A guard failure of a load or a recovery step, in words.
std::string locked_failure_words(const program_kit::SaveFailure& failure) {
  if (failure.kind == program_kit::SaveRefusal::Composing) return failure.reason;
  return "VAT Desk could not open the saved file: " + failure.reason;
}

// Runs a step of the program's own under the guard's lock of the workbook.
template <class T, class Step>
Result<T, std::string> under_guard_lock(const fs::path& active, Step step) {
  // The result type cannot be deduced from the step, so callers name it, as in
  // under_guard_lock<LoadReply>.
  return program_kit::answer_with_own_files_locked<T>({own_workbook_file(active)}, step, locked_failure_words);
}

Result<LoadReply, std::string> load_guarded(const fs::path& active) {
  const fs::path stale = active.parent_path() / stale_temporary_name;
  // The short way below changes nothing on disk, so it is taken only when there is no leftover to
  // delete. Otherwise load_under_lock removes the leftover and reads the files itself.
  if (!is_present(stale)) {
    auto loaded = program_kit::load_own_file(own_workbook_file(active), program_kit::revision_by_digest);
    if (!loaded) return fail(locked_failure_words(loaded.error()));
    // own_workbook_file describes a single file, so the first entry of each list is the active
    // workbook's.
    const std::optional<std::string>& bytes = loaded->bytes.front();
    const std::optional<std::string>& fault = loaded->faults.front();
    // A newer file carries a fault so that it is not saved over, but it must still open for the
    // page to name it. Any other fault goes on to recovery.
    if (bytes && (!fault || *fault == newer_layout_fault)) {
      auto value = json::read_strict_json_value(*bytes);
      if (value) return LoadReply{std::move(*value), std::nullopt, false, loaded->revision};
    }
    // No bytes, no fault and no backup mean a first start. If a backup exists, the missing active
    // file is restored from it below.
    if (!bytes && !fault && !is_present(sibling(active, "bak"))) return LoadReply{};
  }
  // A damaged or missing file is recovered under the same lock a save
  // takes, so a restore never runs beside another window's save.
  return under_guard_lock<LoadReply>(active, [&] { return load_under_lock(active); });
}

// The first free name `<file>.damaged-<n>` beside a file.
fs::path set_aside_name(const fs::path& file) {
  // Tries 1, 2, 3 and so on without an upper end, so with `.damaged-1` taken the answer is
  // `.damaged-2`. The name is only looked up, not reserved, so the caller must hold the lock until
  // it has renamed.
  for (int n = 1;; ++n) {
    fs::path candidate = sibling(file, "damaged-" + std::to_string(n));
    if (!is_present(candidate)) return candidate;
  }
}

Result<std::string, std::string> set_aside_under_lock(const fs::path& active) {
  const fs::path backup = sibling(active, "bak");
  std::vector<std::pair<fs::path, fs::path>> moves;
  // The active file comes first, and the test below relies on this order: if it has to be moved,
  // it is the front entry. This pass only collects; nothing is renamed until the refusal has been
  // ruled out.
  for (const fs::path& file : {active, backup}) {
    if (!is_present(file)) continue;
    StoredRead read = read_stored(file);
    // A file of a newer layout reads without a fault, yet this program cannot work on it, so it is
    // set aside as well.
    if (!read.value || is_newer_workbook(*read.value)) moves.emplace_back(file, fs::path());
  }
  // Refuses when both files read, and also when only the backup is bad while the active file is
  // there. With the active file missing and the backup unreadable, the front entry is the backup
  // and the move goes ahead.
  if (moves.empty() || (moves.front().first != active && is_present(active))) {
    return fail(std::string("Nothing was set aside: the saved VAT Desk file reads as a workbook. Close and reopen VAT "
                            "Desk to open it."));
  }
  std::string kept;
  for (auto& [from, to] : moves) {
    to = set_aside_name(from);
    std::error_code error;
    fs::rename(from, to, error);
    // Renames are not undone. If the active file was moved and the backup then fails, the sentence
    // names where the first one now is.
    if (error) {
      return fail("Cannot keep the unreadable VAT Desk file '" + from.string() + "' under another name: " +
                  error.message() + (kept.empty() ? " Nothing was moved." : " Already kept: " + kept));
    }
    // Builds a quoted list: the first name opens with a quote, later ones with a comma and a
    // quote, giving 'a', 'b'.
    kept += (kept.empty() ? "'" : ", '") + to.string() + "'";
  }
  return "The unreadable VAT Desk file" + std::string(moves.size() > 1 ? "s were" : " was") + " kept as " + kept +
         ". A new workbook starts in '" + active.string() + "' with the first client you create.";
}

}  // namespace

Result<std::string, std::string> set_aside_vat_workbook(const RoamingFolder& roaming, StorageLock& lock) {
  LEDVIK_TRY(fs::path active, active_workbook_path(roaming));
  // The process's lock is taken first and the guard's lock inside it, the same order as in loading
  // and saving. Keep that order, since taking them the other way round could leave two callers
  // waiting for each other.
  return lock.run<std::string>([&] { return under_guard_lock<std::string>(active, [&] { return set_aside_under_lock(active); }); });
}

// Uses the same digest function that is handed to the guard. With a different one, a revision
// given out after a restore would not match at the next save.
std::string revision_of(std::string_view bytes) { return program_kit::revision_by_digest({std::string(bytes)}); }

std::string stale_save_text() {
  return "Another VAT Desk window saved this workbook since this window opened it, so nothing was saved here and "
         "the other window's work is kept. Your changes are kept in this window: note them, then close this window "
         "and reopen VAT Desk to see the saved workbook and enter them again.";
}

std::string workbook_too_large_text() {
  return "Failed to save VAT Desk state safely: " + too_large_clause();
}

Result<fs::path, std::string> roaming_folder() {
  std::optional<fs::path> folder = platform::roaming_app_data();
  // Worded as a clause, because active_workbook_path puts "Cannot resolve app data directory: "
  // before it.
  if (!folder) return fail(std::string("the roaming application-data folder cannot be named"));
  return *folder;
}

StorageLock& storage_lock() {
  // Built on the first call and shared by all later ones; C++ makes that first construction safe
  // between threads.
  static StorageLock lock;
  return lock;
}

Result<fs::path, std::string> active_workbook_path(const RoamingFolder& roaming) {
  auto root = roaming();
  if (!root) return fail("Cannot resolve app data directory: " + root.error());
  const fs::path folder = *root / data_folder_name;
  std::error_code error;
  // A folder that already exists is no error, so this may run on each load and save. Loading thus
  // creates the folder too, even when there is no workbook yet.
  fs::create_directories(folder, error);
  if (error) return fail("Cannot create app data directory: " + error.message());
  return folder / active_file_name;
}

void remove_abandoned_temporaries(const RoamingFolder& roaming) {
  // A failure to name or create the folder is passed over here; a later load resolves the path
  // again and reports it.
  if (auto active = active_workbook_path(roaming)) files::remove_stale_temporaries_in(active->parent_path());
}

Result<LoadReply, std::string> load_vat_workbook(const RoamingFolder& roaming, StorageLock& lock) {
  LEDVIK_TRY(fs::path active, active_workbook_path(roaming));
  return lock.run<LoadReply>([&] { return load_guarded(active); });
}

Result<std::string, std::string> save_vat_workbook(const RoamingFolder& roaming, StorageLock& lock,
                                                   const json::Value& workbook,
                                                   const std::optional<std::string>& expected) {
  LEDVIK_TRY(fs::path active, active_workbook_path(roaming));
  return lock.run<std::string>([&] { return save_guarded(active, workbook, expected); });
}

Result<std::string, std::string> load_reply_json(const LoadReply& reply) {
  // Absent parts stay as the bare word null, outside quotes. An empty reply gives
  // {"workbook":null,"recoveryNotice":null,"recoveredFromBackup":false,"revision":null}.
  std::string workbook = "null";
  if (reply.workbook) {
    auto text = json::to_compact_text(*reply.workbook);
    if (!text) return fail("Serialisation error: " + text.error());
    workbook = std::move(*text);
  }
  // json_quote supplies the quotes and escapes the text, which matters because the notice may hold
  // a path with backslashes.
  const std::string notice = reply.recovery_notice ? platform::json_quote(*reply.recovery_notice) : "null";
  const std::string revision = reply.revision ? platform::json_quote(*reply.revision) : "null";
  return R"({"workbook":)" + workbook + R"(,"recoveryNotice":)" + notice + R"(,"recoveredFromBackup":)" +
         (reply.recovered_from_backup ? "true" : "false") + R"(,"revision":)" + revision + "}";
}

}  // namespace ledvik::vat_desk
