import { describe, expect, it } from 'vitest';
import {
  accountIdentity,
  amountText,
  canonicalAccountList,
  columnTotal,
  comparisonStatus,
  completenessConclusion,
  groupedRows,
  outcomeLabel,
  outcomeNote,
  refusedComparisonGroups,
  sectionLabel,
  type AccountComparison,
  type SavedReconciliation,
} from './comparison';

const account = (code: string, over: Partial<AccountComparison> = {}): AccountComparison => ({
  accountCode: code,
  accountName: `Account ${code}`,
  trialBalance: '100.00',
  ledgerMovement: '100',
  difference: '0.00',
  outcome: 'agrees',
  ...over,
});

function recon(over: Partial<SavedReconciliation> = {}, accounts = [account('4000')], version: number | null = 3): SavedReconciliation {
  return {
    sourceFile: 'tb.xlsx',
    sheetName: 'TB',
    actor: 'Ana',
    reconciledAt: '2025-03-10T10:00:00Z',
    acceptedImportFingerprint: 'fp',
    scopeAccountCodes: accounts.map((a) => a.accountCode),
    readingReference: version === null ? null : { version },
    report: {
      reconciles: true,
      accounts,
      trialBalanceTotal: '100.00',
      ledgerMovementTotal: '100',
      differenceTotal: '0',
    },
    ...over,
  };
}

describe('amounts', () => {
  it.each([
    ['-0.004', '0.00'],
    ['1234.565', '1 234.57'],
    ['12x', '12x'],
    [null, '—'],
  ])('shows %s as %s', (value, shown) => expect(amountText(value)).toBe(shown));

  it('sums exactly, absent over nothing, and refuses a text that is not a decimal', () => {
    expect(columnTotal(['0.1', '0.2', null, ' -0.30 '])).toBe('0.00');
    expect(columnTotal(['9007199254740993', '1.5'])).toBe('9007199254740994.5');
    expect(columnTotal([null, undefined, ''])).toBeNull();
    expect(() => columnTotal(['1', '12x'])).toThrow("Not a canonical decimal: '12x'");
  });
});

describe('account identity by reading version', () => {
  it.each([
    [3, ['AB-1', 'ab-1'], true],
    [3, ['AB 1', 'ab-1'], false],
    [2, ['AB 1', 'ab-1', 'AB/1'], true],
    [2, ['AB.1', 'ab1'], false],
  ])('version %s: %j are one account: %s', (version, codes, same) => {
    const identity = accountIdentity(version);
    expect(new Set(codes.map(identity)).size === 1).toBe(same);
  });

  it('fails for another version', () => {
    expect(() => accountIdentity(4)).toThrow('Unsupported trial-balance reading identity version.');
  });

  it('builds the canonical account list', () => {
    const r3 = recon({}, [account('PPE-1', { ledgerAccountCode: 'LEDGER/9' }), account('b2')]);
    expect(canonicalAccountList(['b2', 'ppe-1'], r3)).toEqual(['b2', 'ppe-1']);
    // Known only as the ledger code of one account: that account's code.
    expect(canonicalAccountList(['ledger/9'], r3)).toEqual(['ppe-1']);
    // Two codes falling together under version 3 give no list; version 2 keeps one.
    expect(canonicalAccountList(['B2', 'b2'], r3)).toBeNull();
    expect(canonicalAccountList(['B 2', 'b2'], recon({}, [account('b2')], null))).toEqual(['b2']);
    expect(canonicalAccountList(['b2'], recon({}, [account('b2')], 4))).toBeNull();
  });
});

describe('population completeness conclusion', () => {
  const notEstablished =
    'Population completeness is not established. Resolve the trial-balance differences or missing account evidence and save the reconciliation before selecting a sample.';
  const notVerified =
    'Population completeness is not verified for this selection. The saved reconciliation must identify the same accepted general ledger and selected accounts before a sample may be selected.';
  const complete =
    'The general ledger for the selected accounts agrees to the trial balance. The population is complete for the selected accounts and period, and a sample may be selected from it.';
  const cases: [string, SavedReconciliation | null, string | null, string[], string][] = [
    ['no reconciliation', null, 'fp', ['4000'], 'Population completeness is not evidenced: no saved trial-balance reconciliation was recorded for this selection.'],
    ['every account agreeing', recon(), 'fp', ['4000'], complete],
    ['a difference of -0', recon({}, [account('4000', { difference: '-0' })]), 'fp', ['4000'], complete],
    ['a differing account', recon({}, [account('4000', { outcome: 'differs', difference: '1' })]), 'fp', ['4000'], notEstablished],
    ['an unequal amount marked agreeing', recon({}, [account('4000', { ledgerMovement: '99' })]), 'fp', ['4000'], notEstablished],
    ['a report that does not reconcile', recon({ report: { ...recon().report, reconciles: false } }), 'fp', ['4000'], notEstablished],
    ['no accounts', recon({}, []), 'fp', [], notEstablished],
    ['another accepted ledger', recon(), 'other', ['4000'], notVerified],
    ['no import fingerprint', recon(), null, ['4000'], notVerified],
    ['no saved scope', recon({ scopeAccountCodes: null }), 'fp', ['4000'], notVerified],
    ['other selected codes', recon(), 'fp', ['4000', '5000'], notVerified],
    ['reading version 4', recon({}, undefined, 4), 'fp', ['4000'], notVerified],
    ['a blank actor', recon({ actor: ' ' }), 'fp', ['4000'], notVerified],
    ['an empty code selected', recon(), 'fp', [''], notVerified],
  ];
  it.each(cases)('%s', (_name, r, fp, codes, text) => {
    const c = completenessConclusion(r, fp, codes);
    expect(c.text).toBe(text);
    expect(c.complete).toBe(text === complete);
  });

  it('agrees on expected closing under the opening-plus-movement basis', () => {
    const a = account('1000', { trialBalance: '500', ledgerMovement: '100', expectedClosing: '500.00', priorBalance: '400' });
    const r = recon({ report: { ...recon().report, basis: 'opening_plus_movement', accounts: [a], trialBalanceTotal: '500', expectedClosingTotal: '500' } }, [a]);
    expect(completenessConclusion(r, 'fp', ['1000']).complete).toBe(true);
  });
});

describe('labels and lines', () => {
  it.each([
    ['agrees', 'Agrees'],
    ['missing_from_ledger', 'Missing from ledger'],
    ['no_postings_no_movement', 'No postings — no movement'],
    ['opening_not_stated', 'Opening balance not stated'],
    ['current_amount_not_stated', 'Current amount blank — not read as zero'],
  ])('outcome %s reads %s', (outcome, label) => expect(outcomeLabel(outcome)).toBe(label));

  it('notes a difference in the words of its basis', () => {
    expect(outcomeNote('differs', 'movement')).toBe('Genuine difference. The prior-year comparative is not subtracted to remove it.');
    expect(outcomeNote('differs', 'opening_plus_movement')).toBe('Genuine difference. The reading is not changed to make this agree.');
    expect(outcomeNote('missing_from_trial_balance', 'movement')).toBe('Account-scope mismatch. This code is not combined with a different account.');
    expect(outcomeNote('agrees', 'movement')).toBeNull();
  });

  it.each([
    ['ppe', 'Property, plant and equipment'],
    ['operating-expenses', 'Operating Expenses'],
    ['fixed_assets-review', 'Fixed assets review'],
    ['', 'Selected'],
  ])('section %j is %s', (id, label) => expect(sectionLabel(id)).toBe(label));

  it('states the comparison in its order', () => {
    const report = recon().report;
    expect(comparisonStatus(report, true, 'done', null).text).toMatch(/^Saved comparison is stale\./);
    expect(comparisonStatus(report, false, 'pending', null).text).toBe('Saved comparison shown below; verification is required before sampling.');
    expect(comparisonStatus(report, false, 'done', 'gate')).toEqual({ text: 'Comparison shown below; complete the required step above before sampling.', notice: false });
    expect(comparisonStatus(report, false, 'done', null)).toEqual({ text: 'Every account agrees. Saved with this engagement.', notice: true });
    expect(comparisonStatus({ ...report, reconciles: false }, false, 'done', 'gate').text).toBe('This population does not reconcile to the trial balance.');
  });
});

describe('grouped expense rows', () => {
  const accounts = [
    account('6100', { trialBalance: '600', ledgerMovement: '600', difference: '0' }),
    account('6200', { trialBalance: '10.5', ledgerMovement: '10', difference: '0.5', outcome: 'differs' }),
    account('6300', { trialBalance: null, ledgerMovement: '3', difference: null, outcome: 'agrees' }),
    account('9999'),
  ];
  const plan = { groups: [{ name: 'Rent', accountCodes: ['6100', '6200'] }, { name: 'Empty', accountCodes: [] }], selectedAccountCodes: ['6100', '6200', '6300'] };

  it('groups rows with subtotals, the outside group and the scope total', () => {
    const rows = groupedRows(recon({}, accounts).report, recon({}, accounts), plan)!;
    const summary = rows.map((r) =>
      r.kind === 'heading' ? `# ${r.name} ${r.count}` : r.kind === 'account' ? r.account.accountCode : `${r.label}: ${r.totals.trialBalance} ${r.kind === 'subtotal' ? r.outcome : ''}`,
    );
    expect(summary).toEqual([
      '# Rent 2', '6100', '6200', 'Rent subtotal: 610.5 1 of 2 differ — see each row',
      '# General expenses 1', '6300', 'General expenses subtotal: null 1 with a side not stated',
      '# Outside the selected expense scope 1', '9999', 'Outside the selected expense scope subtotal: 100.00 All agree',
      'Selected expense scope total: 610.5 ',
    ]);
  });

  it('shows the rows ungrouped when the reading version is unknown', () => {
    expect(groupedRows(recon({}, accounts, 4).report, recon({}, accounts, 4), plan)).toBeNull();
  });
});

describe('a comparison whose recording was refused', () => {
  it('groups its accounts by what to act on first and leaves out empty groups', () => {
    const report = {
      reconciles: false,
      accounts: [
        account('4000', { outcome: 'agrees' }),
        account('4100', { outcome: 'missing_from_trial_balance' }),
        account('4200', { outcome: 'differs' }),
        account('4300', { outcome: 'no_postings_no_movement' }),
        account('4400', { outcome: 'missing_from_trial_balance' }),
        account('4500', { outcome: 'ambiguous_account' }),
      ],
    };
    expect(refusedComparisonGroups(report).map((g) => [g.title, g.accounts.map((a) => a.accountCode)])).toEqual([
      ['Missing from the trial balance', ['4100', '4400']],
      ['Differing', ['4200']],
      ['Other outcomes', ['4500']],
      ['Agreeing', ['4000', '4300']],
    ]);
    expect(refusedComparisonGroups({ reconciles: true, accounts: [account('4000', { outcome: 'agrees' })] }).map((g) => g.title)).toEqual(['Agreeing']);
  });
});
