// What the frame shows of the selected period: its readiness badge, the
// count of its open audit findings and its workflow, computed once per
// document; with a period selected the badge and the count read the
// workflow's own claim summary and register.

import { selectedPeriod, type DieselDocument } from '../document/claimDocument';
import type { ClaimSummary } from '../rules/refunds/claimSummary';
import type { ClaimInsight } from './insight';
import { periodRegister } from '../rules/register/periodRegister';
import type { AuditIssue } from '../rules/register/issueRegister';
import { periodWorkflowOf } from '../rules/workflow/periodWorkflow';

const cache = new WeakMap<DieselDocument, { summary: ClaimSummary | null; register: AuditIssue[] }>();

function figures(doc: DieselDocument): { summary: ClaimSummary | null; register: AuditIssue[] } {
  let hit = cache.get(doc);
  if (!hit) {
    if (selectedPeriod(doc)) {
      const workflow = periodWorkflowOf(doc);
      hit = { summary: workflow.summary, register: workflow.vat201Review.auditIssues };
    } else hit = { summary: null, register: periodRegister(doc, new Date(), null) };
    cache.set(doc, hit);
  }
  return hit;
}

export const claimInsight: ClaimInsight = {
  readiness: (doc) => figures(doc).summary?.claimReadinessStatus ?? null,
  openFindings: (doc) => figures(doc).register.filter((r) => r.status === 'Open').length,
  workflow: periodWorkflowOf,
};

/** The selected period's register rows, as the frame counted them. */
export const periodRegisterOf = (doc: DieselDocument): AuditIssue[] => figures(doc).register;
