// What the frame shows of the selected period: its readiness badge, the
// count of its open audit findings and its workflow, computed once per
// document; with a period selected the badge and the count read the
// workflow's own readiness and register.

import { selectedPeriod, type DieselDocument } from '../document/claimDocument';
import type { ReadinessStatus } from '../rules/status/badges';
import type { ClaimInsight } from './insight';
import { periodRegister } from '../rules/register/periodRegister';
import type { AuditIssue } from '../rules/register/issueRegister';
import { periodWorkflowOf } from '../rules/workflow/periodWorkflow';

type Figures = { readiness: ReadinessStatus | null; register: AuditIssue[] };
const cache = new WeakMap<DieselDocument, Figures>();

function figures(doc: DieselDocument): Figures {
  let hit = cache.get(doc);
  if (!hit) {
    if (selectedPeriod(doc)) {
      const workflow = periodWorkflowOf(doc);
      hit = { readiness: workflow.readiness, register: workflow.vat201Review.auditIssues };
    } else hit = { readiness: null, register: periodRegister(doc, new Date(), null) };
    cache.set(doc, hit);
  }
  return hit;
}

export const claimInsight: ClaimInsight = {
  readiness: (doc) => figures(doc).readiness,
  openFindings: (doc) => figures(doc).register.filter((r) => r.status === 'Open').length,
  workflow: periodWorkflowOf,
};

/** The selected period's register rows, as the frame counted them. */
export const periodRegisterOf = (doc: DieselDocument): AuditIssue[] => figures(doc).register;
