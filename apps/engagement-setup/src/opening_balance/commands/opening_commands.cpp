/*
 * Carries out the opening balance commands for one engagement and answers most of them with JSON
 * text or an error code. A chosen workbook is kept in one shared store, and later calls read it as
 * bytes or discard it by token. Loading, saving and recovering pass through the setup store and
 * return the resulting paper, with the text null where there is none. An export checks the file,
 * asks for a place to save it, and writes only while it holds the locks of the revision it was
 * made from.
 */
#include "opening_balance/commands/opening_commands.hpp"

#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"
#include "opening_balance/commands/workbook_store.hpp"
#include "opening_balance/storage/setup_store.hpp"

namespace ledvik::engagement_setup::opening_balance {

namespace fs = std::filesystem;

Result<std::string> pick_opening_balance_workbook(const fs::path& root, std::string_view client_name,
                                                  std::string_view year_end) {
  // Checked before the dialog opens, so an unknown engagement fails without asking the user for
  // anything. It is resolved again afterwards, because folders can change while the dialog is
  // open.
  LEDVIK_TRY_VOID(resolve_setup_engagement(root, client_name, year_end));
  platform::OpenDialogOptions options;
  options.title = std::string(workbook_dialog_title);
  options.filters = {{"Excel workbook", {"xlsx"}}};
  auto answer = platform::open_dialog(options);
  if (!answer) return fail(std::string("WORKBOOK_READ_FAILED"));
  // A dialog closed with no file chosen is a cancelled choice, not a failed read.
  const bool no_file = !*answer || (*answer)->empty() || ((*answer)->size() == 1 && (*answer)->front().empty());
  // Three answers count as no choice: no value, an empty list, and a list holding one empty path.
  // The reply is the JSON text null and counts as a success.
  if (no_file) return std::string("null");
  if ((*answer)->size() != 1 || !(*answer)->front().is_absolute()) return fail(std::string("WORKBOOK_READ_FAILED"));
  LEDVIK_TRY(fs::path canonical, resolve_setup_engagement(root, client_name, year_end));
  LEDVIK_TRY(PickedWorkbook picked,
             selected_workbook_store().keep((*answer)->front(), canonical.string(), client_name, year_end));
  return picked_workbook_json(picked);
}

Result<std::string> read_opening_balance_workbook(const fs::path& root, std::string_view client_name,
                                                  std::string_view year_end, std::string_view token) {
  // The store gets the same three values it was given when the workbook was kept, so a token is
  // looked up together with its engagement.
  LEDVIK_TRY(fs::path canonical, resolve_setup_engagement(root, client_name, year_end));
  return selected_workbook_store().read_bytes(token, canonical.string(), client_name, year_end);
}

void discard_opening_balance_workbook(std::string_view token) { selected_workbook_store().discard(token); }

Result<std::string> load_opening_balance_setup(const fs::path& root, std::string_view client_name,
                                               std::string_view year_end) {
  LEDVIK_TRY(auto paper, load_setup_paper(root, client_name, year_end));
  if (!paper) return std::string("null");
  // A paper that loads but cannot be written out as JSON is reported with the code for a corrupt
  // setup.
  auto reply = write_setup_paper_json(*paper);
  if (!reply) return fail(std::string(setup_corrupt_code));
  return std::move(reply).value();
}

Result<std::string> save_opening_balance_setup(const fs::path& root, std::string_view client_name,
                                               std::string_view year_end, const SetupPaper& paper) {
  LEDVIK_TRY(SetupPaper saved, save_setup_paper(root, client_name, year_end, paper));
  // The reply is made from the paper the store returned, not from the argument, so the caller goes
  // on with what the store holds.
  auto reply = write_setup_paper_json(saved);
  if (!reply) return fail(std::string("SETUP_WRITE_FAILED"));
  return std::move(reply).value();
}

namespace {

// File names can hold bytes that are not valid UTF-8, and these would make the reply invalid JSON,
// so they are replaced before quoting.
std::string path_json(const fs::path& path) {
  return platform::json_quote(text::with_broken_utf8_replaced(path.string()));
}

}  // namespace

Result<std::string> describe_opening_balance_setup_damage(const fs::path& root, std::string_view client_name,
                                                          std::string_view year_end) {
  LEDVIK_TRY(SetupDamage damage, describe_setup_damage(root, client_name, year_end));
  // The backup property is always present; it is null when the store names no backup.
  return "{\"file\":" + path_json(damage.file) +
         ",\"backup\":" + (damage.backup ? path_json(*damage.backup) : std::string("null")) + "}";
}

Result<std::string> recover_opening_balance_setup(const fs::path& root, std::string_view client_name,
                                                  std::string_view year_end, bool from_backup) {
  LEDVIK_TRY(auto paper, recover_setup_paper(root, client_name, year_end, from_backup));
  // A recovery can succeed and leave no paper, which is answered like loading an engagement that
  // has none.
  if (!paper) return std::string("null");
  auto reply = write_setup_paper_json(*paper);
  if (!reply) return fail(std::string(setup_corrupt_code));
  return std::move(reply).value();
}

namespace {

// The first code is for the contents, the second for a suggested or chosen name, the third for the
// dialog, the path and the disk. Failures to take the locks are passed on with their own code.
constexpr std::string_view kXlsxInvalid = "EXPORT_XLSX_INVALID";
constexpr std::string_view kNameInvalid = "EXPORT_NAME_INVALID";
constexpr std::string_view kWriteFailed = "EXPORT_WRITE_FAILED";

Result<std::string> export_failure(std::string_view code) { return fail(std::string(code)); }

// The case of the letters does not matter, so "Paper.XLSX" passes. The length is tested first
// because the unsigned subtraction below would wrap on a shorter name.
bool ends_with_xlsx(std::string_view name) {
  constexpr std::string_view suffix = ".xlsx";
  if (name.size() < suffix.size()) return false;
  const std::string_view tail = name.substr(name.size() - suffix.size());
  for (std::size_t i = 0; i < suffix.size(); ++i)
    if (text::ascii_lower(tail[i]) != suffix[i]) return false;
  return true;
}

// The locks of the stored revision `frozen`, after the engagement is found again.
Result<papers::HeldLocks> lock_frozen_revision(const fs::path& root, std::string_view client_name,
                                               std::string_view year_end, std::uint64_t frozen) {
  // The export calls this before and after the dialog, so the folder is looked up afresh each time
  // and not remembered from the first call.
  LEDVIK_TRY(fs::path canonical, resolve_setup_engagement(root, client_name, year_end));
  return lock_setup_for_export(canonical, client_name, year_end, frozen);
}

}  // namespace

// Works by code point, so a letter of several bytes is kept whole and anything refused becomes one
// underscore, as does a broken byte sequence. "A/B: 2024.xlsx" gives "A_B_ 2024.xlsx". The result
// is never longer in bytes than the suggestion.
std::string clean_export_name(std::string_view suggested) {
  std::string out;
  out.reserve(suggested.size());
  for (std::size_t pos = 0; pos < suggested.size();) {
    const text::Decoded d = text::decode_utf8_at(suggested, pos);
    const std::string_view piece = suggested.substr(pos, d.length);
    pos += d.length;
    const bool kept = d.code_point && (*d.code_point == U' ' || *d.code_point == U'-' || *d.code_point == U'.' ||
                                       *d.code_point == U'_' || text::is_alphanumeric(*d.code_point));
    if (kept) out += piece;
    else out += '_';
  }
  return out;
}

Result<std::string> export_opening_balance_working_paper(const fs::path& root, std::string_view client_name,
                                                         std::string_view year_end, std::uint64_t frozen_revision,
                                                         const std::vector<std::uint8_t>& bytes,
                                                         std::string_view suggested_name) {
  // Passes on to the overload below with the platform's own dialog; that overload takes the dialog
  // as an argument, so the steps around it can run without a window.
  return export_opening_balance_working_paper(root, client_name, year_end, frozen_revision, bytes, suggested_name,
                                              [](const platform::SaveDialogOptions& options) {
                                                return platform::save_dialog(options);
                                              });
}

Result<std::string> export_opening_balance_working_paper(const fs::path& root, std::string_view client_name,
                                                         std::string_view year_end, std::uint64_t frozen_revision,
                                                         const std::vector<std::uint8_t>& bytes,
                                                         std::string_view suggested_name,
                                                         const SaveDialogStep& dialog) {
  // An xlsx file is a zip archive, and these four bytes are the signature of its first entry. The
  // length is tested first, so the bytes that follow can be read.
  if (bytes.size() < 4 || bytes.size() > export_size_limit || bytes[0] != 0x50 || bytes[1] != 0x4B ||
      bytes[2] != 0x03 || bytes[3] != 0x04)
    return export_failure(kXlsxInvalid);
  // The limits apply to the cleaned name, which is also the one offered in the dialog. The length
  // is counted in bytes.
  const std::string name = clean_export_name(suggested_name);
  if (name.empty() || name.size() > export_name_limit || !ends_with_xlsx(name)) return export_failure(kNameInvalid);

  // Spares the user a dialog that could not succeed; the locks go at once.
  {
    LEDVIK_TRY(papers::HeldLocks checked, lock_frozen_revision(root, client_name, year_end, frozen_revision));
    // Keeping the locks here would block saves for as long as the user leaves the dialog open.
    checked.release();
  }

  platform::SaveDialogOptions options;
  options.title = std::string(export_dialog_title);
  options.filters = {{"Excel working paper", {"xlsx"}}};
  options.default_path = fs::path(name);
  auto answer = dialog(options);
  if (!answer) return export_failure(kWriteFailed);
  // No path means the user cancelled, which is a success with the JSON text null.
  if (!*answer) return std::string("null");
  const fs::path chosen = **answer;
  if (!chosen.is_absolute() || !chosen.has_filename()) return export_failure(kWriteFailed);
  // The chosen path is tested again, since the user can type another name. A file called just
  // ".xlsx" is refused here, because the standard library sees no extension in it.
  if (text::ascii_lower(chosen.extension().string()) != ".xlsx") return export_failure(kNameInvalid);

  // A save while the dialog was open refuses the write; the locks are held
  // from this check until the file is written.
  LEDVIK_TRY(papers::HeldLocks held, lock_frozen_revision(root, client_name, year_end, frozen_revision));
  std::error_code error;
  // This form reports through the error code instead of throwing, and a folder that already exists
  // is no error.
  fs::create_directories(chosen.parent_path(), error);
  if (error) {
    held.release();
    return export_failure(kWriteFailed);
  }
  // A view over the caller's bytes, not a copy; they are written exactly as they came in.
  const std::string_view contents(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // The outcome is kept as a bool so that the locks are released on success and failure alike
  // before it is looked at.
  const bool written = static_cast<bool>(files::write_file_atomic(chosen, contents));
  held.release();
  if (!written) return export_failure(kWriteFailed);
  return platform::json_quote(text::with_broken_utf8_replaced(chosen.string()));
}

}  // namespace ledvik::engagement_setup::opening_balance
