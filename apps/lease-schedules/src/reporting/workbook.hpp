#pragma once
// The lease program's two workbooks of static audit evidence, built from one
// unblocked portfolio reporting snapshot and the saved leases behind it: a
// cover with the reporting identity and control status, the consolidated
// amortisation schedule, the lease note of the year end and one sheet per
// lease. Every value is a constant, never a formula. Pure: reads nothing
// from disk and writes nothing; the workbook comes back as xlsx bytes.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/records/lease_register.hpp"
#include "ledvik/core/result.hpp"
#include "reporting/snapshot.hpp"

namespace ledvik::lease {

// The audit pack (no lease id: every included lease) or the single-lease
// workbook (the requested lease, even one the snapshot excluded).
[[nodiscard]] Result<std::string> build_audit_pack_workbook(const PortfolioReportingSnapshot& snapshot,
                                                            const std::vector<LeaseRecord>& leases,
                                                            const std::optional<std::string>& requested_lease_id);

// A lease sheet's name from its lease number, unique (ignoring case) among
// `used` (lower-case names), which it joins.
[[nodiscard]] std::string lease_sheet_name(std::string_view lease_number, std::vector<std::string>& used);

}  // namespace ledvik::lease
