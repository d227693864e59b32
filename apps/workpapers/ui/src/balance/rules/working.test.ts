import { describe, expect, it } from 'vitest';

import type { BalancePaper } from './document';
import { clone, item, readyPaper } from './balanceFixture.test-support';
import { recordSelection } from './selection';
import {
  archiveToHistory, balanceProcedures, canonicalJson, chooseResponseStatus, currentSelection, editionIssue, editResponseText, guardStaleness, itemSignoffBasis,
  itemSignoffText, readinessIssues, recordItemSignoff, recordReview, reviewBasis, reviewPoints, selectionBasis, smeEditions, staleReason,
} from './working';

const selected = (p: BalancePaper = readyPaper(), method: 'full' | 'targeted' = 'full', ids: string[] = []): BalancePaper => {
  const r = recordSelection(p, method, ids, 'Every loan is tested.', '', '2025-03-10T09:00:00.000Z');
  if (!r.ok) throw new Error(r.message);
  return r.paper;
};

const signedOff = (p: BalancePaper, id: string): BalancePaper => {
  const items = p.items.map((i) => (i.id === id ? { ...i, conclusion: 'Fairly stated.', signoff: 'T. Mokoena' } : i));
  const q = { ...p, items };
  return { ...q, items: q.items.map((i) => (i.id === id ? { ...i, signoffBasis: itemSignoffBasis(q, i) } : i)) };
};

describe('canonical JSON', () => {
  it.each([
    [{ b: 1, a: [3, { d: null, c: 'x' }] }, '{"a":[3,{"c":"x","d":null}],"b":1}'],
    [{ 10: 'x', 2: 'y', b: 'z', '02': 'w' }, '{"2":"y","10":"x","02":"w","b":"z"}'],
    [[undefined, 1.5, 'é"'], '[null,1.5,"é\\""]'],
    [{ a: undefined, B: true }, '{"B":true}'],
  ])('%j is %s', (value, text) => {
    expect(canonicalJson(value)).toBe(text);
  });
});

describe('staleness and history', () => {
  it('archives on a new currency after a selection and the old currency makes the same selection current again', () => {
    const before = selected();
    expect(currentSelection(before)).not.toBeNull();
    const after = guardStaleness(before, { ...before, currency: 'USD' });
    expect(currentSelection(after)).toBeNull();
    expect(after.history.map((h) => h.reason)).toEqual([staleReason]);
    expect('history' in after.history[0]!.paper).toBe(false);
    expect(after.history[0]!.paper.currency).toBe('ZAR');
    const back = guardStaleness(after, { ...after, currency: 'ZAR' });
    expect(currentSelection(back)).toEqual(before.selection);
    expect(back.history).toHaveLength(1);
  });

  it('a full selection of three goes stale with a fourth item', () => {
    const p = selected();
    expect(currentSelection(p)?.ids).toEqual(['a', 'b', 'c']);
    expect(currentSelection({ ...p, items: [...p.items, item('d', '7100/201', '0')] })).toBeNull();
  });

  it('a response edit after sign-off archives once and a second edit archives nothing', () => {
    const p = signedOff(selected(), 'a');
    const edit = (q: BalancePaper, work: string): BalancePaper =>
      guardStaleness(q, { ...q, items: q.items.map((i) => (i.id === 'a' ? { ...i, responses: { rights: { work, result: '', evidence: '', status: 'in-progress', basis: '' } } } : i)) });
    const once = edit(p, 'Inspected the agreement');
    expect(once.history.map((h) => h.reason)).toEqual([staleReason]);
    expect(edit(once, 'Inspected the signed agreement').history).toHaveLength(1);
  });

  it('archives when the recorded review goes stale', () => {
    const p = selected();
    const reviewed = { ...p, conclusion: 'Done', reviewer: 'R', reviewedBasis: '' };
    const q = { ...reviewed, reviewedBasis: reviewBasis(reviewed) };
    expect(guardStaleness(q, { ...q, conclusion: 'Done.' }).history).toHaveLength(1);
  });

  it('an archived snapshot is a deep copy without its history', () => {
    const p = archiveToHistory(archiveToHistory(readyPaper(), 'one', 't1'), 'two', 't2');
    expect(p.history.map((h) => [h.at, h.reason, 'history' in h.paper])).toEqual([['t1', 'one', false], ['t2', 'two', false]]);
    p.items[0]!.counterparty = 'changed';
    expect(p.history[1]!.paper.items[0]!.counterparty).toBe('Party a');
  });

  it('the selection basis moves with the selection', () => {
    const p = selected();
    expect(selectionBasis(p)).not.toBe(selectionBasis({ ...p, selection: null }));
  });
});

describe('readiness', () => {
  const cases: [string, (p: BalancePaper) => BalancePaper, string[]][] = [
    ['a ready paper', (p) => p, []],
    ['no source', (p) => ({ ...p, source: null }), ['The trial balance for this paper is not in place yet.']],
    ['no accounts', (p) => ({ ...p, accounts: [], items: [] }), ['Select the trial-balance accounts for this paper.', expect.stringContaining('Add each balance')]],
    ['an account off the balance', (p) => ({ ...p, accounts: [...p.accounts, '7100/999'] }), ['7100/999 is not in the imported trial balance.']],
    ['a lower-case currency', (p) => ({ ...p, currency: 'zar' }), ['Describe the population scope and choose its currency.']],
    ['an unnamed item', (p) => ({ ...p, items: p.items.map((i, n) => (n === 0 ? { ...i, counterparty: ' ' } : i)) }), ["Complete each item's identity and selected account."]],
    ['a listing short by a cent', (p) => ({ ...p, items: p.items.map((i, n) => (n === 0 ? { ...i, closing: '99.99' } : i)) }), ['Reconcile the complete instrument list to every selected TB account.']],
    ['period 2027-01-01 under edition 2015', (p) => ({ ...p, yearEnd: '2027-12-31', periodStart: '2027-01-01' }), [editionIssue]],
    ['edition 2025 applied early', (p) => ({ ...p, edition: '2025', earlyAdoption: true }), []],
    ['edition 2025 not early before 2027', (p) => ({ ...p, edition: '2025' }), [editionIssue]],
    ['no edition under IFRS', (p) => ({ ...p, framework: 'ifrs', edition: '' }), []],
    ['a period after its year end', (p) => ({ ...p, periodStart: '2025-03-01' }), ['Confirm the financial period.']],
  ];
  it.each(cases)('%s', (_name, change, issues) => {
    expect(readinessIssues(change(readyPaper()))).toEqual(issues);
  });

  it('a closing that is not an exact cent cannot be selected', () => {
    const p = readyPaper();
    p.source!.lines[0]!.current = '300.001';
    expect(readinessIssues(p)[0]).toBe('7100/201 Account 7100/201: closing 300.001 is not an exact cent. The stored amount was kept and was not rounded. It cannot be selected.');
  });

  it.each([
    ['loans-to-group', 'which individual loans to test from the list inside them, so add each loan with “Add an item”'],
    ['prepayments', 'which individual prepayments to test from the list inside them, so add each prepayment with “Add an item”'],
  ] as const)('no items on %s asks to add each balance, and not for each item’s identity', (kind, words) => {
    const issues = readinessIssues({ ...readyPaper(kind), items: [] });
    expect(issues.some((i) => i.startsWith('Add each balance to the listing before recording a selection.') && i.includes(words))).toBe(true);
    expect(issues).not.toContain("Complete each item's identity and selected account.");
  });

  it('offers the SME editions by period start', () => {
    expect(smeEditions('2027-01-01').map((e) => e.label)).toEqual(['2025 edition (required for periods beginning on or after 1 January 2027)']);
    expect(smeEditions('2026-12-31').map((e) => [e.edition, e.earlyAdoption])).toEqual([['2015', false], ['2025', true]]);
    expect(smeEditions('')).toEqual([]);
  });
});

describe('the procedure catalogue', () => {
  it.each([
    ['loans-to-group', 'ifrs', '2015', ['rights', 'group', 'rollforward', 'external', 'measurement', 'risk', 'presentation'], 'Recoverability and impairment', 'IFRS 9 / IFRS 7'],
    ['loans-from-group', 'ifrsForSmes', '', ['rights', 'group', 'rollforward', 'external', 'measurement', 'risk', 'presentation'], 'Completeness, repayment and covenants', 'ISA 315 / ISA 330; applicable framework'],
    ['other-financial-assets', 'ifrsForSmes', '2025', ['rights', 'rollforward', 'external', 'measurement', 'risk', 'presentation'], 'Recoverability and impairment', 'IFRS for SMEs 2025, Section 11'],
    ['financial-liabilities', 'ifrs', '', ['rights', 'rollforward', 'external', 'measurement', 'risk', 'presentation'], 'Completeness, repayment and covenants', 'ISA 315 / ISA 330; applicable framework'],
    ['prepayments', 'ifrs', '', ['rights', 'rollforward', 'external', 'measurement', 'risk', 'presentation'], 'Remaining benefit and classification', 'Applicable framework'],
  ] as const)('%s under %s %s', (kind, framework, edition, ids, riskTitle, riskReference) => {
    const rows = balanceProcedures({ kind, framework, edition });
    expect(rows.map((r) => r.id)).toEqual(ids);
    const risk = rows.find((r) => r.id === 'risk')!;
    expect([risk.title, risk.reference]).toEqual([riskTitle, riskReference]);
  });

  it('names the framework in the measurement and group references', () => {
    const smes = balanceProcedures({ kind: 'loans-to-group', framework: 'ifrsForSmes', edition: '' });
    expect(smes.find((r) => r.id === 'measurement')!.reference).toBe('IFRS for SMEs (edition unconfirmed), Section 11');
    expect(smes.find((r) => r.id === 'group')!.reference).toBe('IFRS for SMEs Section 33; ISA 550');
    expect(smes.find((r) => r.id === 'risk')!.instruction).toContain('Do not substitute IFRS 9 ECL.');
    expect(balanceProcedures({ kind: 'prepayments', framework: 'ifrs', edition: '' })[0]!.title).toBe('Service entitlement and existence');
  });
});

describe('review points', () => {
  it('lists each selected item’s open work, then completeness', () => {
    const one = selected({ ...readyPaper(), items: [item('a', '7100/201', '300', { opening: '250', advances: '50', repayments: '0', interest: '0', fees: '0', otherMovement: '0' })] });
    const points = reviewPoints(one);
    expect(points[0]).toBe('Party a: Existence, rights and obligations requires current work, result and evidence.');
    expect(points.slice(-2)).toEqual(['Party a: conclusion or sign-off is missing/stale.', 'Document completeness work beyond the selected accounts.']);
    expect(points).not.toContain('Party a: book roll-forward does not tie or contains unknown amounts.');
  });

  it('names an untied roll-forward, an unconfirmed suggestion, an unexplained external difference and loose reconciling items', () => {
    const p = selected({
      ...readyPaper(),
      items: [
        item('a', '7100/201', '300', {
          counterparty: 'Loan X',
          externalBalance: '250',
          reconcilingItems: [{ id: 'r', amount: '10', explanation: '', evidence: 'e' }],
          movementSuggestion: { fields: {}, setToNil: ['fees'], questions: [], confirmedBy: '', confirmedAt: '' },
        }),
      ],
    });
    const points = reviewPoints(p);
    expect(points).toEqual(expect.arrayContaining([
      'Loan X: book roll-forward does not tie or contains unknown amounts.',
      'Loan X: the general ledger movements are still a suggestion. Confirm them before they count as a performed procedure.',
      'Loan X: explain and resolve the external balance difference, or document the remaining exception and its disposition.',
      'Loan X: reconciling items need exact amounts, explanations and evidence.',
    ]));
  });

  it('asks for the selection when none is current, and lists no item then', () => {
    const points = reviewPoints(clone(readyPaper()));
    expect(points).toEqual(['Selection is missing or stale.', 'Document completeness work beyond the selected accounts.']);
  });
});

describe('responses, sign-offs and the review', () => {
  it('a chosen status rests on the selection and a text edit empties it; a sign-off reads current until an edit', () => {
    const p = selected();
    const r = chooseResponseStatus(p, { work: 'w', result: 'r', evidence: 'e', status: 'not-started', basis: '' }, 'completed');
    expect(r.basis).toBe(selectionBasis(p));
    expect(editResponseText(r, 'work', 'more').basis).toBe('');
    const signed = recordItemSignoff(p, 'a');
    expect(itemSignoffText(signed, signed.items[0]!)).toBe('Sign-off relates to current inputs.');
    const edited = { ...signed, items: signed.items.map((i) => (i.id === 'a' ? { ...i, conclusion: 'changed' } : i)) };
    expect(itemSignoffText(edited, edited.items[0]!)).toBe('Item sign-off missing or stale.');
  });

  it('records the review only without review points, archiving the paper first', () => {
    const refused = recordReview({ ...selected(), reviewer: 'R', conclusion: 'C' });
    expect(refused.ok).toBe(false);
    const one = selected({ ...readyPaper(), items: [item('a', '7100/201', '300', { opening: '300', advances: '0', repayments: '0', interest: '0', fees: '0', otherMovement: '0', conclusion: 'Fair', signoff: 'T' })] });
    const full = (q: BalancePaper) => ({ work: 'w', result: 'r', evidence: 'e', status: 'completed' as const, basis: selectionBasis(q) });
    const answered = { ...one, reviewer: 'R', conclusion: 'C', completeness: full(one), items: one.items.map((i) => ({ ...i, responses: Object.fromEntries(balanceProcedures(one).map((x) => [x.id, full(one)])) })) };
    const ready = recordItemSignoff(answered, 'a');
    expect(reviewPoints(ready)).toEqual([]);
    const done = recordReview(ready, 't9');
    expect(done.ok && [done.paper.history.at(-1)!.reason, done.paper.reviewedBasis === reviewBasis(done.paper)]).toEqual(['Reviewer sign-off', true]);
    expect(recordReview({ ...ready, reviewer: ' ' }).ok).toBe(false);
  });
});
