#pragma once
// The reporting commands: the combined disclosure's snapshot and the two
// workbook exports. Each checks the request against the active entity under
// the company state lock, then reads the register afresh and builds the
// snapshot through the reporting gate with no lock held. Nothing here
// changes the register, the workspace or the audit log.

#include <string>

#include "commands/company_state.hpp"
#include "engine/records/lease_requests.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::lease {

// The snapshot's compact text, or the refusal object {code, message}; only
// a failure to write the answer is an error.
[[nodiscard]] Result<std::string> generate_consolidated_disclosure(CompanyState& state,
                                                                   const GeneratePortfolioReportingRequest& request);

// The saved path as JSON text, null when the dialog was dismissed, or the
// refusal's text.
[[nodiscard]] Result<std::string> export_leases_to_excel(CompanyState& state,
                                                         const GeneratePortfolioReportingRequest& request);
[[nodiscard]] Result<std::string> export_lease_to_excel(CompanyState& state, const ExportLeaseToExcelRequest& request);

}  // namespace ledvik::lease
