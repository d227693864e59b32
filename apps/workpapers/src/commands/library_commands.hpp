#pragma once
// The bodies of the procedure-library commands of the window's kind:
//   procedure_library_status    which library new papers start from
//   preview_procedure_library   a candidate compared with it, nothing written
//   install_procedure_library   the previewed candidate made current
//   rollback_procedure_library  the previous library made current again
//   plan_procedure_update       what a paper's procedures become, nothing written
//   export_procedure_library    the paper's procedures saved as a library file
// Each answers a JSON value (the export also null when the dialog is
// cancelled) or {code, message}; a nested argument that does not read is the
// bridge's argument refusal naming the command and the key.

#include "ledvik/platform/shell/command_bridge.hpp"

namespace ledvik::workpapers {

void procedure_library_status_command(const platform::CommandCall& call);
void preview_procedure_library_command(const platform::CommandCall& call);
void install_procedure_library_command(const platform::CommandCall& call);
void rollback_procedure_library_command(const platform::CommandCall& call);
void plan_procedure_update_command(const platform::CommandCall& call);
void export_procedure_library_command(const platform::CommandCall& call);

}  // namespace ledvik::workpapers
