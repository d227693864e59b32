// The keys a running action compares after each command: the open section
// (context), its account scope and the method drafts, taken from the
// window's state as it is now.

import type { JsonObject } from '../../records';
import { canonicalJson, contextKey, scopeKey, type WorkflowKeys } from '../workflow/currency';

export interface SectionFacts {
  engagementPath: string | null;
  engagement: JsonObject | null;
  project: JsonObject | null;
  accountId: string | null;
  purpose: string;
  reconciliationCodes: readonly string[];
  samplingCodes: readonly string[];
  ppePlan: unknown;
}

const object = (value: unknown): JsonObject | null =>
  typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as JsonObject) : null;
const textOrNull = (value: unknown): string | null => (typeof value === 'string' ? value : null);

/** The context and scope keys of the open section. */
export function sectionKeys(facts: SectionFacts): Omit<WorkflowKeys, 'inputs'> {
  const projectId = textOrNull(facts.project?.projectId);
  const engagementId = textOrNull(facts.engagement?.engagementId);
  return {
    context: contextKey({ engagementPath: facts.engagementPath, projectId, engagementId, accountId: facts.accountId }),
    scope: scopeKey({
      reconciliationCodes: facts.reconciliationCodes,
      samplingCodes: facts.samplingCodes,
      ppePlan: facts.ppePlan,
      projectId,
      engagementId,
      accountId: facts.accountId,
      yearEnd: textOrNull(object(facts.engagement?.details)?.financialYearEnd),
      purpose: facts.purpose,
      ledgerFingerprint: textOrNull(object(facts.engagement?.ledger)?.ledgerFingerprint),
    }),
  };
}

/** Every key, the method drafts among them. */
export function workflowKeys(facts: SectionFacts, drafts: unknown): WorkflowKeys {
  return { ...sectionKeys(facts), inputs: canonicalJson(drafts) };
}
