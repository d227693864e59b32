// Small source snapshots for the section tests: rows written as
// [code, name, amount] (null code for none), ids "<side>:Sheet:<row>" so
// they read in worksheet order.

import type { MappingGroup, MappingPaper } from '../sections/records';
import { CLIENT_ROLE, PRIOR_ROLE, sourceBinding } from '../paper/mapping';
import type { SourceRow, SourceSnapshot } from '../paper/sourceRecords';

export type RowSpec = [code: string | null, name: string, amount: string];

export const rowId = (side: 'p' | 'c', n: number) => `${side === 'p' ? 'a'.repeat(64) : 'b'.repeat(64)}:Sheet:${n}`;

export function source(side: 'p' | 'c', specs: RowSpec[], extra: Partial<SourceSnapshot> = {}): SourceSnapshot {
  const rows: SourceRow[] = specs.map(([code, description, amount], i) => ({
    id: rowId(side, i + 2),
    sourceRowNumber: i + 2,
    accountCode: code,
    description,
    amount,
    disposition: 'accepted',
    issues: [],
  }));
  return {
    role: side === 'p' ? PRIOR_ROLE : CLIENT_ROLE,
    byteFingerprint: (side === 'p' ? 'a' : 'b').repeat(64),
    selectionFingerprint: (side === 'p' ? 'c' : 'd').repeat(64),
    sourceRevision: 1,
    selection: { balanceDate: '2024-02-29', reportDate: null, headerRow: null, signedBalanceColumn: 3 },
    headerCells: [],
    scope: 'completeLedger',
    profitRepresentation: 'nominalAccounts',
    closingBasis: 'unclosed',
    acceptedTotal: sumOf(specs),
    rows,
    ...extra,
  };
}

function sumOf(specs: RowSpec[]): string {
  // Kept free of the engine so a fixture cannot hide an engine fault.
  let cents = 0n;
  for (const [, , amount] of specs) {
    const [whole, fraction = ''] = amount.replace('-', '').split('.');
    const value = BigInt(whole) * 100n + BigInt(fraction.padEnd(2, '0').slice(0, 2) || '0');
    cents += amount.startsWith('-') ? -value : value;
  }
  const negative = cents < 0n;
  const size = negative ? -cents : cents;
  const rest = size % 100n;
  return `${negative ? '-' : ''}${size / 100n}${rest === 0n ? '' : `.${String(rest).padStart(2, '0')}`}`;
}

export function mappingOf(prior: SourceSnapshot, client: SourceSnapshot, groups: MappingGroup[], revision = groups.length): MappingPaper {
  return {
    revision,
    priorBinding: sourceBinding(prior),
    clientBinding: sourceBinding(client),
    groups,
    events: groups.map((group, i) => ({ revision: i + 1, action: 'group', group })),
  };
}

export const manual = (id: string, priorRowIds: string[], clientRowIds: string[], note = 'Same account'): MappingGroup => ({
  id,
  priorRowIds,
  clientRowIds,
  origin: 'manual',
  note,
});
