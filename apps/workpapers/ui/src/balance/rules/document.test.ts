import { describe, expect, it } from 'vitest';

import { checkLoadedPaper, newBalanceItem, newBalancePaper, notThisPaperMessage, periodStartFor, unsupportedEvidenceMessage } from './document';
import { clone, client, loanWork, readyPaper, yearEnd } from './balanceFixture.test-support';

type Doc = Record<string, any>;

const withLoan = (): Doc => {
  const p: Doc = clone(readyPaper());
  p.items[0].loan = loanWork();
  p.items[0].loan.imports = [
    {
      id: 'g1', fileName: 'gl.csv', fingerprint: 'e'.repeat(64), rawText: '', periodStart: '2024-03-01', periodEnd: yearEnd, basis: '', accountCode: '7100/201',
      bytes: [0, 255], grid: { rows: [['Date', 'Amount']] }, mapping: {}, dispositions: {}, mappingConfirmed: false, interestConfirmed: false, overlapReviewed: false,
    },
  ];
  return p;
};

const checked = (p: unknown) => {
  const r = checkLoadedPaper(p, 'loans-to-group', client, yearEnd);
  return r.ok ? 'ok' : r.message;
};

describe('a new balance paper', () => {
  it.each([
    ['2024-02-29', '2023-03-01'],
    ['2025-06-15', '2024-06-16'],
    ['2025-02-28', '2024-03-01'],
    ['2025-12-31', '2025-01-01'],
    ['2024-02-28', '2023-03-01'],
    ['not a date', ''],
  ])('year end %s starts its period on %s', (end, start) => {
    expect(periodStartFor(end)).toBe(start);
  });

  it('takes the framework and materiality only from an engagement of the same client and year end', () => {
    const engagement = { client, yearEnd, framework: 'ifrs', overallMateriality: '500000', performanceMateriality: '375000' };
    const same = newBalancePaper('prepayments', client, yearEnd, engagement);
    expect([same.framework, same.overallMateriality, same.performanceMateriality]).toEqual(['ifrs', '500000', '375000']);
    const other = newBalancePaper('prepayments', client, yearEnd, { ...engagement, yearEnd: '2024-02-29' });
    expect([other.framework, other.overallMateriality, other.performanceMateriality]).toEqual(['ifrsForSmes', '', '']);
  });

  it('passes its own check, and a new prepayment item starts with nil interest and fees', () => {
    expect(checked(newBalancePaper('loans-to-group', client, yearEnd))).toBe('ok');
    expect(checked(readyPaper())).toBe('ok');
    const prepaid = newBalanceItem('x', '8100', 'prepayments');
    expect([prepaid.interest, prepaid.fees, prepaid.opening]).toEqual(['0', '0', '']);
    expect(newBalanceItem('y', '7100/201').interest).toBe('');
  });
});

describe('the page check of a returned paper', () => {
  const cases: [string, (p: Doc) => void, string][] = [
    ['another client, byte for byte', (p) => { p.client = 'Acme '; }, notThisPaperMessage],
    ['another kind', (p) => { p.kind = 'prepayments'; }, notThisPaperMessage],
    ['an unknown framework', (p) => { p.framework = 'gaap'; }, notThisPaperMessage],
    ['two items of one id', (p) => { p.items[1].id = 'a'; }, notThisPaperMessage],
    ['7100/201 selected twice', (p) => { p.accounts = ['7100/201', '7100/201']; }, unsupportedEvidenceMessage],
    ['an empty account code', (p) => { p.accounts = ['7100/201', '']; }, 'ok'],
    ['a prior-year source', (p) => { p.source.evidence.selection.currentRole = 'prior'; }, unsupportedEvidenceMessage],
    ['a source of another fingerprint', (p) => { p.source.evidence.selection.sourceFingerprint = 'x'; }, unsupportedEvidenceMessage],
    ['a ledger byte of 256', (p) => { p.ledger = { label: 'the imported general ledger', origin: 'reviewed-import', fileName: 'gl.xlsx', rawText: '', fingerprint: 'a', bytes: [256], grid: { sheetName: 'GL', rows: [] } }; }, unsupportedEvidenceMessage],
    ['a ledger byte of -1', (p) => { p.ledger = { label: 'the imported general ledger', origin: 'reviewed-import', fileName: 'gl.xlsx', rawText: '', fingerprint: 'a', bytes: [-1], grid: { sheetName: 'GL', rows: [] } }; }, unsupportedEvidenceMessage],
    ['a sound ledger', (p) => { p.ledger = { label: 'the imported general ledger', origin: 'reviewed-import', fileName: 'gl.xlsx', rawText: '', fingerprint: 'a', bytes: [0, 255], grid: { sheetName: 'GL', rows: [['Date']] } }; }, 'ok'],
    ['a number amount on an item', (p) => { p.items[0].closing = 100; }, unsupportedEvidenceMessage],
    ['a response of an unknown status', (p) => { p.items[0].responses.rights = { work: '', result: '', evidence: '', status: 'done', basis: '' }; }, unsupportedEvidenceMessage],
    ['a nil line of interest', (p) => { p.items[0].movementSuggestion = { fields: {}, setToNil: ['interest'], questions: [], confirmedBy: '', confirmedAt: '' }; }, unsupportedEvidenceMessage],
    ['a service allocation by months', (p) => { p.items[0].prepayment = { method: 'monthly', cost: '', evidence: '', allocations: [] }; }, unsupportedEvidenceMessage],
    ['a selection by guess', (p) => { p.selection = { basis: '', method: 'guess', reason: '', seed: '', ids: [], created: '' }; }, unsupportedEvidenceMessage],
  ];
  it.each(cases)('%s', (_name, change, expected) => {
    const p: Doc = clone(readyPaper());
    change(p);
    expect(checked(p)).toBe(expected);
  });

  const loanCases: [string, (loan: Doc) => void, string][] = [
    ['a result of null', () => {}, 'ok'],
    ['no result key', (l) => { delete l.result; }, unsupportedEvidenceMessage],
    ['a draft field of the wrong type', (l) => { l.draft.secured = 'no'; }, unsupportedEvidenceMessage],
    ['a draft missing a field', (l) => { delete l.draft.accrualBasis; }, unsupportedEvidenceMessage],
    ['a retained byte of 256', (l) => { l.imports[0].bytes = [256]; }, unsupportedEvidenceMessage],
    ['a retained byte of -1', (l) => { l.imports[0].bytes = [-1]; }, unsupportedEvidenceMessage],
    ['a sample of a fractional size', (l) => { l.imports[0].txSample = { method: 'random', seed: '', size: 1.5, population: 3, rows: [] }; }, unsupportedEvidenceMessage],
    ['a result with a numeric difference', (l) => { l.result = { basis: '', reference: '', calculatedAt: '', encodedStore: '', principal: '', accruedInterest: '', total: '', classification: '', difference: 5 }; }, unsupportedEvidenceMessage],
    ['a result with a null difference', (l) => { l.result = { basis: '', reference: '', calculatedAt: '', encodedStore: '', principal: '', accruedInterest: '', total: '', classification: '', difference: null }; }, 'ok'],
  ];
  it.each(loanCases)('a loan with %s', (_name, change, expected) => {
    const p = withLoan();
    change(p.items[0].loan);
    expect(checked(p)).toBe(expected);
  });

  it('checks each archived paper as a paper of the same identity', () => {
    const p: Doc = clone(readyPaper());
    const archived: Doc = clone(readyPaper());
    delete archived.history;
    p.history = [{ at: '2025-03-01T10:00:00.000Z', reason: 'Selection replaced', paper: archived }];
    expect(checked(p)).toBe('ok');
    archived.client = 'Other';
    expect(checked(p)).toBe(unsupportedEvidenceMessage);
  });
});
