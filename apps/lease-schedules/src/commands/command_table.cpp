/*
 * Maps the page's named calls to the lease program's functions. A row of the table joins a
 * command's name, the thread it runs on, a lock flag and an answering function. That function
 * reads the arguments through a record's schema, passes them to a thin body, and sends the reply
 * or the refusal to the responder. Replies travel as text or, for files, as raw bytes. The entry
 * list, the permission list and the page's module are all derived from the same table, so a new
 * command starts with a new row there.
 */
#include "commands/command_table.hpp"

#include <algorithm>
#include <span>
#include <type_traits>

#include "commands/company_commands.hpp"
#include "commands/modify_commands.hpp"
#include "commands/preview_commands.hpp"
#include "commands/register_commands.hpp"
#include "deletion/archived_deletion.hpp"
#include "entity_prime/entity_prime.hpp"
#include "exports/export_commands.hpp"
#include "import/lease_import.hpp"
#include "import/lease_import_template.hpp"
#include "ledvik/core/json/writer.hpp"
#include "prime_rates/published_prime.hpp"
#include "reporting/commands.hpp"
#include "storage/audited_save.hpp"
#include "storage/register_backup.hpp"
#include "storage/workspace.hpp"

namespace ledvik::lease {

namespace {

namespace r = ledvik::records;
using program_kit::RunsOn;

// Record arguments are read from the call's value, so their refusals carry
// no line and column.
constexpr auto lease_input = lease_codecs::argument<LeaseInput>;

// ---- Argument records, one per shape -------------------------------------------

struct ConfigArgs {
  AppConfig config;
};
// Chosen by overload on the r::For tag, as are the schemas after it. The quoted keys are the names
// the page sends and differ from the C++ members where those have several words, so renaming a
// member is harmless but renaming a key breaks its callers.
constexpr auto record_schema(r::For<ConfigArgs>) {
  return r::schema<ConfigArgs>("struct ConfigArgs", r::Unknown::Ignore,
                               r::required("config", &ConfigArgs::config, r::record<AppConfig>));
}
struct CreateCompanyArgs {
  std::string name, framework;
  // The schema asks only for an unsigned 32-bit number; the range of a month is not checked at
  // this layer.
  std::uint32_t financial_year_end_month = 0;
};
constexpr auto record_schema(r::For<CreateCompanyArgs>) {
  return r::schema<CreateCompanyArgs>(
      "struct CreateCompanyArgs", r::Unknown::Ignore, r::required("name", &CreateCompanyArgs::name, r::text),
      r::required("framework", &CreateCompanyArgs::framework, r::text),
      r::required("financialYearEndMonth", &CreateCompanyArgs::financial_year_end_month, r::u32));
}
// Shared by the commands that select and delete a company. It differs from EntityIdArgs only in
// its key, "id" against "entityId", so the two cannot stand in for each other.
struct IdArgs {
  std::string id;
};
constexpr auto record_schema(r::For<IdArgs>) {
  return r::schema<IdArgs>("struct IdArgs", r::Unknown::Ignore, r::required("id", &IdArgs::id, r::text));
}
struct EntityIdArgs {
  std::string entity_id;
};
constexpr auto record_schema(r::For<EntityIdArgs>) {
  return r::schema<EntityIdArgs>("struct EntityIdArgs", r::Unknown::Ignore,
                                 r::required("entityId", &EntityIdArgs::entity_id, r::text));
}
// Serves both compile_lease and preview_schedule, so a change to its shape changes both commands.
struct InputArgs {
  LeaseInput input;
};
constexpr auto record_schema(r::For<InputArgs>) {
  return r::schema<InputArgs>("struct InputArgs", r::Unknown::Ignore, r::required("input", &InputArgs::input, lease_input));
}
struct InputDateArgs {
  LeaseInput input;
  // Stays text here: the schema checks that it is a string, not that it is a date.
  std::string effective_date;
};
constexpr auto record_schema(r::For<InputDateArgs>) {
  return r::schema<InputDateArgs>("struct InputDateArgs", r::Unknown::Ignore,
                                  r::required("input", &InputDateArgs::input, lease_input),
                                  r::required("effectiveDate", &InputDateArgs::effective_date, r::text));
}
// The counterpart of PaymentDerivationArgs: here the new payment is given and the rate is derived,
// there the rate is given and the payment is derived.
struct RateDerivationArgs {
  LeaseInput input;
  std::string effective_date;
  double new_payment_amount = 0;
};
constexpr auto record_schema(r::For<RateDerivationArgs>) {
  return r::schema<RateDerivationArgs>(
      "struct RateDerivationArgs", r::Unknown::Ignore, r::required("input", &RateDerivationArgs::input, lease_input),
      r::required("effectiveDate", &RateDerivationArgs::effective_date, r::text),
      r::required("newPaymentAmount", &RateDerivationArgs::new_payment_amount, r::f64));
}
struct PaymentDerivationArgs {
  LeaseInput input;
  std::string effective_date;
  // Handed on in percent, without scaling, so 10.5 arrives at the derivation as 10.5 and not as
  // 0.105.
  double new_borrowing_rate_percent = 0;
};
constexpr auto record_schema(r::For<PaymentDerivationArgs>) {
  return r::schema<PaymentDerivationArgs>(
      "struct PaymentDerivationArgs", r::Unknown::Ignore,
      r::required("input", &PaymentDerivationArgs::input, lease_input),
      r::required("effectiveDate", &PaymentDerivationArgs::effective_date, r::text),
      r::required("newBorrowingRatePercent", &PaymentDerivationArgs::new_borrowing_rate_percent, r::f64));
}
// For commands whose whole argument is one object under the key "request"; a new request type
// needs only its own codec, not another record.
template <class Request>
struct RequestArgs {
  Request request;
};
template <class Request>
constexpr auto record_schema(r::For<RequestArgs<Request>>) {
  return r::schema<RequestArgs<Request>>(
      "struct RequestArgs", r::Unknown::Ignore,
      r::required("request", &RequestArgs<Request>::request, lease_codecs::argument<Request>));
}
// A change of a saved lease, with the lease's revision as the page read it.
template <class Request>
struct RevisedRequestArgs {
  Request request;
  // Empty when the page sends no revision; it is passed on as it is, so save_lease and
  // modify_lease receive the difference between no revision and an empty text.
  std::optional<std::string> read_revision;
};
template <class Request>
constexpr auto record_schema(r::For<RevisedRequestArgs<Request>>) {
  // Gives the same name as the schema of RequestArgs, not that of its own type, so the two shapes
  // cannot be told apart by that name.
  return r::schema<RevisedRequestArgs<Request>>(
      "struct RequestArgs", r::Unknown::Ignore,
      r::required("request", &RevisedRequestArgs<Request>::request, lease_codecs::argument<Request>),
      r::optional("readRevision", &RevisedRequestArgs<Request>::read_revision, r::text, r::Absent::Omit));
}
// Holds the same two ids as CaseCsvArgs, but the functions behind them take the ids in opposite
// orders. Both are plain strings, so the compiler would not notice a swap.
struct LeaseArchiveArgs {
  std::string lease_id, active_company_id;
};
constexpr auto record_schema(r::For<LeaseArchiveArgs>) {
  return r::schema<LeaseArchiveArgs>("struct LeaseArchiveArgs", r::Unknown::Ignore,
                                     r::required("leaseId", &LeaseArchiveArgs::lease_id, r::text),
                                     r::required("activeCompanyId", &LeaseArchiveArgs::active_company_id, r::text));
}
// Used by get_lease_schedule as well as by the export of a case, so it is not tied to CSV alone.
struct CaseCsvArgs {
  std::string active_company_id, lease_id;
};
constexpr auto record_schema(r::For<CaseCsvArgs>) {
  return r::schema<CaseCsvArgs>("struct CaseCsvArgs", r::Unknown::Ignore,
                                r::required("activeCompanyId", &CaseCsvArgs::active_company_id, r::text),
                                r::required("leaseId", &CaseCsvArgs::lease_id, r::text));
}
struct WriteTextArgs {
  std::string path, contents;
};
constexpr auto record_schema(r::For<WriteTextArgs>) {
  // The path is read with path_text, while the contents are read as ordinary text.
  return r::schema<WriteTextArgs>("struct WriteTextArgs", r::Unknown::Ignore,
                                  r::required("path", &WriteTextArgs::path, program_kit::path_text),
                                  r::required("contents", &WriteTextArgs::contents, r::text));
}
struct WriteBinaryArgs {
  std::string path;
  std::vector<std::uint8_t> bytes;
};
constexpr auto record_schema(r::For<WriteBinaryArgs>) {
  // The bytes are a list of numbers that must each fit in 8 bits, so 0 to 255.
  return r::schema<WriteBinaryArgs>("struct WriteBinaryArgs", r::Unknown::Ignore,
                                    r::required("path", &WriteBinaryArgs::path, program_kit::path_text),
                                    r::required("bytes", &WriteBinaryArgs::bytes, r::list(r::u8)));
}
struct ImportArgs {
  ImportLeasesRequest request;
};
constexpr auto record_schema(r::For<ImportArgs>) {
  // The full form of the import, with the workbook inside the request. answer_import falls back to
  // it when no raw bytes came under the import's key.
  return r::schema<ImportArgs>("struct ImportArgs", r::Unknown::Ignore,
                               r::required("request", &ImportArgs::request, lease_codecs::argument<ImportLeasesRequest>));
}
// The import request when its workbook comes as raw bytes beside it.
struct ImportTarget {
  std::string active_company_id;
};
constexpr auto record_schema(r::For<ImportTarget>) {
  // Takes the name of the full request, so this shorter form goes by the same name as the one it
  // replaces. The same holds for ImportTargetArgs below.
  return r::schema<ImportTarget>("struct ImportLeasesRequest", r::Unknown::Ignore,
                                 r::required("activeCompanyId", &ImportTarget::active_company_id, r::text));
}
struct ImportTargetArgs {
  ImportTarget request;
};
constexpr auto record_schema(r::For<ImportTargetArgs>) {
  return r::schema<ImportTargetArgs>("struct ImportArgs", r::Unknown::Ignore,
                                     r::required("request", &ImportTargetArgs::request, lease_codecs::argument<ImportTarget>));
}
struct AuditCsvArgs {
  std::string contents;
  // May be left out; the body then passes an empty name to the export.
  std::optional<std::string> suggested_name;
};
constexpr auto record_schema(r::For<AuditCsvArgs>) {
  return r::schema<AuditCsvArgs>("struct AuditCsvArgs", r::Unknown::Ignore,
                                 r::required("contents", &AuditCsvArgs::contents, r::text),
                                 r::optional("suggestedName", &AuditCsvArgs::suggested_name, r::text, r::Absent::Omit));
}

// ---- Bodies ---------------------------------------------------------------------

using Reply = Result<std::string>;

// Bodies take the state even when they leave it unnamed, because the answering templates call each
// one as body(state, args). An unnamed state also marks a command whose row has its lock flag off.
Reply get_app_config_body(CompanyState&, const program_kit::NoArguments&) { return get_app_config(); }
Reply save_app_config_body(CompanyState&, const ConfigArgs& args) { return save_app_config(args.config); }
Reply get_companies_body(CompanyState& state, const program_kit::NoArguments&) { return get_companies(state); }
Reply create_company_body(CompanyState& state, const CreateCompanyArgs& args) {
  return create_company(state, args.name, args.framework, args.financial_year_end_month);
}
Reply set_active_company_body(CompanyState& state, const IdArgs& args) { return set_active_company(state, args.id); }
Reply delete_company_body(CompanyState& state, const IdArgs& args) { return delete_company(state, args.id); }
Reply delete_entity_with_archive_body(CompanyState& state, const EntityIdArgs& args) {
  return delete_entity_with_archive(state, args.entity_id);
}
Reply delete_lease_with_archive_body(CompanyState& state, const LeaseArchiveArgs& args) {
  return delete_lease_with_archive(state, args.lease_id, args.active_company_id);
}
Reply export_audit_trail_csv_body(CompanyState&, const AuditCsvArgs& args) {
  return export_audit_trail_csv(args.contents, args.suggested_name.value_or(""));
}
// What the start-up completed that the user should hear of, once the page is up.
Reply get_start_up_notice_body(CompanyState&, const program_kit::NoArguments&) {
  // Gathers the notices into one line, with a space between those that exist. If the workspace
  // gives "A", the register nothing and the settings "C", the result is "A C".
  std::optional<std::string> notice = unreadable_workspace_notice();
  // The braces call all three functions, from left to right, before the loop begins, so the order
  // written here is the order the user reads.
  for (std::optional<std::string> more :
       {unreadable_register_notice(), unreadable_app_config_notice(), relisted_entities_notice()}) {
    if (more) notice = notice ? *notice + " " + *more : *more;
  }
  // Joined last, so news of completed saves follows the notices above.
  if (const std::optional<std::string> completed = completed_saves_notice_of_this_run()) {
    notice = notice ? *notice + " " + *completed : *completed;
  }
  // The reply must be JSON, so having nothing to say is the word null; the table declares the type
  // as "string | null" to match.
  if (!notice) return std::string("null");
  std::string out;
  // Quotes and escapes the notice as a JSON string. This fails for text that is not UTF-8, and the
  // command is then refused instead of sending a broken reply.
  if (!json::append_quoted_text(out, *notice)) return fail(std::string("Serialisation error: the notice is not UTF-8"));
  return out;
}
// Hands over the result of lease_readiness_check as well, which the page neither sends nor
// influences through the arguments.
Reply export_lease_case_csv_body(CompanyState& state, const CaseCsvArgs& args) {
  return export_lease_case_csv(state, args.active_company_id, args.lease_id, lease_readiness_check());
}

Reply compile_lease_body(CompanyState& state, const InputArgs& args) { return compile_lease(state, args.input); }
Reply preview_schedule_body(CompanyState& state, const InputArgs& args) { return preview_schedule(state, args.input); }
Reply preview_ad_hoc_period_body(CompanyState& state, const InputDateArgs& args) {
  return preview_ad_hoc_period(state, args.input, args.effective_date);
}
Reply derive_modification_rate_body(CompanyState& state, const RateDerivationArgs& args) {
  return derive_modification_rate(state, args.input, args.effective_date, args.new_payment_amount);
}
Reply derive_modification_payment_body(CompanyState& state, const PaymentDerivationArgs& args) {
  return derive_modification_payment(state, args.input, args.effective_date, args.new_borrowing_rate_percent);
}
Reply get_leases_body(CompanyState& state, const program_kit::NoArguments&) { return get_leases(state); }
Reply get_lease_schedule_body(CompanyState& state, const CaseCsvArgs& args) {
  return get_lease_schedule(state, args.active_company_id, args.lease_id);
}
// The revision goes beside the request and not inside it, as it does for modify_lease.
Reply save_lease_body(CompanyState& state, const RevisedRequestArgs<SaveLeaseRequest>& args) {
  return save_lease(state, args.request, args.read_revision);
}
Reply delete_lease_body(CompanyState& state, const RequestArgs<DeleteLeaseRequest>& args) {
  return delete_lease(state, args.request);
}
Reply modify_lease_body(CompanyState& state, const RevisedRequestArgs<ModifyLeaseRequest>& args) {
  return modify_lease(state, args.request, args.read_revision);
}
Reply get_lease_register_path_body(CompanyState&, const program_kit::NoArguments&) {
  return get_lease_register_path_reply();
}
// Text goes through the same writer as bytes, so both commands share one way of writing and of
// failing.
Reply write_text_file_body(CompanyState&, const WriteTextArgs& args) { return write_binary_file(args.path, args.contents); }
Reply write_binary_file_body(CompanyState&, const WriteBinaryArgs& args) {
  // Only a view of the vector is passed, with no copy; it stays valid because args outlives the
  // call.
  return write_binary_file(args.path, std::string_view(reinterpret_cast<const char*>(args.bytes.data()), args.bytes.size()));
}
Reply preview_entity_prime_body(CompanyState& state, const RequestArgs<PreviewEntityPrimeRequest>& args) {
  return preview_entity_prime(state, args.request);
}
Reply apply_entity_prime_body(CompanyState& state, const RequestArgs<ApplyEntityPrimeRequest>& args) {
  return apply_entity_prime(state, args.request);
}
// The page's bytes, answered raw.
Reply fetch_published_prime_body(CompanyState&, const program_kit::NoArguments&) {
  // The reply holds raw bytes in a string and not JSON, so this body has to be registered with
  // lease_bytes_command. The Absa version below is the same.
  return fetch_published_prime_bytes(PrimeBank::Fnb);
}
Reply fetch_published_absa_prime_body(CompanyState&, const program_kit::NoArguments&) {
  return fetch_published_prime_bytes(PrimeBank::Absa);
}
Reply open_published_prime_source_body(CompanyState&, const program_kit::NoArguments&) {
  return open_published_prime_page(PrimeBank::Fnb);
}
// Replies with the file's bytes and is registered as a bytes command, whereas
// save_lease_import_template replies with text.
Reply generate_lease_import_template_body(CompanyState&, const program_kit::NoArguments&) {
  return generate_lease_import_template();
}
Reply save_lease_import_template_body(CompanyState&, const program_kit::NoArguments&) {
  return save_lease_import_template();
}
// Reached only through answer_import, on the path where the workbook was read from JSON.
Reply import_leases_body(CompanyState& state, const ImportArgs& args) {
  return import_leases(state, args.request.active_company_id, args.request.xlsx_content);
}
Reply open_published_absa_prime_source_body(CompanyState&, const program_kit::NoArguments&) {
  return open_published_prime_page(PrimeBank::Absa);
}
Reply generate_consolidated_disclosure_body(CompanyState& state,
                                            const RequestArgs<GeneratePortfolioReportingRequest>& args) {
  return generate_consolidated_disclosure(state, args.request);
}
Reply export_leases_to_excel_body(CompanyState& state, const RequestArgs<GeneratePortfolioReportingRequest>& args) {
  return export_leases_to_excel(state, args.request);
}
Reply export_lease_to_excel_body(CompanyState& state, const RequestArgs<ExportLeaseToExcelRequest>& args) {
  return export_lease_to_excel(state, args.request);
}

// Reads the arguments, runs the body and answers the responder exactly once on each path: a
// refusal for bad arguments, a refusal from the body, or the reply. The body never runs when the
// arguments cannot be read. It takes no lock itself; the flag is stored in the row beside this
// function.
template <class Args, auto body, bool locks>
void answer(CompanyState& state, std::string_view command, std::string_view args_json, program_kit::Payload payload,
            const program_kit::RawBytesArgument* raw, const platform::Responder& responder) {
  auto args = program_kit::read_arguments<Args>(command, args_json, payload, program_kit::ShellTexts::Wrapped, raw);
  if (!args) return (void)responder.reject_text(args.error().text);
  Reply reply = body(state, *args);
  if (!reply) return (void)responder.reject_text(reply.error());
  // The reply is moved because some, such as whole registers, can be long and it is not used again
  // here.
  responder.resolve(std::move(*reply));
}

// A command whose reply is a file's bytes, sent raw (a Uint8Array on the page).
template <class Args, auto body, bool locks>
void answer_bytes(CompanyState& state, std::string_view command, std::string_view args_json,
                  program_kit::Payload payload, const program_kit::RawBytesArgument* raw,
                  const platform::Responder& responder) {
  auto args = program_kit::read_arguments<Args>(command, args_json, payload, program_kit::ShellTexts::Wrapped, raw);
  if (!args) return (void)responder.reject_text(args.error().text);
  Reply reply = body(state, *args);
  if (!reply) return (void)responder.reject_text(reply.error());
  // The one step that differs from `answer`: the reply is sent as bytes, so file contents are not
  // taken for JSON text.
  responder.resolve_bytes(std::move(*reply));
}

// The import: its workbook read from the request's list of numbers, or
// taken as the call's raw bytes, never copied, when they were sent for it.
void answer_import(CompanyState& state, std::string_view command, std::string_view args_json,
                   program_kit::Payload payload, const program_kit::RawBytesArgument* raw,
                   const platform::Responder& responder) {
  // Starts as a failure only to have a value to assign to. Each branch below either returns or
  // replaces it, so this empty error is never sent.
  Reply reply = fail(std::string());
  // All three must hold: raw bytes came with the call, they have a body, and they were sent under
  // the import's own key. Otherwise the workbook is looked for in the JSON.
  if (raw != nullptr && raw->body && raw->key == import_bytes_key) {
    // Reads only the company's id, since the workbook is not in the JSON on this path. The full
    // record would refuse the call for lacking it.
    auto args = program_kit::read_arguments<ImportTargetArgs>(command, args_json, payload,
                                                              program_kit::ShellTexts::Wrapped);
    if (!args) return (void)responder.reject_text(args.error().text);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(raw->body->data());
    // The span points into the call's own bytes, so they must stay alive until import_leases
    // returns.
    reply = import_leases(state, args->request.active_company_id, std::span(bytes, raw->body->size()));
  } else {
    auto args = program_kit::read_arguments<ImportArgs>(command, args_json, payload, program_kit::ShellTexts::Wrapped);
    if (!args) return (void)responder.reject_text(args.error().text);
    reply = import_leases_body(state, *args);
  }
  if (!reply) return (void)responder.reject_text(reply.error());
  responder.resolve(std::move(*reply));
}

// Builds one row: the entry with its name, thread and reply type, then the lock flag, then the
// matching answer function. The template order here is arguments, lock, body, while `answer` takes
// arguments, body, lock.
template <class Args, bool locks, auto body>
LeaseCommand lease_command(std::string_view name, RunsOn runs, std::string_view reply) {
  return {program_kit::command<Args>(name, runs, reply), locks, &answer<Args, body, locks>};
}
// As lease_command, but with the reply type fixed to Uint8Array, so the declared type and the way
// of answering cannot drift apart.
template <class Args, bool locks, auto body>
LeaseCommand lease_bytes_command(std::string_view name, RunsOn runs) {
  return {program_kit::command<Args>(name, runs, "Uint8Array"), locks, &answer_bytes<Args, body, locks>};
}

using program_kit::NoArguments;
// The underscore is there because inline is a C++ keyword. Commands marked with it run on the
// window's thread, so a slow one holds up the window; those marked `task` go to the blocking pool.
constexpr RunsOn inline_ = RunsOn::WindowThread;
constexpr RunsOn task = RunsOn::BlockingPool;

}  // namespace

// Built once, on the first call, and kept for the life of the program, so the returned span stays
// valid. The lock flag is true exactly where the body uses the state, and a new row should follow
// that. The compiler checks that a body fits its argument record, but not that it belongs to the
// name or reply type beside it. import_leases is written out by hand because it has its own
// answering function.
std::span<const LeaseCommand> lease_command_table() {
  static const std::vector<LeaseCommand> table = {
      lease_command<NoArguments, false, &get_app_config_body>("get_app_config", inline_, "AppConfig"),
      lease_command<ConfigArgs, false, &save_app_config_body>("save_app_config", inline_, "null"),
      lease_command<NoArguments, true, &get_companies_body>("get_companies", inline_, "WorkspaceState"),
      lease_command<CreateCompanyArgs, true, &create_company_body>("create_company", inline_, "CompanyProfile"),
      lease_command<IdArgs, true, &set_active_company_body>("set_active_company", inline_, "WorkspaceState"),
      lease_command<IdArgs, true, &delete_company_body>("delete_company", inline_, "WorkspaceState"),
      lease_command<EntityIdArgs, true, &delete_entity_with_archive_body>("delete_entity_with_archive", task,
                                                                         "WorkspaceState"),
      lease_command<InputArgs, true, &compile_lease_body>("compile_lease", inline_, "unknown"),
      lease_command<RateDerivationArgs, true, &derive_modification_rate_body>("derive_modification_rate", inline_, "unknown"),
      lease_command<InputDateArgs, true, &preview_ad_hoc_period_body>("preview_ad_hoc_period", inline_, "unknown"),
      lease_command<InputArgs, true, &preview_schedule_body>("preview_schedule", inline_, "unknown"),
      lease_command<PaymentDerivationArgs, true, &derive_modification_payment_body>("derive_modification_payment", inline_, "unknown"),
      lease_command<RequestArgs<PreviewEntityPrimeRequest>, true, &preview_entity_prime_body>("preview_entity_prime",
                                                                                        inline_, "unknown"),
      lease_command<RequestArgs<ApplyEntityPrimeRequest>, true, &apply_entity_prime_body>("apply_entity_prime", inline_,
                                                                                    "unknown"),
      lease_bytes_command<NoArguments, false, &fetch_published_prime_body>("fetch_published_prime", task),
      lease_bytes_command<NoArguments, false, &fetch_published_absa_prime_body>("fetch_published_absa_prime", task),
      lease_command<NoArguments, false, &open_published_prime_source_body>("open_published_prime_source", inline_,
                                                                          "null"),
      lease_command<NoArguments, false, &open_published_absa_prime_source_body>("open_published_absa_prime_source",
                                                                               inline_, "null"),
      lease_command<NoArguments, true, &get_leases_body>("get_leases", task, "unknown"),
      lease_command<CaseCsvArgs, true, &get_lease_schedule_body>("get_lease_schedule", task, "unknown"),
      lease_command<RevisedRequestArgs<SaveLeaseRequest>, true, &save_lease_body>("save_lease", task, "unknown"),
      lease_command<RequestArgs<DeleteLeaseRequest>, true, &delete_lease_body>("delete_lease", task, "unknown"),
      lease_command<LeaseArchiveArgs, true, &delete_lease_with_archive_body>("delete_lease_with_archive", task, "unknown"),
      lease_command<RevisedRequestArgs<ModifyLeaseRequest>, true, &modify_lease_body>("modify_lease", task, "unknown"),
      lease_command<RequestArgs<GeneratePortfolioReportingRequest>, true, &generate_consolidated_disclosure_body>(
          "generate_consolidated_disclosure", task, "unknown"),
      lease_command<NoArguments, false, &get_lease_register_path_body>("get_lease_register_path", inline_, "string"),
      lease_command<WriteTextArgs, false, &write_text_file_body>("write_text_file", inline_, "null"),
      lease_command<WriteBinaryArgs, false, &write_binary_file_body>("write_binary_file", inline_, "null"),
      lease_bytes_command<NoArguments, false, &generate_lease_import_template_body>("generate_lease_import_template",
                                                                                  inline_),
      lease_command<NoArguments, false, &save_lease_import_template_body>("save_lease_import_template", task, "unknown"),
      {program_kit::command<ImportArgs>("import_leases", task, "unknown"), true, &answer_import},
      lease_command<RequestArgs<GeneratePortfolioReportingRequest>, true, &export_leases_to_excel_body>(
          "export_leases_to_excel", task, "unknown"),
      lease_command<RequestArgs<ExportLeaseToExcelRequest>, true, &export_lease_to_excel_body>("export_lease_to_excel",
                                                                                          task, "unknown"),
      lease_command<AuditCsvArgs, false, &export_audit_trail_csv_body>("export_audit_trail_csv", task, "unknown"),
      lease_command<CaseCsvArgs, true, &export_lease_case_csv_body>("export_lease_case_csv", task, "unknown"),
      lease_command<NoArguments, false, &get_start_up_notice_body>("get_start_up_notice", task, "string | null"),
  };
  return table;
}

std::span<const program_kit::CommandEntry> lease_commands() {
  // Copies the entry out of each row once, because callers need the entries side by side, without
  // the lock flags and functions. The copy keeps the table's order.
  static const std::vector<program_kit::CommandEntry> entries = [] {
    std::vector<program_kit::CommandEntry> out;
    for (const LeaseCommand& c : lease_command_table()) out.push_back(c.entry);
    return out;
  }();
  return entries;
}

std::vector<std::string> lease_app_commands_permissions() {
  std::vector<std::string> out;
  for (const program_kit::CommandEntry& e : lease_commands()) {
    // These two stay in the command table but get no permission in this list, so its length is two
    // less than the table's.
    if (e.name == "preview_schedule" || e.name == "preview_ad_hoc_period") continue;
    out.push_back(platform::allow_permission_for(e.name));
  }
  // Sorted so that moving rows about in the table does not change the result.
  std::sort(out.begin(), out.end());
  return out;
}

// Generates the page's side from the same entries, so its names and reply types follow the table.
// The last argument is this file's path written as text, which has to be changed by hand if the
// file moves.
std::string page_command_table() {
  return program_kit::page_command_module(lease_commands(), "LeaseCommandTable", "../records",
                                          "src/commands/command_table.cpp");
}

}  // namespace ledvik::lease
