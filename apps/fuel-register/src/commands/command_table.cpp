/*
 * Defines the commands that the page can call and how each is answered. A call's arguments are
 * read into a record by its schema, a body function does the work through the storage, evidence,
 * printing or export code, and an answer template sends back the reply or the error text.
 * fuel_command_table ties each name to its argument record, body, thread and reply type. The list
 * of entries, the permissions and the page's command module are derived from that table, so a
 * command is added or renamed there. The bodies share no state in memory; those that need the app
 * data folder ask for it anew on each call.
 */
#include "commands/command_table.hpp"

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "evidence/evidence_store.hpp"
#include "exports/exports.hpp"
#include "ledger_link/ledger_link.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/pdf_text/decoded_budget.hpp"
#include "ledvik/program_kit/blocking/blocking_pool.hpp"
#include "printing/sheet_printing.hpp"
#include "storage/removal.hpp"
#include "storage/retention.hpp"
#include "storage/state_files.hpp"
#include "storage/workspace.hpp"
#include "storage/workspace_store.hpp"

namespace ledvik::fuel_register {

namespace {

namespace r = ledvik::records;
using program_kit::RunsOn;

// One reader for the workspace, shared by the save and by both removals, so the three accept the
// same shape.
constexpr auto workspace_record = r::record<DieselWorkspace>;

// ---- Argument records, one per shape -------------------------------------------

struct SaveWorkspaceArgs {
  // The revision goes to save_diesel_workspace beside the new workspace, and the body does not
  // compare it itself.
  std::uint64_t expected_revision = 0;
  DieselWorkspace workspace;
};
// Every member is required, so leaving one out is an error, while unknown members are ignored. The
// return type is deduced, so the schema must be defined before the code that uses it. The records
// below follow the same pattern.
constexpr auto record_schema(r::For<SaveWorkspaceArgs>) {
  return r::schema<SaveWorkspaceArgs>(
      "struct SaveWorkspaceArgs", r::Unknown::Ignore,
      r::required("expectedRevision", &SaveWorkspaceArgs::expected_revision, r::u64),
      r::required("workspace", &SaveWorkspaceArgs::workspace, workspace_record));
}
// Shared by the commands that need nothing but the entity: loading its document, listing its files
// and deleting its stored evidence.
struct EntityArgs {
  std::string entity_id;
};
constexpr auto record_schema(r::For<EntityArgs>) {
  return r::schema<EntityArgs>("struct EntityArgs", r::Unknown::Ignore,
                               r::required("entityId", &EntityArgs::entity_id, r::text));
}
struct SaveDocumentArgs {
  std::string entity_id;
  // Two revisions travel with a document: the workspace's as a number and the document's own as
  // text. They are not interchangeable.
  std::uint64_t expected_workspace_revision = 0;
  bool allow_unregistered_entity = false;
  // Stays a JSON value and is passed to the store as it came, so its shape is not checked by this
  // schema.
  json::Value document;
  std::string expected_document_revision;
};
constexpr auto record_schema(r::For<SaveDocumentArgs>) {
  return r::schema<SaveDocumentArgs>(
      "struct SaveDocumentArgs", r::Unknown::Ignore, r::required("entityId", &SaveDocumentArgs::entity_id, r::text),
      r::required("expectedWorkspaceRevision", &SaveDocumentArgs::expected_workspace_revision, r::u64),
      r::required("allowUnregisteredEntity", &SaveDocumentArgs::allow_unregistered_entity, r::boolean),
      r::required("document", &SaveDocumentArgs::document, program_kit::json_value),
      r::required("expectedDocumentRevision", &SaveDocumentArgs::expected_document_revision, r::text));
}
struct SaveDocumentChangesArgs {
  std::string entity_id;
  std::uint64_t expected_workspace_revision = 0;
  bool allow_unregistered_entity = false;
  // Takes the place of the whole document in the otherwise equal record above; it too is passed on
  // undecoded.
  json::Value changes;
  std::string expected_document_revision;
};
constexpr auto record_schema(r::For<SaveDocumentChangesArgs>) {
  return r::schema<SaveDocumentChangesArgs>(
      "struct SaveDocumentChangesArgs", r::Unknown::Ignore,
      r::required("entityId", &SaveDocumentChangesArgs::entity_id, r::text),
      r::required("expectedWorkspaceRevision", &SaveDocumentChangesArgs::expected_workspace_revision, r::u64),
      r::required("allowUnregisteredEntity", &SaveDocumentChangesArgs::allow_unregistered_entity, r::boolean),
      r::required("changes", &SaveDocumentChangesArgs::changes, program_kit::json_value),
      r::required("expectedDocumentRevision", &SaveDocumentChangesArgs::expected_document_revision, r::text));
}
// The path, size and hash describe one backup file and are handed to the removal together with the
// workspace that is to follow it.
struct RemoveWithBackupArgs {
  std::string entity_id, backup_path;
  std::uint64_t expected_backup_bytes = 0;
  std::string expected_backup_sha256;
  DieselWorkspace next_workspace;
};
constexpr auto record_schema(r::For<RemoveWithBackupArgs>) {
  return r::schema<RemoveWithBackupArgs>(
      "struct RemoveWithBackupArgs", r::Unknown::Ignore,
      r::required("entityId", &RemoveWithBackupArgs::entity_id, r::text),
      r::required("backupPath", &RemoveWithBackupArgs::backup_path, program_kit::path_text),
      r::required("expectedBackupBytes", &RemoveWithBackupArgs::expected_backup_bytes, r::u64),
      r::required("expectedBackupSha256", &RemoveWithBackupArgs::expected_backup_sha256, r::text),
      r::required("nextWorkspace", &RemoveWithBackupArgs::next_workspace, workspace_record));
}
// The removal without a backup: the same entity and next workspace, with no file to name.
struct RemoveArgs {
  std::string entity_id;
  DieselWorkspace next_workspace;
};
constexpr auto record_schema(r::For<RemoveArgs>) {
  return r::schema<RemoveArgs>("struct RemoveArgs", r::Unknown::Ignore,
                               r::required("entityId", &RemoveArgs::entity_id, r::text),
                               r::required("nextWorkspace", &RemoveArgs::next_workspace, workspace_record));
}
// One shape for the three sheet commands, which save, open or render the same HTML under a
// suggested name.
struct SheetHtmlArgs {
  std::string html, suggested_name;
};
constexpr auto record_schema(r::For<SheetHtmlArgs>) {
  return r::schema<SheetHtmlArgs>("struct SheetHtmlArgs", r::Unknown::Ignore,
                                  r::required("html", &SheetHtmlArgs::html, r::text),
                                  r::required("suggestedName", &SheetHtmlArgs::suggested_name, r::text));
}
// Describes the arguments of the export commands for their table entries. The calls themselves are
// read by answer_export, which does not fill this record, so a change to the names here must be
// made there too.
struct ExportBytesArgs {
  std::vector<std::uint8_t> bytes;
  std::string suggested_name;
};
constexpr auto record_schema(r::For<ExportBytesArgs>) {
  return r::schema<ExportBytesArgs>("struct ExportBytesArgs", r::Unknown::Ignore,
                                    r::required("bytes", &ExportBytesArgs::bytes, r::list(r::u8)),
                                    r::required("suggestedName", &ExportBytesArgs::suggested_name, r::text));
}
struct SourceArgs {
  std::string source_path;
};
constexpr auto record_schema(r::For<SourceArgs>) {
  return r::schema<SourceArgs>("struct SourceArgs", r::Unknown::Ignore,
                               r::required("sourcePath", &SourceArgs::source_path, program_kit::path_text));
}
// The page sends the path and the expected hash, not the file's bytes; both are handed to the
// store.
struct StoreEvidenceArgs {
  std::string entity_id, source_path, expected_sha256;
};
constexpr auto record_schema(r::For<StoreEvidenceArgs>) {
  return r::schema<StoreEvidenceArgs>(
      "struct StoreEvidenceArgs", r::Unknown::Ignore, r::required("entityId", &StoreEvidenceArgs::entity_id, r::text),
      r::required("sourcePath", &StoreEvidenceArgs::source_path, program_kit::path_text),
      r::required("expectedSha256", &StoreEvidenceArgs::expected_sha256, r::text));
}
struct RetainedFileArgs {
  // Relative, and so read as plain text; read_retention_file gets it together with the data folder
  // and the entity.
  std::string entity_id, relative_path;
};
constexpr auto record_schema(r::For<RetainedFileArgs>) {
  return r::schema<RetainedFileArgs>("struct RetainedFileArgs", r::Unknown::Ignore,
                                     r::required("entityId", &RetainedFileArgs::entity_id, r::text),
                                     r::required("relativePath", &RetainedFileArgs::relative_path, r::text));
}

// ---- Bodies ---------------------------------------------------------------------

using Reply = Result<std::string>;

// Turns a record into the JSON text that answer sends. A record that cannot be written becomes an
// error for the page and not a partial reply.
template <class Record>
Reply record_json(const Record& record) {
  auto text = r::to_compact_text(record);
  if (!text) return fail("Serialisation error: " + text.error());
  return std::move(*text);
}

Reply load_workspace_body(const program_kit::NoArguments&) {
  // LEDVIK_TRY leaves the body with the error when a step fails, so the load does not run without
  // a folder. The other bodies chain their steps in the same way.
  LEDVIK_TRY(std::filesystem::path folder, ensure_app_data_dir());
  LEDVIK_TRY(WorkspaceLoadResult loaded, load_diesel_workspace(folder));
  return record_json(loaded);
}

Reply save_workspace_body(const SaveWorkspaceArgs& args) {
  LEDVIK_TRY(std::filesystem::path folder, ensure_app_data_dir());
  LEDVIK_TRY(DieselWorkspace saved, save_diesel_workspace(folder, args.expected_revision, args.workspace));
  // The reply is the workspace that the store gave back, not the one that was sent, so the page
  // should go on from the reply.
  return record_json(saved);
}

Reply load_document_body(const EntityArgs& args) {
  LEDVIK_TRY(std::filesystem::path folder, ensure_app_data_dir());
  LEDVIK_TRY(DocumentLoadResult loaded, load_diesel_document(folder, args.entity_id));
  return document_load_json(loaded);
}

Reply save_document_body(const SaveDocumentArgs& args) {
  LEDVIK_TRY(std::filesystem::path folder, ensure_app_data_dir());
  LEDVIK_TRY(std::string revision, save_diesel_document(folder, args.entity_id, args.expected_workspace_revision,
                                                        args.allow_unregistered_entity, args.document,
                                                        args.expected_document_revision));
  // A reply of one field, built by hand. json_quote supplies the quotes and escapes, so a revision
  // of abc gives {"revision":"abc"}.
  return "{\"revision\":" + platform::json_quote(revision) + "}";
}

Reply save_document_changes_body(const SaveDocumentChangesArgs& args) {
  LEDVIK_TRY(std::filesystem::path folder, ensure_app_data_dir());
  LEDVIK_TRY(std::string revision,
             save_diesel_document_changes(folder, args.entity_id, args.expected_workspace_revision,
                                          args.allow_unregistered_entity, args.changes,
                                          args.expected_document_revision));
  return "{\"revision\":" + platform::json_quote(revision) + "}";
}

Reply get_diesel_data_dir_body(const program_kit::NoArguments&) {
  LEDVIK_TRY(std::filesystem::path folder, ensure_app_data_dir());
  // The path must be quoted as JSON, since a backslash in it would otherwise break the reply.
  return platform::json_quote(path_text(folder));
}

Reply delete_with_backup_body(const RemoveWithBackupArgs& args) {
  LEDVIK_TRY(std::filesystem::path folder, ensure_app_data_dir());
  // The three facts about the backup stay together in this call, so the removal has them before it
  // is asked to act.
  LEDVIK_TRY(EntityRemovalResult removed,
             remove_company_with_backup(folder, args.entity_id, std::filesystem::path(args.backup_path),
                                        args.expected_backup_bytes, args.expected_backup_sha256, args.next_workspace));
  return record_json(removed);
}

Reply delete_without_backup_body(const RemoveArgs& args) {
  // The id and the next workspace are checked before the data folder is asked for, so a bad
  // request ends without touching storage.
  LEDVIK_TRY_VOID(validate_company_id(args.entity_id));
  LEDVIK_TRY(CheckedWorkspace checked, validate_workspace(args.next_workspace));
  // A workspace that validation had to change is refused, not saved in its changed form, so what
  // is stored is what the page sent.
  if (checked.changed) return fail(std::string("The next workspace must use the current schema."));
  LEDVIK_TRY(std::filesystem::path folder, ensure_app_data_dir());
  // The empty last argument stands for the backup that this command does without.
  LEDVIK_TRY(EntityRemovalResult removed, remove_company(folder, args.entity_id, args.next_workspace, std::nullopt));
  return record_json(removed);
}

// The retention commands' file work runs on the blocking pool; a worker that
// stops without a result answers the command's own stopped text.
template <class Work>
Reply on_pool(Work work, std::string_view stopped) {
  // The callers' lambdas hold the folder and arguments by reference. That works because this call
  // hands back their Reply before the body returns; it would break if the work were left running.
  return program_kit::on_blocking_pool_or(std::move(work), Reply(fail(std::string(stopped))));
}

Reply list_retention_files_body(const EntityArgs& args) {
  LEDVIK_TRY(std::filesystem::path folder, ensure_app_data_dir());
  return on_pool(
      [&]() -> Reply {
        LEDVIK_TRY(std::vector<RetainedFile> files, list_retention_files(folder, args.entity_id));
        // The list is joined by hand. After the opening bracket the size is 1, so a comma goes
        // before every entry but the first: two files give [a,b] and none gives []. One entry that
        // cannot be written fails the whole list.
        std::string out = "[";
        for (const RetainedFile& file : files) {
          LEDVIK_TRY(std::string entry, record_json(file));
          if (out.size() > 1) out += ',';
          out += entry;
        }
        return out + "]";
      },
      "The company-file inventory task stopped unexpectedly.");
}

Reply read_retention_file_body(const RetainedFileArgs& args) {
  LEDVIK_TRY(std::filesystem::path folder, ensure_app_data_dir());
  return on_pool(
      [&]() -> Reply {
        // The reply is the file's raw content, so this body has to be registered with
        // fuel_bytes_command.
        return read_retention_file(folder, args.entity_id, args.relative_path);
      },
      "The company-file reader stopped unexpectedly.");
}

Reply delete_stored_evidence_body(const EntityArgs& args) {
  LEDVIK_TRY(std::filesystem::path folder, ensure_app_data_dir());
  return on_pool(
      [&]() -> Reply {
        LEDVIK_TRY(StoredFileCleanupSummary summary, delete_stored_evidence(folder, args.entity_id));
        return record_json(summary);
      },
      "The stored-file cleanup task stopped unexpectedly.");
}

// Needs no app data folder, unlike most bodies here, and neither does the register reader below.
Reply list_ldg_registers_body(const program_kit::NoArguments&) {
  LEDVIK_TRY(LdgRegisterList list, list_ldg_registers());
  return record_json(list);
}

Reply read_ldg_register_body(const program_kit::PathArguments& args) {
  // The reader gives a record directly, so this body fails only when that record cannot be written
  // as JSON.
  return record_json(read_ldg_register(std::filesystem::path(args.path)));
}

Reply render_sheet_pdf_body(const SheetHtmlArgs& args) {
  // The HTML is checked before the folder is asked for, so refused HTML gets no further than this
  // line.
  LEDVIK_TRY_VOID(check_print_html(args.html));
  LEDVIK_TRY(std::filesystem::path folder, ensure_app_data_dir());
  LEDVIK_TRY(std::string pdf, render_sheet_pdf(folder, args.html, args.suggested_name, print_settings()));
  // The renderer gives back text, which is sent as a JSON string and not as raw bytes.
  return platform::json_quote(pdf);
}

Reply open_sheet_print_html_body(const SheetHtmlArgs& args) {
  LEDVIK_TRY_VOID(check_print_html(args.html));
  LEDVIK_TRY(std::filesystem::path folder, ensure_app_data_dir());
  LEDVIK_TRY(std::string file, open_sheet_print_html(folder, args.html, args.suggested_name, print_settings()));
  return platform::json_quote(file);
}

// No path is a normal outcome and becomes the JSON word null, which the page can tell from an
// error. The sheet save and both exports share it.
Reply saved_path_reply(const std::optional<std::string>& saved) {
  if (!saved) return std::string("null");
  return platform::json_quote(*saved);
}

Reply save_sheet_print_html_body(const SheetHtmlArgs& args) {
  LEDVIK_TRY(std::optional<std::string> file, save_sheet_print_html(args.html, args.suggested_name, print_settings()));
  return saved_path_reply(file);
}

// The page draws a returned sheet's PDF: nothing in it may unpack past the
// drawing budget, found here before a byte of it reaches the page.
Result<void> check_drawn_pdf(const std::filesystem::path& source, const std::string& bytes) {
  // The string's bytes are viewed in place and not copied. The file name goes along with broken
  // UTF-8 replaced, so that it is valid text.
  return pdf_text::check_decoded_budget(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                                        pdf_text::drawing_budget,
                                        text::with_broken_utf8_replaced(source.filename().string()));
}

Reply read_returned_pdf_body(const SourceArgs& args) {
  const std::filesystem::path source(args.source_path);
  LEDVIK_TRY(std::string bytes, read_returned_sheet_pdf(source));
  // Must stay between the read and the return, so that a PDF over the budget ends in an error and
  // its bytes are not sent.
  LEDVIK_TRY_VOID(check_drawn_pdf(source, bytes));
  return bytes;
}

// A photo is checked for its declared size as it is read; a PDF chosen here
// is drawn as any other.
Reply read_returned_image_body(const SourceArgs& args) {
  const std::filesystem::path source(args.source_path);
  LEDVIK_TRY(std::string bytes, read_returned_sheet_image(source));
  // An image goes back as it was read; only a PDF takes this extra step, with the same check as in
  // the body above.
  if (evidence_kind_from_extension(source) == EvidenceKind::Pdf) LEDVIK_TRY_VOID(check_drawn_pdf(source, bytes));
  return bytes;
}

Reply store_returned_pdf_body(const StoreEvidenceArgs& args) {
  LEDVIK_TRY(std::filesystem::path folder, ensure_app_data_dir());
  // The store reads from the path again, so the expected hash goes with it to tie this call to the
  // file the page means.
  LEDVIK_TRY(StoredEvidence stored, store_returned_sheet_pdf(folder, args.entity_id,
                                                             std::filesystem::path(args.source_path),
                                                             args.expected_sha256));
  return record_json(stored);
}

Reply store_returned_image_body(const StoreEvidenceArgs& args) {
  LEDVIK_TRY(std::filesystem::path folder, ensure_app_data_dir());
  LEDVIK_TRY(StoredEvidence stored, store_returned_sheet_image(folder, args.entity_id,
                                                               std::filesystem::path(args.source_path),
                                                               args.expected_sha256));
  return record_json(stored);
}

// The body is a template parameter, so each command gets a plain function of the same signature
// whose address can stand in the table. Every path answers the call exactly once: bad arguments
// and a failed body reject it with text, and success resolves it.
template <class Args, auto body>
void answer(const platform::CommandCall& call) {
  auto args = program_kit::read_arguments<Args>(call.name, call.args_json, program_kit::payload_of(call),
                                                program_kit::ShellTexts::Wrapped);
  // The cast drops the responder's result so that the rejection and the return fit in one
  // statement of a void function.
  if (!args) return (void)call.responder.reject_text(args.error().text);
  Reply reply = body(*args);
  if (!reply) return (void)call.responder.reject_text(reply.error());
  // The reply must already be JSON text here, which is why the bodies quote plain strings
  // themselves.
  call.responder.resolve(std::move(*reply));
}

// A command whose reply is a file's bytes, sent raw (a Uint8Array on the page).
template <class Args, auto body>
void answer_bytes(const platform::CommandCall& call) {
  auto args = program_kit::read_arguments<Args>(call.name, call.args_json, program_kit::payload_of(call),
                                                program_kit::ShellTexts::Wrapped);
  if (!args) return (void)call.responder.reject_text(args.error().text);
  Reply reply = body(*args);
  if (!reply) return (void)call.responder.reject_text(reply.error());
  // The one difference from answer: the body's string is sent as bytes, so it must not be quoted.
  // Errors are still sent as text.
  call.responder.resolve_bytes(std::move(*reply));
}

// Takes the record and the body once and uses the record for both the entry and the answering
// function, so the two cannot disagree about the arguments.
template <class Args, auto body>
FuelCommand fuel_command(std::string_view name, RunsOn runs, std::string_view reply) {
  return {program_kit::command<Args>(name, runs, reply), &answer<Args, body>};
}

// The reply type is fixed because answer_bytes sends nothing else on success. A body that gives
// JSON belongs in fuel_command.
template <class Args, auto body>
FuelCommand fuel_bytes_command(std::string_view name, RunsOn runs) {
  return {program_kit::command<Args>(name, runs, "Uint8Array"), &answer_bytes<Args, body>};
}

// A file the page hands over to save: the named arguments `bytes` and
// `suggestedName`, `bytes` sent raw beside the name or as a list read member
// by member (as the shell kept it, or from its text) so that it never becomes
// a JSON value of numbers; or the export frame of a raw-bytes call.
using SaveFile = Result<std::optional<std::string>> (*)(std::span<const std::uint8_t>, std::string_view);

template <SaveFile save>
void answer_export(const platform::CommandCall& call) {
  // Declared outside the branches because bytes may view it until the save is done; a list local
  // to its branch would leave the span pointing at freed memory.
  std::vector<std::uint8_t> listed;
  std::string name;
  std::span<const std::uint8_t> bytes;
  // Raw bytes without a key are the whole export frame, name included. With a key they are the
  // value of one named argument and go through the reader below.
  if (call.bytes_payload() && call.bytes_key.empty()) {
    auto frame = decode_export_frame(call.bytes());
    if (!frame) {
      // A bad frame is reported as a bad "bytes" argument, so the page sees the same kind of text
      // as for named arguments.
      return (void)call.responder.reject_text(program_kit::invalid_argument_text(call.name, "bytes", frame.error()));
    }
    // Copied into the outer string, since frame ends with this branch and the name is needed after
    // it.
    name = std::string(frame->suggested_name);
    bytes = frame->bytes;
  } else {
    program_kit::ArgumentReader args(call.name, call, program_kit::Reading::ByMember, program_kit::ShellTexts::Wrapped);
    auto list = args.required_bytes("bytes");
    auto suggested = args.required("suggestedName", r::text);
    // Must come before the two values are taken out: after a failed read they hold nothing to move
    // from. Checking once after both reads is enough.
    if (!args.ok()) return (void)call.responder.reject_text(args.error());
    listed = std::move(*list);
    name = std::move(*suggested);
    bytes = listed;
  }
  // Both ways of sending meet here, so the save function need not know how the file arrived.
  auto saved = save(bytes, name);
  // Two levels are unpacked: a failed save becomes an error, and a save that gives no path becomes
  // null through saved_path_reply.
  Reply reply = saved ? saved_path_reply(*saved) : Reply(fail(std::move(saved).error()));
  if (!reply) return (void)call.responder.reject_text(reply.error());
  call.responder.resolve(std::move(*reply));
}

// The save function is a template parameter for the same reason as the bodies. The trailing true
// marks the command for fuel_command_reads_kept_lists, and no other helper here sets it.
template <SaveFile save>
FuelCommand export_command(std::string_view name) {
  return {program_kit::command<ExportBytesArgs>(name, RunsOn::BlockingPool, "string | null"), &answer_export<save>, true};
}

using program_kit::NoArguments;
// The trailing underscore is needed because inline is a keyword. These commands run on the
// window's own thread, so a slow body among them would hold up the window.
constexpr RunsOn inline_ = RunsOn::WindowThread;
// For work that may take long, such as printing, exports and reading or storing returned files; it
// leaves the window's thread free.
constexpr RunsOn task = RunsOn::BlockingPool;

}  // namespace

// Built on the first call and not changed afterwards, so the returned span stays valid while the
// program runs. The reply strings name the page's types and may differ from the C++ names: a
// StoredEvidence is sent as "StoredEvidenceFile".
std::span<const FuelCommand> fuel_command_table() {
  static const std::vector<FuelCommand> table = {
      fuel_command<NoArguments, &load_workspace_body>("load_diesel_workspace", inline_, "WorkspaceLoadResult"),
      fuel_command<SaveWorkspaceArgs, &save_workspace_body>("save_diesel_workspace", inline_, "DieselWorkspace"),
      fuel_command<EntityArgs, &load_document_body>("load_diesel_document", inline_, "DocumentLoadResult"),
      fuel_command<SaveDocumentArgs, &save_document_body>("save_diesel_document", inline_, "DocumentSaveResult"),
      fuel_command<SaveDocumentChangesArgs, &save_document_changes_body>("save_diesel_document_changes", inline_,
                                                                       "DocumentSaveResult"),
      fuel_command<RemoveWithBackupArgs, &delete_with_backup_body>("delete_diesel_entity", inline_,
                                                                   "EntityRemovalResult"),
      fuel_command<RemoveArgs, &delete_without_backup_body>("delete_diesel_entity_without_backup", inline_,
                                                            "EntityRemovalResult"),
      fuel_command<NoArguments, &get_diesel_data_dir_body>("get_diesel_data_dir", inline_, "string"),
      fuel_command<NoArguments, &list_ldg_registers_body>("list_ldg_registers", inline_, "LdgRegisterList"),
      fuel_command<program_kit::PathArguments, &read_ldg_register_body>("read_ldg_register", inline_,
                                                                        "LdgRegisterRead"),
      fuel_command<SheetHtmlArgs, &save_sheet_print_html_body>("save_sheet_print_html", task, "string | null"),
      fuel_command<SheetHtmlArgs, &open_sheet_print_html_body>("open_sheet_print_html", task, "string"),
      fuel_command<SheetHtmlArgs, &render_sheet_pdf_body>("render_sheet_pdf", task, "string"),
      export_command<&export_json_backup>("export_diesel_json_backup"),
      export_command<&export_evidence_workbook>("export_diesel_evidence_workbook"),
      fuel_bytes_command<SourceArgs, &read_returned_pdf_body>("read_returned_weekly_sheet_pdf", task),
      fuel_command<StoreEvidenceArgs, &store_returned_pdf_body>("store_returned_weekly_sheet_pdf", task, "StoredEvidenceFile"),
      fuel_bytes_command<SourceArgs, &read_returned_image_body>("read_returned_weekly_sheet_image", task),
      fuel_command<StoreEvidenceArgs, &store_returned_image_body>("store_returned_weekly_sheet_image", task, "StoredEvidenceFile"),
      fuel_command<EntityArgs, &list_retention_files_body>("list_diesel_retention_files", task, "RetainedFile[]"),
      fuel_bytes_command<RetainedFileArgs, &read_retention_file_body>("read_diesel_retention_file", task),
      fuel_command<EntityArgs, &delete_stored_evidence_body>("delete_diesel_entity_stored_evidence", task,
                                                             "StoredEvidenceRemoval"),
  };
  return table;
}

// Looks the name up in the table, so the answer follows the helper that made the entry. An unknown
// name gives false.
bool fuel_command_reads_kept_lists(std::string_view name) {
  const auto table = fuel_command_table();
  return std::any_of(table.begin(), table.end(),
                     [name](const FuelCommand& c) { return c.reads_kept_lists && c.entry.name == name; });
}

// Copies the entries out of the table once, in the same order, because callers need them side by
// side without the answering functions.
std::span<const program_kit::CommandEntry> fuel_commands() {
  static const std::vector<program_kit::CommandEntry> entries = [] {
    std::vector<program_kit::CommandEntry> out;
    for (const FuelCommand& c : fuel_command_table()) out.push_back(c.entry);
    return out;
  }();
  return entries;
}

std::vector<std::string> diesel_app_commands_permissions() {
  std::vector<std::string> out;
  for (const program_kit::CommandEntry& e : fuel_commands()) out.push_back(platform::allow_permission_for(e.name));
  // Sorted so that the result depends on the names alone, and moving a row in the table does not
  // change it.
  std::sort(out.begin(), out.end());
  return out;
}

// Gives the text of the page's command module, made from the same entries that the program answers
// by, so names and types agree on both sides. After a change to the table the module has to be
// made again.
std::string page_command_table() {
  return program_kit::page_command_module(fuel_commands(), "FuelCommandTable", "../records",
                                          "src/commands/command_table.cpp");
}

}  // namespace ledvik::fuel_register
