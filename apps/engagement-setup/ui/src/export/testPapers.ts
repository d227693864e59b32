// A saved setup paper for the export tests: Acme's engagement at a stored
// revision, no sections, the sources and sections given by each test; and a
// stored CaseWare source with an unclassified zero row.

import { buildPriorCandidate, readOpeningWorkbook } from '@ledvik/ui-shared/opening-balance';
import { CASEWARE_ROWS, casewareSelection, casewareWorkbook } from '../../../../../ui/shared/src/opening-balance/casewareFixture';
import type { SetupPaper } from '../records';
import type { ExportSource } from './exportModel';

export function savedPaper(change: Partial<Record<string, unknown>> = {}): SetupPaper {
  return {
    schemaVersion: 3,
    revision: 1,
    clientName: 'Acme',
    yearEnd: '2025-02-28',
    priorClosingDate: '2024-02-29',
    engagementType: 'recurring',
    priorAuditStatus: 'audited',
    comparativeBasis: 'priorAudited',
    priorSource: null,
    clientSource: null,
    mapping: null,
    explanation: null,
    closing: null,
    movement: null,
    procedure: null,
    journalReviews: {},
    journalReviewHistory: [],
    ...change,
  };
}

/**
 * A stored CaseWare prior source read from the report fixture with one bold
 * group line, "1.3 Other reserves" on row 10, that states nothing but zeros
 * and is kept as an unclassified zero row.
 */
export async function retainedZeroSource(): Promise<ExportSource> {
  const rows = CASEWARE_ROWS.flatMap((r) => (r[0] === '1500 Equipment' ? [r, ['1.3 Other reserves', 0, 0, 0, '0.00']] : [r]));
  const workbook = await readOpeningWorkbook(casewareWorkbook(rows, [4, 5, 8, 10, 12, 13]), 'priorAuditedClosing');
  const choices = { basename: 'wtb.xlsx', scope: 'unknown', profitRepresentation: 'unknown', closingBasis: 'uncertain' } as const;
  const candidate = await buildPriorCandidate(workbook, casewareSelection('2023-02-28'), '2023-02-28', choices, 1);
  if (!candidate.source || !candidate.source.rows.some((r) => r.disposition === 'retainedZero')) throw new Error('the fixture retains no zero row');
  return structuredClone(candidate.source) as unknown as ExportSource;
}
