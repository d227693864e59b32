// Two sources of 100,000 accepted rows each for the benchmarks of the
// closing and movement screens: half of each side is profit (nominal) rows
// the closing reviews carry into retained earnings; 200 balance-sheet rows
// of the client differ by +10 or -10 in ten families.

import { sumExactAmounts } from '@ledvik/ui-shared/opening-balance';
import { sourceBinding } from '../paper/mapping';
import type { SourceSnapshot } from '../paper/sourceRecords';
import type { BasisReview } from '../sections/records';

export const ROWS = 100_000;
const FAMILY_WORDS = ['Bank', 'Trade debtors', 'Trade creditors', 'Stock', 'Equipment', 'Loan', 'VAT', 'Lease', 'Cash float', 'Debtor'];

export function side(which: 'p' | 'c'): SourceSnapshot {
  const fingerprint = (which === 'p' ? 'a' : 'b').repeat(64);
  const rows = [];
  for (let i = 0; i < ROWS; i += 1) {
    const profit = i >= ROWS / 2;
    let cents = ((i * 7919) % 1_000_000) - 500_000;
    if (which === 'c' && !profit && i > 0 && i % 500 === 0) cents += 1000;
    if (which === 'c' && !profit && i > 0 && i % 500 === 1) cents -= 1000;
    const amount = `${cents < 0 ? '-' : ''}${Math.floor(Math.abs(cents) / 100)}.${String(Math.abs(cents) % 100).padStart(2, '0')}`;
    rows.push({
      id: `${fingerprint}:TB:${i + 2}`,
      sourceRowNumber: i + 2,
      accountCode: `A${i}`,
      description: i === 0 ? 'Retained earnings' : profit ? `Income line ${i}` : `${FAMILY_WORDS[Math.floor(i / 10) % 10]} ${i}`,
      amount,
      disposition: 'accepted',
      issues: [],
    });
  }
  return {
    role: which === 'p' ? 'priorAuditedClosing' : 'clientOpeningComparative',
    byteFingerprint: fingerprint,
    selectionFingerprint: (which === 'p' ? 'c' : 'd').repeat(64),
    sourceRevision: 1,
    selection: { balanceDate: '2024-02-29', reportDate: null },
    headerCells: [],
    scope: 'completeLedger',
    profitRepresentation: 'nominalAccounts',
    closingBasis: 'unclosed',
    acceptedTotal: sumExactAmounts(rows.map((r) => r.amount)),
    rows,
  };
}

export function reviewOf(source: SourceSnapshot): BasisReview {
  return {
    sourceBinding: sourceBinding(source),
    period: '2024-02-29',
    scope: 'completeLedger',
    representation: 'detail',
    basis: 'unclosed',
    retainedRowIds: [source.rows[0].id],
    profitRowIds: source.rows.slice(ROWS / 2).map((r) => r.id),
    equityRowIds: [],
    equityEvidence: {},
    coverageConfirmed: true,
    evidence: 'Signed trial balance',
    actor: 'A. Auditor',
    reviewedOn: '2024-05-01',
    confirmed: true,
    reportOnly: null,
  };
}

