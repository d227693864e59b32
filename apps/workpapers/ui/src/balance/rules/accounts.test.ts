import { describe, expect, it } from 'vitest';

import {
  accountNote,
  ledgerColumns,
  ledgerRequestBasis,
  materialAccounts,
  paperRangeKind,
  reconciliationRows,
  tickAccount,
  withMaterialAccounts,
  type ReconciliationRow,
} from './accounts';
import type { BalancePaper } from './document';
import { item, line, readyPaper, source } from './balanceFixture.test-support';
import {
  addItem,
  buildMusRequest,
  listEachTickedAccount,
  recordSelection,
  recordStatisticalSelection,
  removeItem,
  selectionStatusText,
  settledOnContext,
} from './selection';
import { currentSelection, readinessIssues } from './working';

describe('account ranges', () => {
  it.each([
    ['7100/201', 'loans-to-group'],
    ['9100/201', 'loans-from-group'],
    ['92-00', 'financial-liabilities'],
    ['8400', null],
    ['/71', null],
  ])('%s ranges as %s', (code, kind) => {
    expect(paperRangeKind(code)).toBe(kind);
  });

  it.each([
    ['loans-to-group', '9100/201', '9100/201 Loan to sub belongs on Loans from Group Companies.'],
    ['loans-to-group', '8400', "8400 Loan to sub is outside this paper's range (71xx)."],
    ['financial-liabilities', '8400', "8400 Loan to sub is outside this paper's range (92xx)."],
    ['prepayments', '7100/201', '7100/201 Loan to sub belongs on Loans to Group Companies.'],
    ['prepayments', '8400', null],
    ['loans-to-group', '7100/201', null],
  ] as const)('on %s, account %s notes %s', (kind, code, note) => {
    expect(accountNote(kind, { accountCode: code, accountName: 'Loan to sub' })).toBe(note);
  });

  it('selects every in-range exact balance at least as large as overall materiality', () => {
    const p = {
      kind: 'loans-to-group' as const,
      overallMateriality: '500000',
      source: source([line('7100/201', '-600000'), line('7100/202', '499999.99'), line('7100/203', '500000'), line('9100/201', '900000'), line('7100/204', '700000.001')]),
    };
    expect(materialAccounts(p)).toEqual(['7100/201', '7100/203']);
    expect(materialAccounts({ ...p, overallMateriality: '' })).toEqual([]);
  });
});

describe('the reconciliation of the listing', () => {
  it('an unknown closing makes the listing and its difference unknown and blocks the selection', () => {
    const p: BalancePaper = { ...readyPaper(), items: [item('a', '7100/201', '100'), item('b', '7100/201', '')] };
    const [row] = reconciliationRows(p);
    expect([row!.listed, row!.difference, row!.listedText, row!.itemDifferenceText]).toEqual([null, null, 'Unknown', 'Unknown']);
    expect(recordSelection(p, 'full', [], 'All', '')).toEqual({ ok: false, message: 'Reconcile the complete instrument list to every selected TB account.' });
  });

  it('shows an account without items as not listed, and the movement from the comparative', () => {
    const [row] = reconciliationRows({ ...readyPaper(), items: [] });
    expect([row!.tb, row!.prior, row!.movement, row!.listedText, row!.itemDifferenceText]).toEqual(['300', '100', '200', 'None listed', 'Not listed']);
  });
});

describe('recording a selection', () => {
  it('refuses a targeted item without a reason and takes the same item under full', () => {
    const p = readyPaper();
    expect(recordSelection(p, 'targeted', ['a'], 'Largest', '')).toEqual({ ok: false, message: 'Record why each targeted item was selected.' });
    expect(recordSelection(p, 'targeted', ['a', 'a'], 'Largest', '')).toEqual({ ok: false, message: 'Select distinct items in this population.' });
    expect(recordSelection(p, 'full', [], ' ', '')).toEqual({ ok: false, message: 'Explain the selection approach.' });
    const full = recordSelection(p, 'full', [], 'All of them', 'REF-1', 't1');
    expect(full.ok && currentSelection(full.paper)?.ids).toEqual(['a', 'b', 'c']);
    const reasoned = { ...p, items: p.items.map((i) => (i.id === 'a' ? { ...i, selectionReason: 'Largest' } : i)) };
    const targeted = recordSelection(reasoned, 'targeted', ['a'], 'Largest', '', 't2');
    expect(targeted.ok && targeted.paper.selection?.ids).toEqual(['a']);
  });

  it('archives the previous selection when one is replaced', () => {
    const first = recordSelection(readyPaper(), 'full', [], 'All', '', 't1');
    const second = first.ok ? recordSelection(first.paper, 'full', [], 'All again', '', 't2') : first;
    expect(second.ok && second.paper.history.map((h) => [h.at, h.reason])).toEqual([['t2', 'Selection replaced']]);
  });
});

describe('the statistical selection', () => {
  const sampled = (closings: [string, string][], extra: Partial<BalancePaper['sampling']> = {}): BalancePaper => {
    const p = readyPaper('loans-from-group');
    const code = '9100/201';
    const total = closings.reduce((s, [, c]) => s + Number(c), 0);
    return {
      ...p,
      source: source([line(code, String(total))]),
      accounts: [code],
      items: closings.map(([id, c]) => item(id, code, c, { selectionReason: id === 'b' ? 'Debit balance on a payable' : '' })),
      sampling: { normalSign: '-1', specificMateriality: '100', assertion: 'accuracy', rmm: 'high', assurance: 'none', seed: 'a'.repeat(64), ...extra },
    };
  };

  it('offers the credit as a positive unit and refuses the debit until it is directed', () => {
    const p = sampled([['a', '-500'], ['b', '200']]);
    expect(buildMusRequest(p, [])).toEqual({ ok: false, message: 'Residual MUS requires positive exposures. Select zero and opposite-sign items explicitly for directed review.' });
    expect(buildMusRequest(p, ['b'])).toEqual({
      ok: true,
      request: { units: [{ unitId: 'a', amount: '500' }], seed: 'a'.repeat(64), specificMateriality: '100', judgements: [{ assertion: 'valuation_and_allocation', rmm: 'high', assuranceObtained: 'none' }] },
    });
    expect(buildMusRequest(p, ['a'])).toEqual({ ok: false, message: 'Each directed item needs its own selection reason.' });
  });

  it.each([
    ['existence', 'existence_and_occurrence'],
    ['completeness', 'completeness'],
    ['valuation', 'valuation_and_allocation'],
  ] as const)('carries %s to the sampling command as %s', (assertion, word) => {
    const built = buildMusRequest(sampled([['a', '-500']], { assertion }), []);
    expect(built.ok && built.request.judgements[0]!.assertion).toBe(word);
  });

  it.each([
    ['no sign', { normalSign: '' as const }],
    ['zero materiality', { specificMateriality: '0' }],
    ['a short seed', { seed: 'abc' }],
    ['an upper-case seed', { seed: 'A'.repeat(64) }],
    ['no assurance', { assurance: '' as const }],
  ])('refuses a sampling record with %s', (_name, extra) => {
    expect(buildMusRequest(sampled([['a', '-500']], extra), [])).toEqual({ ok: false, message: 'Confirm the ordinary sign, positive specific materiality, assertion, RMM, assurance and reproducible seed.' });
  });

  it('records the directed then the drawn ids, and refuses a draw from outside the residual population', () => {
    const p = sampled([['a', '-500'], ['b', '200'], ['c', '-100']]);
    const result = { selection: { selectedUnitIds: ['c'] } };
    const r = recordStatisticalSelection(p, ['b'], 'Directed debit, MUS of the rest', result, 't1');
    expect(r.ok && [r.paper.selection?.ids, r.paper.selection?.targetedIds, r.paper.selection?.result, r.paper.selection?.seed]).toEqual([['b', 'c'], ['b'], result, 'a'.repeat(64)]);
    expect(r.ok && currentSelection(r.paper)?.method).toBe('statistical');
    for (const drawn of [['b'], [], ['c', 'c'], ['z']]) {
      expect(recordStatisticalSelection(p, ['b'], 'MUS', { selection: { selectedUnitIds: drawn } })).toEqual({ ok: false, message: 'Sampling result does not belong to the residual population.' });
    }
  });
});

describe('the cleaned ledger beside the reconciliation', () => {
  const row = (tb: string | null, prior: string | null, code = '7100/201'): ReconciliationRow => ({
    code, name: '', tb, prior, listed: null, difference: null, movement: null, listedText: '', itemDifferenceText: '',
  });
  const gl = (accounts: [string, string][]) => ({ notice: '', source: 'cleaned-gl', accounts: accounts.map(([accountCode, ledgerMoved]) => ({ accountCode, ledgerMoved })) });
  it.each([
    ['a ledger not read', row('300', null), { notice: 'No ledger.', source: 'missing', accounts: [] }, ['Unknown', 'Not read', null, null]],
    ['a moved figure that ties', row('300', '100'), gl([['7100 201', '200']]), ['100', '200', '300', '0']],
    ['no postings and no movement', row('100', '100'), gl([]), ['100', 'No postings — no movement', '100', '0']],
    ['no postings but a movement', row('300', '100'), gl([]), ['100', 'Missing from ledger', '100', '200']],
    ['a blank comparative read as nil', row('200', null), gl([['71-00/201', '200']]), ['Opening blank on the trial balance — read as nil', '200', '200', '0']],
    ['an unknown closing', row(null, '100'), gl([]), ['100', 'No postings in the cleaned ledger', null, null]],
  ] as const)('%s', (_name, r, ledger, [priorText, movementText, expected, difference]) => {
    expect(ledgerColumns(r, ledger)).toEqual({ priorText, movementText, expected, ledgerDifference: difference });
  });
});

describe('listing actions', () => {
  it('adds an item on the first account, its opening from an exact comparative only while it is the account’s first item', () => {
    const empty = { ...readyPaper(), items: [] };
    const first = addItem(empty, 'n1')!;
    expect([first.paper.items[0]!.accountCode, first.paper.items[0]!.opening, first.notice]).toEqual(['7100/201', '100', '']);
    expect(addItem(first.paper, 'n2')!.paper.items[1]!.opening).toBe('');
    expect(addItem({ ...empty, accounts: [] }, 'n3')).toBeNull();
    expect(addItem({ ...readyPaper('prepayments'), items: [] }, 'n4')!.paper.items[0]).toMatchObject({ interest: '0', fees: '0' });
  });

  it('suggests the first item’s movements from the paper’s ledger', () => {
    const rows = [['Date', 'Account', 'Description', 'Reference', 'Debit', 'Credit'], ['2024-04-01', '7100/201', 'Loan advance', 'J1', '200.00', '']];
    const p = { ...readyPaper(), items: [], ledger: { label: 'the cleaned general ledger', origin: 'engagement-gl' as const, fileName: 'gl', rawText: '', fingerprint: 'a', bytes: [], grid: { sheetName: 'GL', rows } } };
    const added = addItem(p, 'n1')!;
    expect(added.paper.items[0]).toMatchObject({ opening: '100', advances: '200', repayments: '0', interest: '0', fees: '0', otherMovement: '0' });
    expect(added.paper.items[0]!.movementSuggestion?.confirmedBy).toBe('');
    expect(added.notice).toMatch(/^Blank movement lines were filled from the general ledger\. Advances R200\.00\./);
  });

  it('lists each ticked account with an exact closing as an item', () => {
    const p = { ...readyPaper(), source: source([line('7100/201', '300', '100', 'Sub A'), line('7100/202', '1.005', '', 'Sub B')]), accounts: ['7100/201', '7100/202'], items: [] };
    let n = 0;
    const listed = listEachTickedAccount(p, () => `id-${++n}`);
    expect(listed.items.map((i) => [i.id, i.accountCode, i.counterparty, i.closing, i.opening])).toEqual([['id-1', '7100/201', 'Sub A', '300', '100']]);
  });

  it('removing an item archives the paper first and makes a full selection stale', () => {
    const chosen = recordSelection(readyPaper(), 'full', [], 'All', '', 't1');
    const p = chosen.ok ? chosen.paper : readyPaper();
    const removed = removeItem({ ...p, items: p.items.map((i) => (i.id === 'b' ? { ...i, counterparty: '  ' } : i)) }, 'b', 't2');
    expect(removed.items.map((i) => i.id)).toEqual(['a', 'c']);
    expect(removed.history.map((h) => [h.at, h.reason, h.paper.items.length])).toEqual([['t2', 'Item without a name removed', 3]]);
    expect(currentSelection(removed)).toBeNull();
    expect(removeItem(p, 'a', 't3').history[0]!.reason).toBe('Item Party a removed');
  });
});

describe('ticking accounts', () => {
  it.each([
    ['a tick joins the end', ['7100/202'], '7100/201', true, ['7100/202', '7100/201']],
    ['a second tick of the same code keeps one', ['7100/201'], '7100/201', true, ['7100/201']],
    ['an untick leaves', ['7100/201', '7100/202'], '7100/201', false, ['7100/202']],
    ['an untick of a code not ticked changes nothing', ['7100/202'], '7100/201', false, ['7100/202']],
  ])('%s', (_name, before, code, on, after) => {
    expect(tickAccount(before, code, on)).toEqual(after);
  });

  it('adds the material balances after the accounts already ticked, an account for another paper left unticked', () => {
    const p = {
      kind: 'loans-to-group' as const,
      overallMateriality: '500000',
      accounts: ['7100/203', '8400'],
      source: source([line('7100/201', '-600000'), line('7100/202', '499999.99'), line('7100/203', '500000'), line('9100/201', '900000'), line('8400', '10')]),
    };
    expect(withMaterialAccounts(p)).toEqual(['7100/203', '8400', '7100/201']);
    expect(withMaterialAccounts({ ...p, overallMateriality: '500000.5.0' })).toEqual(['7100/203', '8400']);
  });

  it('asks the ledger again when the client, year end or accounts change, and not for other edits', () => {
    const p = readyPaper();
    const basis = ledgerRequestBasis(p);
    const other: BalancePaper = { ...p, scope: 'Other words', items: [] };
    expect(ledgerRequestBasis(other)).toBe(basis);
    for (const changed of [{ ...p, accounts: [...p.accounts, '7100/202'] }, { ...p, client: 'Other' }, { ...p, yearEnd: '2025-03-31' }, { ...p, accounts: [] }]) {
      expect(ledgerRequestBasis(changed)).not.toBe(basis);
    }
  });
});

describe('what the page says about the selection', () => {
  it('tells a current selection from a stale one and from none', () => {
    const p = readyPaper();
    expect(selectionStatusText(p)).toBe('No selection recorded.');
    const reasoned = { ...p, items: p.items.map((i) => (i.id === 'b' ? { ...i, selectionReason: 'Largest' } : i)) };
    const targeted = recordSelection(reasoned, 'targeted', ['b'], 'Largest', '', 't1');
    if (!targeted.ok) throw new Error(targeted.message);
    expect(selectionStatusText(targeted.paper)).toBe('1 of 3 items selected (targeted).');
    expect(selectionStatusText({ ...targeted.paper, currency: 'USD' })).toBe('Previous selection is stale; retained in the paper.');
  });

  it.each([
    ['a blank scope', (p: BalancePaper) => ({ ...p, scope: ' ' }), true],
    ['an unconfirmed SME edition', (p: BalancePaper) => ({ ...p, edition: '' as const }), true],
    ['a period start after the year end', (p: BalancePaper) => ({ ...p, periodStart: '2025-03-01' }), true],
    ['no trial balance', (p: BalancePaper) => ({ ...p, source: null }), false],
    ['no items listed', (p: BalancePaper) => ({ ...p, items: [] }), false],
    ['a listing that does not reconcile', (p: BalancePaper) => ({ ...p, items: p.items.slice(1) }), false],
    ['an account not in the trial balance', (p: BalancePaper) => ({ ...p, accounts: [...p.accounts, '7100/999'] }), false],
  ])('%s: sent to the Context page %s', (_name, change, toContext) => {
    expect(readinessIssues(readyPaper())).toEqual([]);
    const issues = readinessIssues(change(readyPaper()));
    expect(issues).not.toEqual([]);
    expect(issues.map(settledOnContext)).toEqual(issues.map(() => toContext));
  });
});
