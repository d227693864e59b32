#pragma once
// Deleting a lease, or an entity with all its leases, only after the user
// has saved a CSV archive of what goes. The archive holds the records as
// read before the save dialog; the removal is then made by id on a fresh
// read of the register under the register lock, so a register change saved
// while the dialog was open is kept.
//
//   auto done = delete_lease_with_archive(state, lease_id, active_id);   // "null": the page drops the lease
//   auto workspace = delete_entity_with_archive(state, entity_id);       // the workspace after

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "commands/company_state.hpp"
#include "engine/records/lease_register.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/platform/dialogs/dialogs.hpp"

namespace ledvik::lease {

// The steps that reach the desktop and the disk, apart so that a test can
// make any one of them fail or act while the dialog is open.
struct DeletionSteps {
  std::function<Result<std::optional<std::filesystem::path>>(const platform::SaveDialogOptions&)> save_dialog;
  std::function<Result<void>(const std::filesystem::path&, std::string_view)> write_archive;
  std::function<Result<void>(const WorkspaceState&)> save_workspace;
  std::function<Result<LeasePortfolio>(const std::function<Result<void>(LeasePortfolio&)>&)> update_register;
  // One lease taken out of the register under the register lock.
  std::function<Result<void>(std::string_view)> take_out_lease;
};
// The platform's save dialog, the CSV writer, the workspace save, the
// register's locked update and its locked take-out of one lease.
[[nodiscard]] DeletionSteps real_deletion_steps();

// "Archive_{stem}.csv": Archive_Unnamed.csv for a blank text, "Archive_.csv"
// when no letter, digit or "-" is left.
[[nodiscard]] std::string archive_file_name(std::string_view text);

// The archive of an entity and the register's leases of it, in register order.
[[nodiscard]] std::string build_entity_archive_csv(const CompanyProfile& entity, const LeasePortfolio& portfolio);

// The save dialog (one "CSV archive" filter) and the write: "Deletion
// aborted: Archive not saved.", "Invalid archive save path.", "Cannot write
// archive CSV: {e}".
[[nodiscard]] Result<void> save_archive_csv(const DeletionSteps& steps, std::string title, std::string file_name,
                                            std::string_view text);

[[nodiscard]] Result<std::string> delete_lease_with_archive(CompanyState& state, std::string_view lease_id,
                                                            std::string_view active_company_id,
                                                            const DeletionSteps& steps = real_deletion_steps());
[[nodiscard]] Result<std::string> delete_entity_with_archive(CompanyState& state, std::string_view entity_id,
                                                             const DeletionSteps& steps = real_deletion_steps());

}  // namespace ledvik::lease
