import { describe, expect, it } from 'vitest';
import type { StoredSource } from '../paper/paperParts';
import { basisLabel, displayedTotal } from './SourcePanels';
import { chipDate, dayAfter, pageDate } from '../paper/paperParts';

type Cell = { formatted: string; raw?: unknown } | null;

function source(cells: [amount: string, shown: Cell, disposition?: string][], selection: Partial<StoredSource['selection']> = {}): StoredSource {
  return {
    role: 'priorAuditedClosing',
    auditStatus: 'audited',
    basename: 'wtb.xlsx',
    byteFingerprint: 'a'.repeat(64),
    selectionFingerprint: 'b'.repeat(64),
    sourceRevision: 1,
    acceptedTotal: '0',
    precisionVersion: 1,
    selection: { sheetName: 'TB', balanceDate: '2024-02-29', signedBalanceColumn: 3, ...selection },
    rows: cells.map(([amount, shown, disposition = 'accepted'], i) => ({
      id: `r${i}`,
      sourceRowNumber: i + 2,
      accountCode: String(1000 + i),
      amount,
      disposition,
      cells: shown ? [{ columnNumber: 3, ...shown }] : [],
    })),
  };
}

describe('the display control of a source at original precision', () => {
  it('sums the rounded two-decimal display of the accepted rows exactly', () => {
    const s = source([
      ['100.125', { formatted: '100.13', raw: 100.125 }],
      ['-0.004', { formatted: '(0.00)', raw: -0.004 }],
      ['0', { formatted: '-', raw: 0 }],
      ['7', { formatted: '9.99' }, 'excluded'],
      ['1234.5', { formatted: '1,234.50', raw: 1234.5 }],
    ]);
    expect(displayedTotal(s)).toBe('1334.63');
  });

  it.each<[string, StoredSource]>([
    ['a debit and credit layout', source([['1', { formatted: '1.00' }]], { signedBalanceColumn: null, debitColumn: 3, creditColumn: 4 })],
    ['an unreadable display', source([['1', { formatted: 'n/a' }]])],
    ['a missing cell without blanks as zero', source([['1', null]])],
    ['a corrected row', { ...source([['1', { formatted: '1.00' }]]), rows: [{ ...source([['1', { formatted: '1.00' }]]).rows[0], corrections: [{}] }] }],
  ])('is unavailable for %s', (_name, s) => {
    expect(displayedTotal(s)).toBeNull();
  });

  it('reads a blank cell as zero when the selection says so', () => {
    expect(displayedTotal(source([['0', null], ['2.5', { formatted: '2.50' }]], { blankAsZero: true } as Partial<StoredSource['selection']>))).toBe('2.50');
  });
});

describe('the chips and the page dates', () => {
  it('names the basis from the client measure', () => {
    const client = (role?: string) => ({ ...source([]), role: 'clientOpeningComparative', selection: { sheetName: 'TB', balanceDate: '2024-02-29', measureEvidence: role ? { role } : null } });
    expect(basisLabel('prior', source([]))).toBe('Audited prior closing position');
    expect(basisLabel('client', client('comparative'))).toBe('Prior closing comparative');
    expect(basisLabel('client', client('opening'))).toBe('Actual opening ledger');
    expect(basisLabel('client', client())).toBe('Reviewed comparative balance basis');
  });

  it('writes dates the South African way, in UTC', () => {
    expect(pageDate('2023-02-28')).toBe('28 February 2023');
    expect(pageDate('2024-12-01')).toBe('1 December 2024');
    expect(dayAfter('2024-02-28')).toBe('2024-02-29');
    expect(dayAfter('2024-12-31')).toBe('2025-01-01');
    expect(chipDate('2024-02-29')).toBe('29/02/2024');
  });
});
