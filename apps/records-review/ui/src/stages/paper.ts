// The paper every new engagement starts from: its reference and title, the
// default routine journal types and the seven built-in procedures.

import { isoOf } from '@ledvik/ui-shared/dates';
import type { Paper, Procedure } from '../records';

export const defaultRoutineTypes: readonly string[] = [
  'Inventory adjustments',
  'Interest paid and received',
  'Depreciation',
  'Wages and salaries',
];

const builtIn = (id: string, wording: string, source: string, scope: Procedure['scope']): Procedure => ({
  id,
  wording,
  source,
  scope,
  response: '',
  custom: false,
  hint: '',
});

export const builtInProcedures: readonly Procedure[] = [
  builtIn(
    'reconcile-population',
    'Obtain the journal listing for the period and reconcile it to the movement on the ledger, so testing draws from a complete population.',
    'ISA 240.32',
    'paperLevel',
  ),
  builtIn(
    'inquiries',
    'Enquire of those involved in the financial reporting process about inappropriate or unusual activity relating to the processing of journal entries.',
    'ISA 240.32(a)(i)',
    'paperLevel',
  ),
  builtIn(
    'test-year-end',
    'Test the appropriateness of journal entries made at and around the reporting date.',
    'ISA 240.32(a)(ii)',
    'perDocument',
  ),
  builtIn(
    'test-through-period',
    'Test material and unusual journal entries selected from throughout the period.',
    'ISA 240.32(a)(iii)',
    'perDocument',
  ),
  builtIn(
    'agree-support',
    "Agree selected entries to supporting documentation, consider the business rationale, confirm the correct accounts were used, and confirm authorisation per the client's policy.",
    'ISA 500',
    'perDocument',
  ),
  builtIn(
    'evaluate-flags',
    'Evaluate flagged characteristics, including seldom used accounts, weekend postings, round amounts, unexpected users and reversals, for indications of fraud.',
    'ISA 240 application material',
    'paperLevel',
  ),
  builtIn(
    'conclude',
    "Conclude on the validity and accuracy of journal entries, and carry any authorisation exceptions to the management report.",
    'ISA 240',
    'paperLevel',
  ),
];

/** A new paper dated by the clock's local day. */
export function newPaper(at: Date): Paper {
  return {
    reference: '16.12',
    title: 'General Journals',
    auditRisk: 'Risk that unauthorised general journals are processed.',
    assertions: 'Validity and accuracy',
    performedOn: isoOf({ year: at.getFullYear(), month: at.getMonth() + 1, day: at.getDate() }),
    system: {
      listingStatus: 'obtained',
      posters: [],
      discussedWith: '',
      discussedCapacity: '',
      routineTypes: [...defaultRoutineTypes],
      documentedPolicy: false,
      narrativeOverride: '',
    },
    procedures: builtInProcedures.map((p) => ({ ...p })),
    journals: null,
    revision: 0,
  };
}
