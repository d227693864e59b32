/*
 * Checks a paper's reporting basis, decides which procedures apply under it and words the result
 * for display. A caller is expected to pass a request through validate_procedure_basis first,
 * since the later functions do not check its dates again. evaluate_applicability then judges one
 * procedure at a time, and select_procedures_for_basis collects those that apply and turns the
 * unanswered points of the others into questions. The functions share no state, and dates are
 * compared as text throughout.
 */
#include "library/procedure_basis.hpp"

#include <algorithm>
#include <utility>

#include "ledvik/core/date/date.hpp"
#include "library/procedure_library.hpp"

namespace ledvik::workpapers {

namespace {

using Outcomes = std::vector<ApplicabilityOutcome>;

Result<void, errors::CommandError> refuse_basis(std::string_view message) { return fail(basis_refusal(std::string(message))); }

// The full-IFRS checks, once the dates are sound.
Result<void, errors::CommandError> check_full_ifrs(const BasisRequest& request) {
  // The two frameworks record early application in separate fields: early_adoption belongs to the
  // IFRS for SMEs edition, presentation_early to IFRS 18. Each check refuses the other framework's
  // fields first.
  if (request.sme_edition || request.early_adoption) {
    return refuse_basis("An IFRS for SMEs edition only applies to IFRS for SMEs papers.");
  }
  if (request.presentation == PresentationStandard::Ias1 && request.presentation_early) {
    return refuse_basis("Early application applies to IFRS 18, not to IAS 1.");
  }
  if (!request.presentation && request.presentation_early) {
    return refuse_basis("Choose IAS 1 or IFRS 18 before recording early application of IFRS 18.");
  }
  if (request.presentation == PresentationStandard::Ifrs18) {
    // A missing period start is accepted for IAS 1 or an open presentation, but not here, because
    // the early application answer cannot be judged without it.
    if (!request.period_start) {
      return refuse_basis("Whether IFRS 18 is early application depends on when the period begins. Enter that date first.");
    }
    // Early application must be confirmed exactly when the period begins before the threshold. A
    // start of 2026-12-31 needs the confirmation, while 2027-01-01 is not before the threshold and
    // must come without it.
    const bool before_threshold = *request.period_start < basis_threshold_date;
    if (before_threshold && !request.presentation_early) {
      return refuse_basis(
          "Using IFRS 18 for a period beginning before 1 January 2027 is early application. Confirm early "
          "application to use it.");
    }
    if (!before_threshold && request.presentation_early) {
      return refuse_basis("This period begins on or after 1 January 2027, so IFRS 18 is not early application.");
    }
  }
  return ok();
}

// The IFRS for SMEs checks, once the dates are sound.
Result<void, errors::CommandError> check_sme(const BasisRequest& request) {
  if (request.presentation || request.presentation_early) {
    return refuse_basis("IAS 1 and IFRS 18 are full IFRS presentation bases. They do not apply to IFRS for SMEs.");
  }
  if (!request.sme_edition) {
    // An edition not yet chosen is fine and becomes a question later, but early application cannot
    // be recorded for an edition nobody has named.
    if (!request.early_adoption) return ok();
    return refuse_basis("Choose the IFRS for SMEs edition before recording early application.");
  }
  // From here on an edition is chosen, and both editions are judged by the period start.
  if (!request.period_start) return refuse_basis("The edition depends on when the period begins. Enter that date first.");
  const bool before_threshold = *request.period_start < basis_threshold_date;
  // The 2025 edition follows the same rule as IFRS 18: confirmed as early for a start of
  // 2026-12-31, unconfirmed from 2027-01-01 on.
  if (*request.sme_edition == SmeEdition::Edition2025) {
    if (before_threshold && !request.early_adoption) {
      return refuse_basis(
          "Using the 2025 edition for a period beginning before 1 January 2027 is early application. Confirm early "
          "application to use it.");
    }
    if (!before_threshold && request.early_adoption) {
      return refuse_basis(
          "This period begins on or after 1 January 2027, so the 2025 edition applies and is not early application.");
    }
    return ok();
  }
  // Only the older edition gets this far. It is accepted for a start up to 2026-12-31 and only
  // without early application.
  if (!before_threshold) return refuse_basis("The 2025 edition is required for periods beginning on or after 1 January 2027.");
  if (request.early_adoption) return refuse_basis("Early application only applies to the 2025 edition.");
  return ok();
}

bool contains(const auto& list, const auto& value) { return std::ranges::find(list, value) != list.end(); }

std::string_view framework_words(ReportingFramework framework) {
  return framework == ReportingFramework::Ifrs ? "IFRS Accounting Standards" : "IFRS for SMEs";
}

std::string_view edition_words(SmeEdition edition) {
  return edition == SmeEdition::Edition2015 ? "2015 edition" : "2025 edition";
}

std::string_view presentation_words(PresentationStandard presentation) {
  return presentation == PresentationStandard::Ias1 ? "IAS 1" : "IFRS 18";
}

template <class List, class Words>
std::string joined(const List& list, Words words, std::string_view separator) {
  // The separator is added once `out` holds text, so there is none in front of the first item and
  // an empty list gives an empty string.
  std::string out;
  for (const auto& item : list) {
    if (!out.empty()) out += separator;
    out += words(item);
  }
  return out;
}

}  // namespace

// ---- Checking a basis ----------------------------------------------------------------

errors::CommandError basis_refusal(std::string message) {
  return {std::string(procedure_basis_refused_code), std::move(message)};
}

std::optional<std::string> earliest_period_start(std::string_view year_end) {
  const std::optional<Date> end = parse_calendar_date(year_end);
  // None is also returned when the date cannot be moved back 24 months, and the caller then skips
  // the length check.
  if (!end) return std::nullopt;
  const std::optional<Date> start = end->add_months(-24);
  if (!start) return std::nullopt;
  return start->to_iso();
}

Result<void, errors::CommandError> validate_procedure_basis(const BasisRequest& request) {
  // Both dates are parsed before they are compared. The text comparisons below, and those in the
  // framework checks, give the right order only for real dates in the one fixed format.
  if (!parse_calendar_date(request.year_end)) {
    return refuse_basis("The paper's year end is not a real date, so its procedures cannot be chosen.");
  }
  if (const auto& start = request.period_start) {
    if (!parse_calendar_date(*start)) return refuse_basis("The date the period begins must be a real date.");
    if (*start >= request.year_end) return refuse_basis("The period must begin before the year end.");
    const std::optional<std::string> earliest = earliest_period_start(request.year_end);
    // The limit itself is allowed. For a year end of 2027-12-31 the earliest start is 2025-12-31,
    // so 2025-12-30 is refused.
    if (earliest && *start < *earliest) {
      return refuse_basis("A financial period of more than two years is not supported here. Check the date the period begins.");
    }
  }
  return request.framework == ReportingFramework::Ifrs ? check_full_ifrs(request) : check_sme(request);
}

// ---- The applicability test ------------------------------------------------------------

std::vector<ApplicabilityOutcome> evaluate_applicability(const std::optional<Applicability>& applicability,
                                                         const BasisRequest& basis) {
  using O = ApplicabilityOutcome;
  if (!applicability) return {O::Applies};
  const Applicability& a = *applicability;
  const Outcomes excluded{O::DoesNotApply};
  // Open points are gathered while the test goes on, because a later condition may still rule the
  // procedure out. An exclusion drops what was gathered, so nobody is asked a question whose
  // answer could not matter.
  Outcomes gathered;
  if (!a.frameworks.empty() && !contains(a.frameworks, basis.framework)) return excluded;
  if (!a.sme_editions.empty()) {
    // Naming an edition limits a procedure to IFRS for SMEs even when its list of frameworks is
    // empty.
    if (basis.framework != ReportingFramework::IfrsForSmes) return excluded;
    if (!basis.sme_edition) {
      gathered.push_back(O::NeedsEdition);
      // The period start is asked for together with the edition, since validate_procedure_basis
      // refuses a chosen edition without it.
      if (!basis.period_start) gathered.push_back(O::NeedsPeriodStart);
    } else if (!contains(a.sme_editions, *basis.sme_edition)) {
      return excluded;
    }
  }
  if (!a.presentations.empty()) {
    if (basis.framework == ReportingFramework::IfrsForSmes) return excluded;
    if (!basis.presentation) {
      gathered.push_back(O::NeedsPresentation);
    } else if (!contains(a.presentations, *basis.presentation)) {
      return excluded;
    }
  }
  if (const auto& window = a.effective) {
    const bool at_year_end = window->basis == PeriodPoint::PeriodEnd;
    // Only a window on the period's beginning can lack its date. This may add NeedsPeriodStart a
    // second time, after the edition step above.
    if (!at_year_end && !basis.period_start) {
      gathered.push_back(O::NeedsPeriodStart);
      return gathered;
    }
    const std::string& date = at_year_end ? basis.year_end : *basis.period_start;
    // Both ends of the window are included: with `from` set to 2027-01-01, that very day still
    // applies and 2026-12-31 does not.
    if (window->from && date < *window->from) return excluded;
    if (window->until && date > *window->until) return excluded;
  }
  if (gathered.empty()) return {O::Applies};
  return gathered;
}

std::optional<PendingAnswer> pending_question(ApplicabilityOutcome outcome) noexcept {
  switch (outcome) {
    case ApplicabilityOutcome::NeedsPeriodStart: return PendingAnswer::PeriodStart;
    case ApplicabilityOutcome::NeedsEdition: return PendingAnswer::SmeEdition;
    case ApplicabilityOutcome::NeedsPresentation: return PendingAnswer::Presentation;
    case ApplicabilityOutcome::Applies:
    case ApplicabilityOutcome::DoesNotApply: break;
  }
  return std::nullopt;
}

// ---- Choosing a library's procedures --------------------------------------------------

BasisSelection select_procedures_for_basis(const std::vector<CatalogueProcedure>& procedures,
                                           const BasisRequest& basis) {
  BasisSelection selection;
  // The questions by their place in the fixed order periodStart, smeEdition, presentation.
  bool asked[3] = {false, false, false};
  for (const CatalogueProcedure& procedure : procedures) {
    const Outcomes outcomes = evaluate_applicability(procedure.applicability, basis);
    // Looking at the first outcome is enough, because Applies is only ever returned alone.
    if (outcomes.front() == ApplicabilityOutcome::Applies) {
      selection.procedures.push_back(procedure);
      continue;
    }
    for (ApplicabilityOutcome outcome : outcomes) {
      // DoesNotApply gives no question, so an excluded procedure leaves no mark. The numeric
      // values of PendingAnswer serve as indexes and must stay within 0 to 2.
      if (const auto question = pending_question(outcome)) asked[static_cast<std::size_t>(*question)] = true;
    }
  }
  // Going through the questions in a fixed order makes the result independent of the library's
  // order, and a question raised by many procedures appears once.
  for (auto question : {PendingAnswer::PeriodStart, PendingAnswer::SmeEdition, PendingAnswer::Presentation}) {
    if (asked[static_cast<std::size_t>(question)]) selection.pending.push_back(question);
  }
  return selection;
}

// ---- Labels and change lines --------------------------------------------------------------

std::string applicability_label(const std::optional<Applicability>& applicability) {
  constexpr std::string_view every_paper = "Every paper";
  if (!applicability) return std::string(every_paper);
  const Applicability& a = *applicability;
  std::vector<std::string> parts;

  std::vector<ReportingFramework> frameworks = a.frameworks;
  // Editions without a framework are labelled as IFRS for SMEs, which matches how
  // evaluate_applicability treats them. The list is a copy, so the procedure itself is not
  // changed.
  if (frameworks.empty() && !a.sme_editions.empty()) frameworks.push_back(ReportingFramework::IfrsForSmes);
  if (!frameworks.empty()) {
    parts.push_back(joined(
        frameworks,
        [&](ReportingFramework framework) {
          std::string words(framework_words(framework));
          if (framework == ReportingFramework::IfrsForSmes && !a.sme_editions.empty()) {
            // With both editions listed this gives "IFRS for SMEs (2015 edition or 2025 edition)".
            words += " (" + joined(a.sme_editions, edition_words, " or ") + ")";
          }
          return words;
        },
        " or "));
  }
  if (!a.presentations.empty()) parts.push_back(joined(a.presentations, presentation_words, " or "));
  if (const auto& window = a.effective) {
    const std::string basis = window->basis == PeriodPoint::PeriodBegin ? "periods beginning" : "year ends";
    // A window with neither end set adds no part to the label, just as it excludes nothing in the
    // test.
    if (window->from && window->until) {
      parts.push_back(basis + " " + *window->from + " to " + *window->until);
    } else if (window->from) {
      parts.push_back(basis + " on or after " + *window->from);
    } else if (window->until) {
      parts.push_back(basis + " on or before " + *window->until);
    }
  }
  // An applicability with no conditions in it reads the same as none at all. Otherwise the parts
  // join up, for example as "IFRS 18; periods beginning on or after 2027-01-01".
  if (parts.empty()) return std::string(every_paper);
  return joined(parts, [](const std::string& part) { return part; }, "; ");
}

ProcedureChange procedure_change_line(const CatalogueProcedure& procedure) {
  // The values are matched to the members of ProcedureChange by position. The first four are all
  // strings, so reordering those members would swap texts without a compile error.
  return {procedure.id, procedure.number, procedure.wording, applicability_label(procedure.applicability),
          procedure.content_status == SingleValueStatus::Proposed};
}

}  // namespace ledvik::workpapers
