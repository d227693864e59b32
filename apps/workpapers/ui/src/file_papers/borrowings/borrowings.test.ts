import { describe, expect, it } from 'vitest';
import {
  applyProposal,
  computeRegister,
  confirmationNeeded,
  fsDifferences,
  proposeSplit,
  recalculateInterest,
  recalculationPeriod,
  withinAllowance,
} from './computations';
import { blankReasonText, editLoan, editPaper, rebuildRegister, withClientMail } from './edits';
import { completeLoan, completePaper, performance, termLoanAccount } from './fixture.test-support';
import { blankCovenant, newLoan, newPaper, normalisePaper, periodStartOf, type BorrowingsAccount, type BorrowingsPaper, type Loan } from './paper';
import { handoffPacket, reviewPaper, savePaper, signPaper, stepCounts } from './review';

const account = (code: string, current: string | null, populationKind: BorrowingsAccount['populationKind'] = 'external'): BorrowingsAccount => ({
  id: `tb:${code}`, code, name: `Loan ${code}`, populationKind, current, prior: null, accountType: '',
});

const loanWith = (change: (loan: Loan) => Loan, base: BorrowingsAccount = termLoanAccount): Loan => change(newLoan(base));

describe('the borrowings paper document', () => {
  it('starts the period on the first day of the year ending on the year end', () => {
    const cases: [string, string][] = [
      ['2026-02-28', '2025-03-01'],
      ['2025-02-28', '2024-03-01'],
      ['2025-03-31', '2024-04-01'],
      ['2025-06-30', '2024-07-01'],
      ['2024-02-29', '2023-03-01'],
      ['2025-12-31', '2025-01-01'],
      ['not a date', ''],
    ];
    for (const [yearEnd, start] of cases) expect(periodStartOf(yearEnd), yearEnd).toBe(start);
    const paper = newPaper('Acme', '2026-02-28', 'P', 'ifrs');
    expect(paper).toMatchObject({ periodStart: '2025-03-01', reference: '430.1', framework: 'ifrs', thresholds: { percentOfPerformance: 10, percentMovement: 10 } });
    expect(paper.procedures.map((p) => p.id)).toHaveLength(15);
    expect(newPaper('Acme', '2026-02-28', 'P', 'gaap').framework).toBe('unset');
  });

  it('opens an older paper with the fields it lacks and keeps what it stored', () => {
    const stored = {
      schema: 'ledvik.borrowingsAndLoans.v1', kind: 'borrowings-and-loans', client: 'Acme', yearEnd: '2026-02-28', framework: 'ifrs',
      preparerName: 'P', reference: '430.9', customNote: 'kept',
      accounts: [termLoanAccount],
      loans: [{ id: 'loan:tb:2100', accountId: 'tb:2100', name: 'Term', lender: 'First Bank', confirmation: { sentBy: 'Me' }, optionalAnalytics: { used: true, notSufficientAlone: false } }],
      procedures: [{ id: 'loans-tb', status: 'done' }],
    };
    const paper = normalisePaper(stored);
    expect(paper.sampling.used).toBe(false);
    expect(paper.periodStart).toBe('2025-03-01');
    expect(paper.interestAllowance).toBe('');
    expect(paper.reference).toBe('430.9');
    expect((paper as unknown as { customNote: string }).customNote).toBe('kept');
    expect(paper.procedures).toHaveLength(15);
    expect(paper.procedures[0]).toMatchObject({ id: 'loans-tb', status: 'done', reason: '', reviewerDate: '' });
    expect(paper.procedures[1]).toMatchObject({ id: 'loans-completeness', status: 'unset' });
    const loan = paper.loans[0]!;
    expect(loan.lender).toBe('First Bank');
    expect(loan.confirmation).toMatchObject({ sentBy: 'Me', state: 'unset', followUps: [], receivedViaClient: false });
    expect(loan.covenants).toEqual([]);
    expect(loan.securityRegister).toEqual([]);
    expect(loan.optionalAnalytics).toMatchObject({ used: true, notSufficientAlone: true });
    expect(Object.keys(paper.completeness)).toHaveLength(6);
  });

  it('rebuilds the register keeping captured terms, dropping unchosen accounts and recording why', () => {
    const base = newPaper('Acme', '2026-02-28', 'P', 'ifrs');
    const first = rebuildRegister(base, { accounts: [account('2100', '-100.00'), account('2200', '-50.00', 'group')], reason: 'Placed', by: 'P', at: '2026-03-01' });
    if (!first.ok) throw new Error(first.message);
    expect(first.paper.registerRevisions[0]).toMatchObject({ action: 'create', summary: '2 accounts; 0 loans kept their captured terms.' });
    expect(first.paper.loans[1]!.relatedPartyKind).toBe('group-company');
    expect(first.paper.loans[0]!.relatedPartyKind).toBe('not-related');
    const captured = editLoan(first.paper, 'loan:tb:2100', (l) => ({
      ...l, lender: 'First Bank', nominalRate: '10', maturityDate: '2028-02-28', confirmation: { ...l.confirmation, reference: 'C-1' },
    }));

    // The same accounts again: every captured term stays.
    const again = rebuildRegister(captured, { accounts: [account('2100', '-100.00'), account('2200', '-50.00', 'group')], reason: 'Re-read', by: 'P', at: '2026-03-02' });
    if (!again.ok) throw new Error(again.message);
    expect(again.paper.loans[0]).toMatchObject({ lender: 'First Bank', nominalRate: '10', maturityDate: '2028-02-28', confirmation: { reference: 'C-1' } });
    expect(again.paper.registerRevisions[1]).toMatchObject({ action: 'rebuild', reason: 'Re-read', summary: '2 accounts; 1 loan kept their captured terms.' });

    // One account only: "1 account; 1 loan ...", the other loan dropped.
    const one = rebuildRegister(captured, { accounts: [account('2100', '-100.00')], reason: 'Dropped the group loan', by: 'P', at: '2026-03-02' });
    if (!one.ok) throw new Error(one.message);
    expect(one.paper.loans.map((l) => l.id)).toEqual(['loan:tb:2100']);
    expect(one.paper.accounts.map((a) => a.code)).toEqual(['2100']);
    expect(one.paper.registerRevisions.at(-1)!.summary).toBe('1 account; 1 loan kept their captured terms.');

    // A loan found by its code under a new account identity keeps its terms and takes the new identity.
    const moved = rebuildRegister(captured, { accounts: [{ ...account('2100', '-100.00'), id: 'line:7' }], reason: 'New source', by: 'P', at: '2026-03-02' });
    if (!moved.ok) throw new Error(moved.message);
    expect(moved.paper.loans[0]).toMatchObject({ accountId: 'line:7', lender: 'First Bank' });

    // A code that ends like a captured one does not take its loan from the account that has it.
    const alike = rebuildRegister(captured, { accounts: [account('100', '-1.00'), account('2100', '-100.00')], reason: 'Alike', by: 'P', at: '2026-03-02' });
    if (!alike.ok) throw new Error(alike.message);
    expect(alike.paper.loans.map((l) => [l.id, l.lender])).toEqual([['loan:tb:100', ''], ['loan:tb:2100', 'First Bank']]);

    for (const reason of ['', '   ']) {
      expect(rebuildRegister(captured, { accounts: [], reason, by: 'P', at: '2026-03-02' })).toEqual({ ok: false, message: blankReasonText });
    }
    expect(first.paper.registerRevisions[0]!.id).toMatch(/^rev:[0-9a-f]{8}$/);
  });

  it('takes both signatures off on any edit after signing', () => {
    const signed: BorrowingsPaper = { ...completePaper(), preparerSignedAt: '2026-03-10', reviewerSignedAt: '2026-03-11' };
    const edits: [string, (p: BorrowingsPaper) => BorrowingsPaper][] = [
      ['the basis', (p) => editPaper(p, (q) => ({ ...q, conclusionBasis: 'Changed' }))],
      ['a loan', (p) => editLoan(p, 'loan:tb:2100', (l) => ({ ...l, lender: 'Other Bank' }))],
    ];
    for (const [label, edit] of edits) {
      expect(edit(signed), label).toMatchObject({ preparerSignedAt: null, reviewerSignedAt: null });
    }
  });
});

describe('the borrowings computations', () => {
  const yearEnd = '2026-02-28';
  const classified = (change: Partial<Loan['classification']>, loan: Partial<Loan> = {}) =>
    loanWith((l) => ({
      ...l, assertedClosing: '850000.00', maturityDate: '2028-02-28', onDemand: 'no', ...loan,
      classification: { ...l.classification, breachAtReportingDate: 'no', waiverAtReportingDate: 'no', ...change },
    }));

  it('proposes the current and non-current split by the first rule that applies', () => {
    const cases: [string, Loan, ReturnType<typeof proposeSplit>['status'], string, string | null, RegExp][] = [
      ['on demand', classified({}, { onDemand: 'yes', assertedClosing: '120000.00', maturityDate: '' }), 'proposed', '120000.00', '0.00', /^On demand at the reporting date/],
      ['maturity inside the window', classified({}, { maturityDate: '2027-02-28' }), 'proposed', '850000.00', '0.00', /^Contractual maturity 2027-02-28 falls on or before 2027-02-28\./],
      ['instalments yes', classified({ instalmentsWithinTwelveMonths: 'yes', currentPortion: '50000.00' }), 'proposed', '50000.00', '800000.00', /\(50000\.00, from the repayment schedule\)/],
      ['instalments no', classified({ instalmentsWithinTwelveMonths: 'no' }), 'proposed', '0.00', '850000.00', /Proposed as non-current\./],
      ['breach without waiver', classified({ breachAtReportingDate: 'yes' }), 'proposed', '850000.00', '0.00', /^A covenant breach is recorded/],
      ['no closing', classified({}, { assertedClosing: null }), 'deferred', '', null, /^The closing amount owed is not recorded/],
      ['no maturity', classified({}, { maturityDate: '', onDemand: 'unset' }), 'deferred', '', null, /^Needs contractual maturity/],
      ['waiver unanswered', classified({ waiverAtReportingDate: 'unset' }), 'deferred', '', null, /^On-demand, breach and waiver status/],
      ['instalments unanswered', classified({}), 'deferred', '', null, /Final maturity alone does not decide the split\.$/],
      ['portion missing', classified({ instalmentsWithinTwelveMonths: 'yes' }), 'deferred', '', null, /^Enter the instalments falling due on or before 2027-02-28/],
      ['portion above the closing', classified({ instalmentsWithinTwelveMonths: 'yes', currentPortion: '900000.00' }), 'deferred', '', null, /^The current portion must be between zero and the closing amount owed\.$/],
      ['negative portion', classified({ instalmentsWithinTwelveMonths: 'yes', currentPortion: '-1.00' }), 'deferred', '', null, /^The current portion must be between zero/],
      ['unreadable maturity', classified({}, { maturityDate: '28 Feb 2028' }), 'deferred', '', null, /^The maturity date could not be read as a calendar date\.$/],
    ];
    for (const [label, loan, status, current, nonCurrent, text] of cases) {
      const proposal = proposeSplit(loan, yearEnd);
      expect(proposal.status, label).toBe(status);
      if (proposal.status === 'proposed') {
        expect([proposal.current, proposal.nonCurrent], label).toEqual([current, nonCurrent]);
        expect(proposal.basis, label).toMatch(text);
      } else {
        expect(proposal.reason, label).toMatch(text);
      }
    }
    const applied = applyProposal(classified({}, { onDemand: 'yes', assertedClosing: '120000.00' }), yearEnd);
    expect(applied.classification).toMatchObject({ status: 'proposed', proposedCurrent: '120000.00', proposedNonCurrent: '0.00', onDemandAtReportingDate: 'yes' });
  });

  it('ties the register and excludes a debit account from the owed total, naming it', () => {
    const credit = account('2100', '-850000.00');
    const debit = account('1500', '2500.00');
    const paper = { accounts: [credit, debit], loans: [loanWith((l) => ({ ...l, assertedClosing: '850000.00' }), credit)] };
    const register = computeRegister(paper);
    expect(register.tbOwedTotal).toBe('850000.00');
    expect(register.tbSignedTotal).toBe('-847500.00');
    expect(register.unreconciledTb).toBe('0.00');
    expect(register.lines[1]).toMatchObject({ debitBalance: true, tbOwed: null });
    expect(register.unreconciledNote).toBe('1500 Loan 1500: debit on the trial balance. This paper is for amounts owed. A debit is not treated as a loan receivable.');

    const notes: [string, Pick<BorrowingsPaper, 'accounts' | 'loans'>, string][] = [
      ['none', { accounts: [], loans: [] }, 'No loan accounts have been selected yet.'],
      ['no asserted', { accounts: [credit], loans: [] }, 'The register cannot be tied until each selected account has an asserted closing amount.'],
      ['agrees', { accounts: [credit], loans: [loanWith((l) => ({ ...l, assertedClosing: '850000.00' }), credit)] }, 'The register total agrees to the selected trial-balance accounts, to the cent. That tie does not prove unrecorded loans are absent.'],
      ['differs', { accounts: [credit], loans: [loanWith((l) => ({ ...l, assertedClosing: '849999.99' }), credit)] }, 'Unreconciled to the trial balance: 2100 Loan 2100.'],
      ['unreadable', { accounts: [account('2100', '-85x')], loans: [loanWith((l) => ({ ...l, assertedClosing: '1.00' }), account('2100', '-85x'))] }, 'The trial-balance total could not be read as cents.'],
    ];
    for (const [label, p, note] of notes) expect(computeRegister(p).unreconciledNote, label).toBe(note);
  });

  it('rolls each loan forward and compares it with the closing', () => {
    const rolled = loanWith((l) => ({ ...l, assertedClosing: '850000.00', rollforward: { ...l.rollforward, opening: '900000.00', advances: '10000.00', repayments: '60000.00', otherMovement: null, evidence: 'Statements' } }));
    const [line] = computeRegister({ accounts: [termLoanAccount], loans: [rolled] }).lines;
    expect(line).toMatchObject({ expectedClosing: '850000.00', rollforwardVersusClosing: '0.00', rollforwardMissing: false });
    const partial = loanWith((l) => ({ ...l, rollforward: { ...l.rollforward, opening: '900000.00' } }));
    expect(computeRegister({ accounts: [termLoanAccount], loans: [partial] }).lines[0]).toMatchObject({ expectedClosing: null, rollforwardMissing: true });
  });

  it('finds the differences from the financial statements', () => {
    const cases: [string, Partial<Loan>, Partial<Loan['fsComparison']>, string][] = [
      ['rate contained', { nominalRate: '10', rateKind: 'fixed' }, { afsRate: '10% fixed' }, ''],
      ['rate not contained', { nominalRate: '11', rateKind: 'fixed' }, { afsRate: '10% fixed' }, 'Rate wording differs from the financial statements.'],
      ['interest-free', { nominalRate: '11', rateKind: 'interest-free' }, { afsRate: '10% fixed' }, ''],
      ['security wording alike', { securityNarrative: 'Bond over  erf 12.' }, { afsSecurity: 'bond over erf 12' }, ''],
      ['security differs', { securityNarrative: 'Bond over erf 12' }, { afsSecurity: 'Suretyship' }, 'Security wording differs from the financial statements.'],
    ];
    for (const [label, loan, fs, expected] of cases) {
      expect(fsDifferences(loanWith((l) => ({ ...l, ...loan, fsComparison: { ...l.fsComparison, ...fs } }))), label).toBe(expected);
    }
    const split = loanWith((l) => ({
      ...l, classification: { ...l.classification, proposedCurrent: '50000.00', proposedNonCurrent: '800000.00' },
      fsComparison: { ...l.fsComparison, afsCurrent: '40000.00', afsNonCurrent: '800000.00' },
    }));
    expect(fsDifferences(split)).toBe('Current differs by 10000.00. Paper 50000.00; AFS 40000.00.');
  });

  it('recalculates interest only with a named day-count and no invented movement', () => {
    const paper = { periodStart: '2025-03-01', yearEnd: '2026-02-28', interestAllowance: '' };
    const base = (change: Partial<Loan> = {}, rf: Partial<Loan['rollforward']> = {}) =>
      loanWith((l) => ({
        ...l, rateKind: 'fixed', nominalRate: '10', dayCount: 'actual/365', principal: '100000.00', ...change,
        interestAgreement: { ...l.interestAgreement, recordedInterest: '10001.00' },
        optionalRecalc: { ...l.optionalRecalc, requested: true },
        rollforward: { ...l.rollforward, ...rf },
      }));
    const exact = recalculateInterest(paper, base());
    expect(exact).toMatchObject({ expected: '10001.00', recorded: '10001.00', difference: '0.00', withinAllowance: true, problem: '' });
    expect(exact.effectNote).toBe('Recalculated with actual/365, daily accrual, using the Loan Book engine. Rounding is half away from zero to the cent on each accrual segment.');

    const problems: [string, Loan, string][] = [
      ['day-count unset', base({ dayCount: 'unset' }), 'Choose the day-count convention, or record that it is not stated, before recalculating. The paper does not use the Loan Book actual/365 default.'],
      ['no rate', base({ nominalRate: '' }), 'Record the nominal or agreed rate before recalculating.'],
      ['no opening', base({ principal: null }), 'Record the opening principal before recalculating. Movements are not invented.'],
      ['negative opening', base({ principal: '-5.00' }), 'A negative opening amount owed is not recalculated. Record the amount owed as a positive figure.'],
      ['advance without a date', base({}, { advances: '1000.00' }), 'An advance is recorded without a date. Movements are not invented, so recalculation stops.'],
      ['repayment without a date', base({}, { repayments: '1000.00' }), 'A repayment is recorded without a date. Movements are not invented, so recalculation stops.'],
    ];
    for (const [label, loan, problem] of problems) {
      expect(recalculateInterest(paper, loan), label).toMatchObject({ problem, expected: null });
    }

    const notStated = recalculateInterest(paper, base({ dayCount: 'not-stated' }));
    expect(notStated.expected).toBeNull();
    expect(notStated.difference).toBeNull();
    expect(notStated.effectNote).toMatch(/^Day-count is not stated\. Recalculation is not adopted as an expected amount\. Effect of the four conventions: actual\/365 10001\.00; actual\/366 [\d.]+; actual\/360 [\d.]+; actual\/actual [\d.]+\.$/);

    const free = recalculateInterest(paper, base({ rateKind: 'interest-free' }));
    expect(free).toMatchObject({ expected: '0.00', difference: '10001.00', withinAllowance: false });

    const dated = recalculateInterest(paper, base({}, { advances: '1000.00', advancesDate: '2025-09-01' }));
    expect(dated.problem).toBe('');
    expect(BigInt(dated.expected!.replace('.', ''))).toBeGreaterThan(1000000n);
  });

  it('recalculates a year ending on 28 February from 1 March, or over the period named for the loan', () => {
    const paper = newPaper('Acme', '2025-02-28', 'P', 'ifrs');
    const loan = loanWith((l) => ({
      ...l, rateKind: 'fixed', nominalRate: '11.75', dayCount: 'actual/365', principal: '1800000.00',
      rollforward: { ...l.rollforward, opening: '1800000.00', repayments: '60000.00', repaymentsDate: '2024-07-16', advances: '10000.00', advancesDate: '2025-01-25' },
      interestAgreement: { ...l.interestAgreement, recordedInterest: '207209.27' },
      optionalRecalc: { ...l.optionalRecalc, requested: true },
    }));
    expect(recalculationPeriod(paper, loan)).toEqual({ start: '2024-03-01', end: '2025-02-28', own: false });
    expect(recalculateInterest(paper, loan)).toMatchObject({ expected: '207209.27', difference: '0.00', problem: '' });
    const named = { ...loan, optionalRecalc: { ...loan.optionalRecalc, periodStart: '2024-02-29' } };
    expect(recalculationPeriod(paper, named)).toEqual({ start: '2024-02-29', end: '2025-02-28', own: true });
    expect(recalculateInterest(paper, named)).toMatchObject({ expected: '207788.72', difference: '-579.45' });
  });

  it('tests the allowance: blank passes only zero, unreadable gives no answer', () => {
    const cases: [bigint | null, string | null, boolean | null][] = [
      [null, '', null], [0n, '', true], [1n, '', false], [1n, null, false], [500n, '5.00', true], [-501n, '5.00', false], [500n, '-5.00', true], [1n, 'abc', null],
    ];
    for (const [difference, allowance, answer] of cases) expect(withinAllowance(difference, allowance), `${difference} ${allowance}`).toBe(answer);
  });
});

describe('the borrowings review', () => {
  it('leaves a complete paper without points', () => {
    expect(reviewPaper(completePaper(), performance).blockers).toEqual([]);
  });

  it('asks a confirmation from an external credit loan at or above performance materiality', () => {
    const cases: [string, string, boolean][] = [
      ['400000.00 below', '-400000.00', false],
      ['500000.00 at', '-500000.00', true],
      ['a debit', '600000.00', false],
    ];
    for (const [label, current, needed] of cases) {
      const a = account('2100', current);
      expect(confirmationNeeded(newLoan(a), a, performance), label).toBe(needed);
    }
    const related = account('2300', '-900000.00', 'related-party');
    expect(confirmationNeeded(newLoan(related), related, performance)).toBe(false);
    const point = 'Loan 2100 is at or above performance materiality and needs an auditor-controlled confirmation log, or recorded alternative procedures. A tick is not completed evidence.';
    const paperAt = (current: string) => {
      const a = account('2100', current);
      return editPaper(completePaper(), (p) => ({ ...p, accounts: [a], loans: [newLoan(a)] }));
    };
    expect(reviewPaper(paperAt('-500000.00'), performance).blockers).toContain(point);
    expect(reviewPaper(paperAt('-500000.00'), performance).blockers).toContain('Loan 2100 needs the confirming party, who sent the request, and the auditor return address.');
    expect(reviewPaper(paperAt('-400000.00'), performance).blockers).not.toContain(point);
  });

  it('refuses not applicable on the confirmation procedure once a request was sent, even below materiality', () => {
    const small = account('2100', '-1000.00');
    const sent = editPaper(completePaper(), (p) => ({
      ...p,
      accounts: [small],
      loans: [{ ...completeLoan(small), assertedClosing: '1000.00', confirmation: { ...completeLoan(small).confirmation, confirmedBalance: '1000.00' } }],
      procedures: p.procedures.map((r) => (r.id === 'loans-confirm' ? { ...r, status: 'not-applicable', reason: 'Small' } : r)),
    }));
    const review = reviewPaper(sent, performance);
    const procedures = review.groups.find((g) => g.id === 'procedures');
    expect(procedures?.items).toEqual([
      'Not applicable is not an answer while a borrowing at or above performance materiality still needs a confirmation, or a confirmation was started. Below performance materiality, or where alternative procedures are recorded, not applicable may be used.',
    ]);
  });

  it('keeps a client-mail reply that is still outstanding a point', () => {
    const paper = editLoan(completePaper(), 'loan:tb:2100', (l) => ({
      ...l, confirmation: { ...l.confirmation, receivedViaClient: true, receivedDirect: 'no', state: 'outstanding' },
    }));
    const confirm = reviewPaper(paper, performance).groups.find((g) => g.id === 'confirm')!;
    expect(confirm.items).toEqual([
      'Bank term loan: Outstanding received via client is not completed confirmation evidence.',
      'Bank term loan: a reply that arrived through client mail is not reliable direct external evidence. Record alternative procedures or a later direct confirmation, and how it was resolved.',
    ]);
  });

  it('lets the preparer sign when only the reviewer name is missing, and not the reviewer', async () => {
    const saved: BorrowingsPaper[] = [];
    const calls = { savePaper: async (p: BorrowingsPaper) => void saved.push(p), saveHandoff: async () => undefined };
    const paper = { ...completePaper(), reviewerName: '' };
    const preparer = await signPaper(paper, 'preparer', performance, calls, '2026-03-15');
    expect(preparer).toMatchObject({ status: 'Signed and saved.', paper: { preparerSignedAt: '2026-03-15' } });
    const reviewer = await signPaper(preparer.paper!, 'reviewer', performance, calls, '2026-03-16');
    expect(reviewer).toEqual({ paper: null, status: "Enter the reviewer's name." });
    expect(await signPaper(completePaper(), 'reviewer', performance, calls)).toEqual({ paper: null, status: 'The preparer signs before the reviewer.' });
    const blocked = await signPaper({ ...completePaper(), conclusionBasis: '' }, 'preparer', performance, calls);
    expect(blocked).toEqual({ paper: null, status: 'Record the basis for the borrowings conclusion.' });
    expect(saved).toHaveLength(1);
  });

  it('lists a text two groups raise once, under the first, and counts it on its step', () => {
    // An unreadable maturity defers the split; the classification point is the deferred reason.
    // The same account twice raises the same register and terms sentences in one group each.
    const twin = account('2100', '-850000.00');
    const paper = editPaper(newPaper('Acme', '2026-02-28', 'P', 'ifrs'), (p) => ({
      ...p, accounts: [twin, { ...twin, id: 'tb:2100b' }], loans: [newLoan(twin), { ...newLoan(twin), id: 'loan:tb:2100b', accountId: 'tb:2100b' }],
    }));
    const review = reviewPaper(paper, performance);
    const all = review.blockers;
    expect(new Set(all).size).toBe(all.length);
    const terms = review.groups.find((g) => g.id === 'terms')!;
    expect(terms.items).toHaveLength(1);
    // Disclosure's conclusion point repeats per loan with the same name: listed once.
    const disclosure = review.groups.find((g) => g.id === 'disclosure')!;
    expect(disclosure.items.filter((i) => i.startsWith('Loan 2100: the clerk must compare'))).toHaveLength(1);
    const counts = stepCounts(review);
    expect(counts.terms).toBe(review.groups.filter((g) => g.id === 'terms' || g.id === 'interest').reduce((n, g) => n + g.items.length, 0));
    expect(counts.conclusion).toBe(review.groups.filter((g) => g.id === 'conclusion' || g.id === 'sign-off').reduce((n, g) => n + g.items.length, 0));
  });
});

describe('the disclosure hand-off', () => {
  const related = account('2300', '-200000.00', 'related-party');
  const group = account('2400', '-300000.00', 'group');

  const withThree = () =>
    editPaper(completePaper(), (p) => ({
      ...p,
      accounts: [termLoanAccount, related, group],
      loans: [
        { ...completeLoan(), securityRegister: [{ id: 'sec:00000001', description: 'Bond over erf 12', kind: 'bond', assetCrossRef: 'PPE 1', disclosureCrossRef: 'N7', registerAgrees: 'yes', evidence: 'Deeds' }] },
        newLoan(related),
        { ...newLoan(group), covenants: [{ ...blankCovenant('cov:00000001'), name: 'Interest cover 3x', breach: 'no' }] },
      ],
      openItems: [{ id: 'open:00000001', loanId: null, kind: 'exception', description: 'Missing letter', amount: '10.00', evidence: 'E', status: 'open' }],
    }));

  it('lists exactly the saved paper’s loans, security facts and open items after each save', async () => {
    const packets: ReturnType<typeof handoffPacket>[] = [];
    const calls = { savePaper: async () => undefined, saveHandoff: async (packet: unknown) => void packets.push(packet as ReturnType<typeof handoffPacket>) };
    const first = await savePaper(withThree(), performance, calls);
    expect(first.status).toBe('Saved.');
    const packet = packets[0]!;
    expect(packet).toMatchObject({ schema: 'ledvik.borrowingsDisclosureHandoff.v1', kind: 'borrowings-and-loans', client: 'Acme', yearEnd: '2026-02-28', framework: 'ifrsForSmes' });
    expect(packet.frameworkLabel).toBe('IFRS for SMEs. Section 11 basic financial instruments context. The paper does not decide measurement.');
    expect(packet.loans.map((l) => l.id)).toEqual(['loan:tb:2100', 'loan:tb:2300', 'loan:tb:2400']);
    expect(packet.securityRegister).toEqual([
      { loanId: 'loan:tb:2100', loanName: 'Bank term loan', description: 'Bond over erf 12', kind: 'bond', assetCrossRef: 'PPE 1', disclosureCrossRef: 'N7', registerAgrees: 'yes' },
    ]);
    expect(packet.openItems).toEqual([{ id: 'open:00000001', kind: 'exception', description: 'Missing letter', amount: '10.00', status: 'open' }]);
    // "not-related" (the external loan) and "unset" (the unmarked related party) are left out.
    expect(packet.relatedPartyLoans.map((l) => l.id)).toEqual(['loan:tb:2400']);
    expect(packet.loans[2]!.covenants).toBe('Interest cover 3x no');
    // The split travels only once confirmed.
    expect(packet.loans[0]).toMatchObject({ splitConfirmed: true, current: '50000.00', nonCurrent: '800000.00', closingOwed: '850000.00', accountCode: '2100' });
    expect(packet.loans[1]).toMatchObject({ splitConfirmed: false, current: null, nonCurrent: null, closingOwed: '200000.00' });

    // The next save after removing a loan and the open item lists exactly what is left.
    const fewer = editPaper(first.paper!, (p) => ({ ...p, accounts: p.accounts.slice(0, 1), loans: p.loans.slice(0, 1), openItems: [] }));
    await savePaper(fewer, performance, calls);
    expect(packets[1]!.loans.map((l) => l.id)).toEqual(['loan:tb:2100']);
    expect(packets[1]!.openItems).toEqual([]);
  });

  it('keeps the paper saved and shows the message when the hand-off write fails', async () => {
    const saved: BorrowingsPaper[] = [];
    const outcome = await savePaper(withThree(), performance, {
      savePaper: async (p) => void saved.push(p),
      saveHandoff: async () => {
        throw new Error('The borrowings handoff is too large to save.');
      },
    });
    expect(saved).toHaveLength(1);
    expect(outcome.paper).not.toBeNull();
    expect(outcome.status).toBe('The borrowings handoff is too large to save.');
    expect(outcome.paper!.blockers).toEqual(reviewPaper(withThree(), performance).blockers);
    const failed = await savePaper(withThree(), performance, { savePaper: async () => Promise.reject(new Error('')), saveHandoff: async () => undefined });
    expect(failed).toEqual({ paper: null, status: 'The paper was not saved.' });
  });
});

describe('ticking client mail on a confirmation', () => {
  it('keeps the states that stay and marks the rest received via client', () => {
    const cases: [Loan['confirmation']['state'], Loan['confirmation']['receivedDirect'], Loan['confirmation']['state'], Loan['confirmation']['receivedDirect']][] = [
      ['outstanding', 'yes', 'outstanding', 'no'],
      ['unresolved', 'unset', 'unresolved', 'unset'],
      ['non-response', 'no', 'non-response', 'no'],
      ['received-direct', 'yes', 'received-direct', 'yes'],
      ['unset', 'yes', 'received-via-client', 'no'],
      ['not-requested', 'unknown', 'received-via-client', 'unknown'],
    ];
    for (const [state, direct, expectedState, expectedDirect] of cases) {
      const loan = loanWith((l) => ({ ...l, confirmation: { ...l.confirmation, state, receivedDirect: direct } }));
      expect(withClientMail(loan, true).confirmation, state).toMatchObject({ receivedViaClient: true, state: expectedState, receivedDirect: expectedDirect });
    }
  });
});
