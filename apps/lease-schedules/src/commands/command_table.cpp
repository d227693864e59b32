#include "commands/command_table.hpp"

#include <algorithm>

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
constexpr auto record_schema(r::For<ConfigArgs>) {
  return r::schema<ConfigArgs>("struct ConfigArgs", r::Unknown::Ignore,
                               r::required("config", &ConfigArgs::config, r::record<AppConfig>));
}
struct CreateCompanyArgs {
  std::string name, framework;
  std::uint32_t financial_year_end_month = 0;
};
constexpr auto record_schema(r::For<CreateCompanyArgs>) {
  return r::schema<CreateCompanyArgs>(
      "struct CreateCompanyArgs", r::Unknown::Ignore, r::required("name", &CreateCompanyArgs::name, r::text),
      r::required("framework", &CreateCompanyArgs::framework, r::text),
      r::required("financialYearEndMonth", &CreateCompanyArgs::financial_year_end_month, r::u32));
}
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
struct InputArgs {
  LeaseInput input;
};
constexpr auto record_schema(r::For<InputArgs>) {
  return r::schema<InputArgs>("struct InputArgs", r::Unknown::Ignore, r::required("input", &InputArgs::input, lease_input));
}
struct InputDateArgs {
  LeaseInput input;
  std::string effective_date;
};
constexpr auto record_schema(r::For<InputDateArgs>) {
  return r::schema<InputDateArgs>("struct InputDateArgs", r::Unknown::Ignore,
                                  r::required("input", &InputDateArgs::input, lease_input),
                                  r::required("effectiveDate", &InputDateArgs::effective_date, r::text));
}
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
  double new_borrowing_rate_percent = 0;
};
constexpr auto record_schema(r::For<PaymentDerivationArgs>) {
  return r::schema<PaymentDerivationArgs>(
      "struct PaymentDerivationArgs", r::Unknown::Ignore,
      r::required("input", &PaymentDerivationArgs::input, lease_input),
      r::required("effectiveDate", &PaymentDerivationArgs::effective_date, r::text),
      r::required("newBorrowingRatePercent", &PaymentDerivationArgs::new_borrowing_rate_percent, r::f64));
}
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
struct LeaseArchiveArgs {
  std::string lease_id, active_company_id;
};
constexpr auto record_schema(r::For<LeaseArchiveArgs>) {
  return r::schema<LeaseArchiveArgs>("struct LeaseArchiveArgs", r::Unknown::Ignore,
                                     r::required("leaseId", &LeaseArchiveArgs::lease_id, r::text),
                                     r::required("activeCompanyId", &LeaseArchiveArgs::active_company_id, r::text));
}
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
  return r::schema<WriteTextArgs>("struct WriteTextArgs", r::Unknown::Ignore,
                                  r::required("path", &WriteTextArgs::path, program_kit::path_text),
                                  r::required("contents", &WriteTextArgs::contents, r::text));
}
struct WriteBinaryArgs {
  std::string path;
  std::vector<std::uint8_t> bytes;
};
constexpr auto record_schema(r::For<WriteBinaryArgs>) {
  return r::schema<WriteBinaryArgs>("struct WriteBinaryArgs", r::Unknown::Ignore,
                                    r::required("path", &WriteBinaryArgs::path, program_kit::path_text),
                                    r::required("bytes", &WriteBinaryArgs::bytes, r::list(r::u8)));
}
struct ImportArgs {
  ImportLeasesRequest request;
};
constexpr auto record_schema(r::For<ImportArgs>) {
  return r::schema<ImportArgs>("struct ImportArgs", r::Unknown::Ignore,
                               r::required("request", &ImportArgs::request, lease_codecs::argument<ImportLeasesRequest>));
}
struct AuditCsvArgs {
  std::string contents, suggested_name;
};
constexpr auto record_schema(r::For<AuditCsvArgs>) {
  return r::schema<AuditCsvArgs>("struct AuditCsvArgs", r::Unknown::Ignore,
                                 r::required("contents", &AuditCsvArgs::contents, r::text),
                                 r::required("suggestedName", &AuditCsvArgs::suggested_name, r::text));
}

template <class Args>
std::string decode(std::string_view command, std::string_view args_json, program_kit::Payload payload) {
  auto read = program_kit::read_arguments<Args>(command, args_json, payload, program_kit::ShellTexts::Wrapped);
  return read ? std::string() : read.error().text;
}

template <class Args>
LeaseCommand lease_command(std::string_view name, RunsOn runs, bool locks, std::string_view reply) {
  return {program_kit::command<Args>(name, runs, reply), locks, &decode<Args>};
}

using program_kit::NoArguments;
constexpr RunsOn inline_ = RunsOn::WindowThread;
constexpr RunsOn task = RunsOn::BlockingPool;

}  // namespace

std::span<const LeaseCommand> lease_command_table() {
  static const std::vector<LeaseCommand> table = {
      lease_command<NoArguments>("get_app_config", inline_, false, "AppConfig"),
      lease_command<ConfigArgs>("save_app_config", inline_, false, "null"),
      lease_command<NoArguments>("get_companies", inline_, true, "WorkspaceState"),
      lease_command<CreateCompanyArgs>("create_company", inline_, true, "CompanyProfile"),
      lease_command<IdArgs>("set_active_company", inline_, true, "WorkspaceState"),
      lease_command<IdArgs>("delete_company", inline_, true, "WorkspaceState"),
      lease_command<EntityIdArgs>("delete_entity_with_archive", task, true, "WorkspaceState"),
      lease_command<InputArgs>("compile_lease", inline_, true, "unknown"),
      lease_command<RateDerivationArgs>("derive_modification_rate", inline_, true, "unknown"),
      lease_command<InputDateArgs>("preview_ad_hoc_period", inline_, true, "unknown"),
      lease_command<InputArgs>("preview_schedule", inline_, true, "unknown"),
      lease_command<PaymentDerivationArgs>("derive_modification_payment", inline_, true, "unknown"),
      lease_command<RequestArgs<PreviewEntityPrimeRequest>>("preview_entity_prime", inline_, true, "unknown"),
      lease_command<RequestArgs<ApplyEntityPrimeRequest>>("apply_entity_prime", inline_, true, "unknown"),
      lease_command<NoArguments>("fetch_published_prime", task, false, "number[]"),
      lease_command<NoArguments>("fetch_published_absa_prime", task, false, "number[]"),
      lease_command<NoArguments>("open_published_prime_source", inline_, false, "null"),
      lease_command<NoArguments>("open_published_absa_prime_source", inline_, false, "null"),
      lease_command<NoArguments>("get_leases", inline_, true, "unknown"),
      lease_command<RequestArgs<SaveLeaseRequest>>("save_lease", inline_, true, "unknown"),
      lease_command<RequestArgs<DeleteLeaseRequest>>("delete_lease", inline_, true, "unknown"),
      lease_command<LeaseArchiveArgs>("delete_lease_with_archive", task, true, "unknown"),
      lease_command<RequestArgs<ModifyLeaseRequest>>("modify_lease", inline_, true, "unknown"),
      lease_command<RequestArgs<GeneratePortfolioReportingRequest>>("generate_consolidated_disclosure", inline_, true, "unknown"),
      lease_command<NoArguments>("get_lease_register_path", inline_, false, "string"),
      lease_command<WriteTextArgs>("write_text_file", inline_, false, "null"),
      lease_command<WriteBinaryArgs>("write_binary_file", inline_, false, "null"),
      lease_command<NoArguments>("generate_lease_import_template", inline_, false, "unknown"),
      lease_command<NoArguments>("save_lease_import_template", task, false, "unknown"),
      lease_command<ImportArgs>("import_leases", inline_, true, "unknown"),
      lease_command<RequestArgs<GeneratePortfolioReportingRequest>>("export_leases_to_excel", task, true, "unknown"),
      lease_command<RequestArgs<ExportLeaseToExcelRequest>>("export_lease_to_excel", task, true, "unknown"),
      lease_command<AuditCsvArgs>("export_audit_trail_csv", task, false, "unknown"),
      lease_command<CaseCsvArgs>("export_lease_case_csv", task, true, "unknown"),
  };
  return table;
}

std::span<const program_kit::CommandEntry> lease_commands() {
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
    if (e.name == "preview_schedule" || e.name == "preview_ad_hoc_period") continue;
    out.push_back(platform::allow_permission_for(e.name));
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::string page_command_table() {
  return program_kit::page_command_module(lease_commands(), "LeaseCommandTable", "../records",
                                          "src/commands/command_table.cpp");
}

}  // namespace ledvik::lease
