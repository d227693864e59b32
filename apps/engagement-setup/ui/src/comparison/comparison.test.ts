import { describe, expect, it } from 'vitest';
import { comparisonRows, comparisonStatusText, identityProposals, lineDifference, normalisedCode, normalisedName } from './comparison';
import { proposeExactMapping } from '../paper/mapping';
import { manual, mappingOf, rowId, source } from './testSources';

const prior = source('p', [
  ['1000', 'Cash at bank', '100'],
  ['2000', 'Trade creditors', '-250.50'],
  ['3000', 'Share capital', '-100'],
]);
const client = source('c', [
  ['1000', 'Cash at bank', '100'],
  ['2000', 'Trade creditors', '-240.50'],
  ['3100', 'Share capital', '-100'],
]);

describe('comparison lines', () => {
  it('with one source lists waiting lines and no mapping state', () => {
    const audited = comparisonRows(prior, null, null);
    expect(audited.mapping).toBe('none');
    expect(audited.rows.map((r) => [r.key, r.status, comparisonStatusText(r)])).toEqual([
      [`audited:${rowId('p', 2)}`, 'awaitingClient', 'Waiting for the client file'],
      [`audited:${rowId('p', 3)}`, 'awaitingClient', 'Waiting for the client file'],
      [`audited:${rowId('p', 4)}`, 'awaitingClient', 'Waiting for the client file'],
    ]);
    expect(audited.rows.every((r) => lineDifference(r) === null)).toBe(true);
    expect(audited.summary).toMatchObject({ accounts: 3, differences: 0, netDifference: '0', auditedTotal: '-250.50', clientTotal: null });
    const clientOnly = comparisonRows(null, client, null);
    expect(clientOnly.rows.map((r) => comparisonStatusText(r))).toEqual(Array(3).fill('Waiting for the audited file'));
    expect(comparisonRows(null, null, null)).toMatchObject({ rows: [], mapping: 'none', summary: { accounts: 0, auditedTotal: null } });
  });

  it('follows a fresh exact proposal while the stored mapping is missing or stale', () => {
    const stale = { ...mappingOf(prior, client, []), clientBinding: 'clientOpeningComparative:old' };
    for (const stored of [null, stale]) {
      const result = comparisonRows(prior, client, stored);
      expect(result.mapping).toBe('provisional');
      expect(result.rows.map((r) => [r.key, r.status])).toEqual([
        ['exact:1000', 'agreed'],
        ['exact:2000', 'difference'],
        [`audited:${rowId('p', 4)}`, 'auditedOnly'],
        [`client:${rowId('c', 4)}`, 'clientOnly'],
      ]);
    }
    const saved = comparisonRows(prior, client, proposeExactMapping(prior, client));
    expect(saved.mapping).toBe('saved');
    expect(saved.rows[1]).toMatchObject({ audited: '-250.50', client: '-240.50', difference: '-10', status: 'difference' });
    expect(saved.summary).toMatchObject({
      accounts: 4,
      agreed: 1,
      differences: 3,
      auditedOnly: 1,
      clientOnly: 1,
      netDifference: '-10',
      absoluteDifference: '210',
      auditedOnlyTotal: '-100',
      clientOnlyTotal: '-100',
      auditedTotal: '-250.50',
      clientTotal: '-240.50',
    });
    expect(saved.rows.map((r) => lineDifference(r))).toEqual(['0', '-10', '-100', '100']);
  });

  it('reads each status text, a manual group with its note and a confirmed one-sided group', () => {
    const groups = [
      { id: 'exact:1000', priorRowIds: [rowId('p', 2)], clientRowIds: [rowId('c', 2)], origin: 'exact', note: 'Exact unique account code' },
      manual('manual:2', [rowId('p', 3)], [rowId('c', 3)], 'Renamed in the new chart'),
      manual('manual:3', [rowId('p', 4)], [], 'Closed during the year'),
      manual('manual:4', [], [rowId('c', 4)], 'Opened this year'),
    ];
    const { rows } = comparisonRows(prior, client, mappingOf(prior, client, groups));
    expect(rows.map((r) => [r.key, comparisonStatusText(r), r.confirmedOneSided])).toEqual([
      ['exact:1000', 'Agrees', false],
      ['manual:2', 'Difference to explain · matched by you: Renamed in the new chart', false],
      ['manual:3', 'Only in the audited file · confirmed: Closed during the year', true],
      ['manual:4', 'Only in the client file · confirmed: Opened this year', true],
    ]);
    expect(rows[2]).toMatchObject({ audited: '-100', client: null, difference: null, status: 'auditedOnly', note: 'Closed during the year' });
    expect(rows[0].note).toBe('');
    expect(identityProposals(rows)).toEqual([]);
    const agreedManual = comparisonRows(prior, client, mappingOf(prior, client, [manual('manual:1', [rowId('p', 2)], [rowId('c', 2)], 'Bank')]));
    expect(comparisonStatusText(agreedManual.rows[0])).toBe('Agrees · matched by you: Bank');
  });

  it('joins the prior codes of a group and shows the client code where it differs', () => {
    const p = source('p', [
      ['1100', 'Bank current', '60'],
      ['1200', 'Bank call', '40'],
    ]);
    const c = source('c', [['1100', 'Bank', '100']]);
    const { rows } = comparisonRows(p, c, mappingOf(p, c, [manual('manual:1', [rowId('p', 3), rowId('p', 2)], [rowId('c', 2)], 'Banks merged')]));
    expect(rows).toHaveLength(1);
    expect(rows[0]).toMatchObject({ code: '1100, 1200', otherCode: null, description: 'Bank current', audited: '100', client: '100', status: 'agreed' });
    expect(rows[0].auditedRows.map((r) => r.sourceRowNumber)).toEqual([2, 3]);
    const renamed = source('c', [['9100', 'Bank', '100']]);
    const again = comparisonRows(p, renamed, mappingOf(p, renamed, [manual('manual:1', [rowId('p', 2), rowId('p', 3)], [rowId('c', 2)])]));
    expect(again.rows[0].otherCode).toBe('9100');
  });

  it('orders prior lines by worksheet row, then client-only groups, then unmatched client rows', () => {
    const p = source('p', [
      ['A', 'One', '1'],
      ['B', 'Two', '2'],
      ['C', 'Three', '3'],
    ]);
    const c = source('c', [
      ['X', 'Ex', '5'],
      ['B', 'Two', '2'],
      ['Y', 'Why', '6'],
    ]);
    const groups = [manual('manual:1', [], [rowId('c', 4)], 'New'), manual('manual:2', [rowId('p', 4)], [rowId('c', 2)], 'Moved')];
    const { rows } = comparisonRows(p, c, mappingOf(p, c, groups));
    expect(rows.map((r) => r.key)).toEqual([`audited:${rowId('p', 2)}`, `audited:${rowId('p', 3)}`, 'manual:2', 'manual:1', `client:${rowId('c', 3)}`]);
  });

  it('passes a mapping failure and a bad amount on', () => {
    const broken = mappingOf(prior, client, [manual('manual:1', [rowId('p', 2), rowId('p', 2)], [])]);
    expect(() => comparisonRows(prior, client, broken)).toThrow('MAPPING_OVERLAP');
    const bad = source('p', [['1', 'Cash', '1']]);
    bad.rows[0].amount = '1,000';
    expect(() => comparisonRows(bad, null, null)).toThrow('SOURCE_AMOUNT_INVALID');
  });
});

describe('identity proposals', () => {
  it.each([
    ['000', '0'],
    ['00A1', '0A1'],
    ['01-200', '1200'],
    [' 1 2.3/4\\5_6-7 ', '1234567'],
    ['ab-01', 'AB01'],
    ['', ''],
  ])('normalises the code %j to %j', (code, expected) => {
    expect(normalisedCode(code)).toBe(expected);
  });

  it('normalises names to lower-case words', () => {
    expect(normalisedName('  Trade  Debtors (Net) – ZAR ')).toBe('trade debtors net zar');
  });

  it('proposes a formatting match naming both codes as they stand, and a name match with its own reason', () => {
    const p = source('p', [
      ['01-200', 'Cash at Bank', '10'],
      ['4000', 'Rent received', '-5'],
      [null, 'Sundry income', '-1'],
    ]);
    const c = source('c', [
      ['1200', 'cash at bank', '10'],
      ['4100', 'Rent Received', '-5'],
      ['7000', 'Sundry income', '-1'],
    ]);
    const { rows } = comparisonRows(p, c, null);
    expect(identityProposals(rows)).toEqual([
      {
        auditedKey: `audited:${rowId('p', 2)}`,
        clientKey: `client:${rowId('c', 2)}`,
        reason: 'Codes 01-200 and 1200 differ only in formatting, and the account names agree.',
      },
      {
        auditedKey: `audited:${rowId('p', 3)}`,
        clientKey: `client:${rowId('c', 3)}`,
        reason: 'Same account name under a different code (4000 and 4100). Confirm the code changed.',
      },
      {
        auditedKey: `audited:${rowId('p', 4)}`,
        clientKey: `client:${rowId('c', 4)}`,
        reason:
          'The unique source account names agree (No code supplied and 7000). Review the original source identities before matching.',
      },
    ]);
  });

  it('gives no partner twice: two audited lines that point to one client line get no proposal', () => {
    const p = source('p', [
      ['1200', 'Cash', '10'],
      ['01200', 'Cash', '10'],
    ]);
    const c = source('c', [['12-00', 'Cash', '20']]);
    const { rows } = comparisonRows(p, c, null);
    expect(rows.map((r) => r.status)).toEqual(['auditedOnly', 'auditedOnly', 'clientOnly']);
    expect(identityProposals(rows)).toEqual([]);
  });

  it('leaves a duplicated code out: it reads as a duplicate and is no candidate', () => {
    const p = source('p', [
      ['5000', 'Wages', '10'],
      ['5000', 'Salaries', '20'],
    ]);
    const c = source('c', [['5100', 'Wages', '10']]);
    const { rows } = comparisonRows(p, c, null);
    expect(rows.map((r) => [r.duplicateCode, comparisonStatusText(r)])).toEqual([
      [true, 'This code appears more than once in the audited file'],
      [true, 'This code appears more than once in the audited file'],
      [false, 'Only in the client file'],
    ]);
    expect(identityProposals(rows)).toEqual([]);
    const zero = source('c', [['5100', 'Wages', '0']]);
    expect(comparisonStatusText(comparisonRows(p, zero, null).rows[2])).toBe('Nil balance · only in the client file');
  });
});
