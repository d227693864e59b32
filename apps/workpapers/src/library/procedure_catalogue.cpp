/*
 * Reads and writes procedure lists, words the labels of a reporting basis, and builds the basis
 * recorded on a paper with its history summary. Reading and writing go through one codec, so they
 * keep to the same form. Labels for a request and for a recorded basis come from one function,
 * which lets basis_change_summary compare the two as text.
 */
#include "library/procedure_catalogue.hpp"

#include <chrono>
#include <utility>

#include "ledvik/core/json/writer.hpp"
#include "ledvik/papers/client/current_client.hpp"

namespace ledvik::workpapers {

namespace {

// Full IFRS returns before the edition and the early flag are looked at. While no edition is
// chosen, the early flag is left out of the label as well.
std::string label_of(ReportingFramework framework, const std::optional<SmeEdition>& edition, bool early) {
  if (framework == ReportingFramework::Ifrs) return "IFRS Accounting Standards";
  if (!edition) return "IFRS for SMEs, edition not yet confirmed";
  std::string label = "IFRS for SMEs, ";
  label += *edition == SmeEdition::Edition2015 ? "2015 edition" : "2025 edition";
  if (early) label += " (applied early)";
  return label;
}

}  // namespace

Result<std::vector<CatalogueProcedure>> catalogue_procedures_from_text(std::string_view text) {
  return records::read_from_text(catalogue_procedure_list, text);
}

Result<std::string> catalogue_procedures_text(const std::vector<CatalogueProcedure>& procedures) {
  return records::codec_to_text(catalogue_procedure_list, procedures, json::TextStyle::Compact);
}

std::string framework_label(const ProcedureBasis& basis) {
  return label_of(basis.framework, basis.sme_edition, basis.early_adoption);
}

std::string framework_label(const BasisRequest& request) {
  return label_of(request.framework, request.sme_edition, request.early_adoption);
}

std::string library_display_name(const InstallRecord& record) {
  if (!record.package_version) return record.title;
  return record.title + " " + *record.package_version;
}

// An origin other than BuiltIn, including one added later, falls to the unverified label.
std::string_view library_trust(const InstallRecord& record) {
  return record.origin == LibraryOrigin::BuiltIn ? built_in_library_trust : unverified_library_trust;
}

ProcedureBasis procedure_basis_for_library(const BasisRequest& request, InstallRecord library,
                                           std::optional<std::string> library_problem,
                                           std::vector<PendingAnswer> pending, std::vector<BasisChange> history) {
  ProcedureBasis basis;
  basis.framework = request.framework;
  basis.year_end = request.year_end;
  basis.period_start = request.period_start;
  basis.sme_edition = request.sme_edition;
  basis.early_adoption = request.early_adoption;
  basis.presentation = request.presentation;
  basis.presentation_early = request.presentation_early;
  // Worked out before the next line moves `library` away.
  basis.library_trust = std::string(library_trust(library));
  basis.library = std::move(library);
  basis.library_problem = std::move(library_problem);
  basis.pending = std::move(pending);
  basis.history = std::move(history);
  return basis;
}

std::string basis_change_summary(BasisOccasion occasion, const std::optional<ProcedureBasis>& before,
                                 const BasisRequest& request, const InstallRecord& library) {
  const std::string label = framework_label(request);
  const std::string name = library_display_name(library);
  if (occasion == BasisOccasion::NewPaper) return "Paper started for " + label + " from " + name;
  if (!before) return "Procedures reviewed for " + label + " from " + name;
  const std::string earlier = framework_label(*before);
  // The SHA-256 value alone decides this, so a changed title or version with the same value counts
  // as the same library.
  const bool same_library = before->library.sha256 == library.sha256;
  // Labels are compared, not whole bases. A new year end or a move from IAS 1 to IFRS 18 leaves
  // the label as it was and ends in one of the two summaries at the bottom.
  if (earlier != label) {
    std::string summary = "Basis changed from " + earlier + " to " + label;
    if (!same_library) summary += "; library " + name;
    return summary;
  }
  if (!same_library) return "Updated from " + name;
  return "Procedures re-checked for " + label;
}

std::string today_utc_date() {
  // The zero offset on the next line makes the local date the UTC one.
  const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  return papers::local_date_text(now, std::chrono::seconds(0));
}

}  // namespace ledvik::workpapers
