// The selected claim period's issue register as the audit page, the frame
// and the eligibility page show it: the register of that period's dates with
// the reviewer's stored overrides.

import { selectedPeriod, type DieselDocument } from '../../document/claimDocument';
import { buildClaimSummary, type ClaimSummary } from '../refunds/claimSummary';
import { buildIssueRegister, type AuditIssue } from './issueRegister';

/** The selected period's register rows with the stored overrides. */
export function periodRegister(doc: DieselDocument, now: Date, knownSummary?: ClaimSummary | null): AuditIssue[] {
  const period = selectedPeriod(doc);
  const summary = knownSummary !== undefined ? knownSummary : period ? buildClaimSummary(doc, { now }) : null;
  return buildIssueRegister(doc, {
    periodStart: period?.startDate,
    periodEnd: period?.endDate,
    periodId: period?.id,
    periodLabel: period?.label,
    now,
    unresolvedLitres: summary?.unresolvedIssueLitres ?? 0,
  });
}
