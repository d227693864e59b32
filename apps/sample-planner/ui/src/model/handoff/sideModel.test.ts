import { describe, expect, it } from 'vitest';
import {
  accountCodeFold,
  conclusionComplete,
  conclusionNoRecon,
  conclusionNotEstablished,
  conclusionNotVerified,
  populationConclusion,
  readableOutcome,
  sortAccountRows,
  type ConclusionFacts,
  type StoredRecon,
} from './sideModel';

const account = (code: string, tb: string, moved: string, difference: string, outcome = 'agrees') => ({
  accountCode: code,
  trialBalance: tb,
  ledgerMovement: moved,
  difference,
  outcome,
});

function recon(overrides: Partial<StoredRecon> = {}, report: Partial<StoredRecon['report']> = {}): StoredRecon {
  return {
    readingReference: { version: 2 },
    report: {
      accounts: [account('4000', '-100.00', '-100.00', '0.00'), account('4100', '-50', '-50', '0')],
      trialBalanceTotal: '-150.00',
      ledgerMovementTotal: '-150.00',
      differenceTotal: '0.00',
      reconciles: true,
      ...report,
    },
    sourceFile: 'tb.xlsx',
    sheetName: 'TB',
    reconciledAt: '2025-03-30T10:00:00+02:00',
    actor: 'A. Auditor',
    acceptedImportFingerprint: 'import-2',
    scopeAccountCodes: ['4000', '4100'],
    ...overrides,
  };
}

const facts = (r: StoredRecon | null, overrides: Partial<ConclusionFacts> = {}): ConclusionFacts => ({
  recon: r,
  fullImportFingerprint: 'import-2',
  scopeCodes: ['4100', '4000'],
  ...overrides,
});

describe('the population conclusion', () => {
  it.each([
    ['every account agrees on the same import', facts(recon()), conclusionComplete],
    ['no reconciliation was saved', facts(null), conclusionNoRecon],
    [
      'one account differs by 0.01 although the totals agree',
      facts(recon({}, { accounts: [account('4000', '-100.00', '-99.99', '0.01'), account('4100', '-50', '-50.01', '-0.01')] })),
      conclusionNotEstablished,
    ],
    ['an account is missing from the ledger', facts(recon({}, { accounts: [account('4000', '-150', '-150', '0', 'missing_from_ledger')] })), conclusionNotEstablished],
    ['the report has no accounts', facts(recon({}, { accounts: [] })), conclusionNotEstablished],
    ['the report does not reconcile', facts(recon({}, { reconciles: false })), conclusionNotEstablished],
    ['it was saved against an earlier import', facts(recon({ acceptedImportFingerprint: 'import-1' })), conclusionNotVerified],
    ['the import has no full fingerprint', facts(recon(), { fullImportFingerprint: null }), conclusionNotVerified],
    ['it records no scope codes', facts(recon({ scopeAccountCodes: undefined })), conclusionNotVerified],
    ['its scope differs from the section', facts(recon(), { scopeCodes: ['4000'] }), conclusionNotVerified],
    ['its actor is blank', facts(recon({ actor: ' ' })), conclusionNotVerified],
    ['codes differ only in separators under version 2', facts(recon({ scopeAccountCodes: ['40-00', '41/00'] })), conclusionComplete],
    [
      'codes differ in separators under version 3',
      facts(recon({ readingReference: { version: 3 }, scopeAccountCodes: ['40-00', '41/00'] })),
      conclusionNotVerified,
    ],
  ])('when %s', (_, input, conclusion) => {
    expect(populationConclusion(input)).toBe(conclusion);
  });

  it('stops on an unsupported reading version', () => {
    expect(() => populationConclusion(facts(recon({ readingReference: { version: 4 } })))).toThrow(
      'Unsupported trial-balance reading identity version.',
    );
  });
});

describe('account codes', () => {
  it.each([
    [2, '10-00/1', '10001'],
    [3, ' AB-1 ', 'ab-1'],
  ])('version %i folds %j to %j', (version, code, folded) => {
    expect(accountCodeFold(version)(code)).toBe(folded);
  });

  it('sorts rows with one fixed collation', () => {
    const rows = ['b-2', 'B-1', 'a', '10', '9'].map((accountCode) => ({ accountCode }));
    expect(sortAccountRows(rows).map((r) => r.accountCode)).toEqual(['10', '9', 'a', 'B-1', 'b-2']);
  });

  it.each([
    ['no_postings_no_movement', 'No postings — no movement'],
    ['current_amount_not_stated', 'Current amount blank — not read as zero'],
    ['missing_from_ledger', 'Missing from ledger'],
  ])('outcome %s reads %s', (key, words) => expect(readableOutcome(key)).toBe(words));
});
