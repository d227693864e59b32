/*
 * Checks, seals and commits a project's two files as one save. The folder and the project text are
 * checked first, then the vault is sealed, and only then does the program kit's guard receive both
 * files with their size limits, validity rules and backup paths. Two callbacks give the guard the
 * stored revision and the new contents. The revision lives in the project file alone, so both
 * callbacks rely on that file being first in the pair.
 */
#include "project/project_files.hpp"

#include <utility>
#include <vector>

#include "files/scrubber_files.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/program_kit/stored_files/save_guard.hpp"
#include "vault/vault.hpp"

namespace ledvik::data_scrubber {

namespace fs = std::filesystem;

namespace {

// The project file's revision; 0 when it names none.
std::uint64_t revision_member(std::string_view text) {
  // Text that does not parse and a revision that is not an unsigned whole number also give 0, so
  // callers cannot tell these from a stored 0.
  auto value = json::read_strict_json_value(text);
  if (!value) return 0;
  const json::Value* revision = value->find("revision");
  const std::uint64_t* number = revision == nullptr ? nullptr : revision->as_unsigned();
  return number == nullptr ? 0 : *number;
}

std::string in_words(const program_kit::SaveFailure& failure) {
  const std::string file = failure.file ? failure.file->filename().string() : std::string("the project");
  switch (failure.kind) {
    case program_kit::SaveRefusal::Stale: return std::string(stale_project_save_message);
    case program_kit::SaveRefusal::StoredDamaged:
      return "Nothing was saved: the saved " + file + " could not be read (" + failure.reason +
             "), so it was kept as it is and not replaced. Open the project again to restore its backup.";
    case program_kit::SaveRefusal::WouldNotRead:
      return "Nothing was saved: the project's new " + file + " would not read back (" + failure.reason + ").";
    case program_kit::SaveRefusal::TooLarge:
      return "Nothing was saved: the project's " + file + " would be " + failure.reason +
             ", more than the scrubber reads back.";
    case program_kit::SaveRefusal::DiskFull:
      return "The project could not be saved because the disk is full. Nothing was changed: the project's files are "
             "as they were before this save. Free some space and save again.";
    // Passed on unchanged, since the composing callback in save_project_files already words a
    // whole sentence.
    case program_kit::SaveRefusal::Composing: return failure.reason;
    case program_kit::SaveRefusal::Failed: break;
  }
  return "Could not write file: " + failure.reason + ". The project's files are as they were before this save.";
}

}  // namespace

Result<void> check_project_folder(const fs::path& folder) {
  // The name test alone would accept "a/../.ledvik-scrubber"; the second test refuses it for its
  // "..".
  if (folder.filename() != project_folder_name || !is_allowed_write_target(folder / project_file_name)) {
    return fail(std::string(outside_folders_message));
  }
  return check_no_link_below_allowed_folder(folder / project_file_name);
}

Result<std::uint64_t> save_project_files(const fs::path& folder, std::string_view passphrase,
                                         std::string_view vault_text, std::string_view meta_text,
                                         std::optional<std::uint64_t> read_revision) {
  LEDVIK_TRY_VOID(check_project_folder(folder));
  if (auto fault = project_file_fault(meta_text)) {
    return fail("Nothing was saved: the window sent no project file (" + *fault + ").");
  }
  // Sealed before the lock is taken: the key's derivation is the slow step,
  // and no other window waits on it.
  LEDVIK_TRY(std::string sealed, vault_seal(passphrase, vault_text));
  const std::vector<program_kit::OwnFile> pair = {
      {folder / project_file_name, text_read_limit, project_file_fault,
       program_kit::backup_path_for(folder / project_file_name)},
      {folder / vault_file_name, text_read_limit, sealed_vault_fault,
       program_kit::backup_path_for(folder / vault_file_name)},
  };
  // A missing project file and one without a revision both count as "0".
  const program_kit::RevisionOf revision_of = [](const program_kit::StoredBytes& stored) {
    return std::to_string(stored.front() ? revision_member(*stored.front()) : 0);
  };
  std::optional<std::string> read;
  // An absent revision stays absent instead of becoming "0", which would match a stored file that
  // names none.
  if (read_revision) read = std::to_string(*read_revision);
  auto saved = program_kit::save_own_files(
      pair, revision_of, read,
      [&](const program_kit::StoredBytes& stored) -> Result<std::vector<std::string>, std::string> {
        // Each save raises the revision by exactly one, so a window still
        // holding the earlier one can never pass the check after it.
        const std::uint64_t next = (stored.front() ? revision_member(*stored.front()) : 0) + 1;
        // With revision 4 stored, the new file must carry 5; 4 or 6 is refused. A first save,
        // which read nothing, skips this, so its file may name no revision.
        if (read_revision && revision_member(meta_text) != next) {
          return fail("Nothing was saved: the window's project file carries revision " +
                      std::to_string(revision_member(meta_text)) + " where " + std::to_string(next) +
                      " was due.");
        }
        // Same order as the pair. The sealed text is moved out, so it can be supplied only once.
        return std::vector<std::string>{std::string(meta_text), std::move(sealed)};
      });
  if (!saved) return fail(in_words(saved.error()));
  return revision_member(meta_text);
}

}  // namespace ledvik::data_scrubber
