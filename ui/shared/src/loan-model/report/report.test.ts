import { describe, expect, it } from 'vitest';
import { calculateLoan } from '../balances';
import { basis, loan, rate, repayment, stamp } from '../fixtures.test-support';
import { segmentRateSource } from '../interest';
import type { LoanAuditEvent } from '../types';
import { agreeing, allAgreeing, loans, makeStore, move, verify } from './fixtures.test-support';
import {
  buildSingleLoanReportModel, buildYearEndReportModel, reportFileSlug, type LoanReviewers, type ReviewPrompt,
} from './report';

const byId = (model: ReturnType<typeof buildYearEndReportModel>, id: string) => model.loans.find((r) => r.loan.id === id)!;

describe('loan report model', () => {
  it('orders payables first, then counterparty and loan name, and labels the rates', () => {
    const model = buildYearEndReportModel(makeStore(allAgreeing()), 'entity-1', '2026-02-28', stamp);
    expect(model.loans.map((r) => r.loan.id)).toEqual(['payable', 'fixed', 'free', 'shareholder']);
    expect(model.loans.map((r) => r.rateLabel)).toEqual([
      '9% per annum', '10% per annum', 'Interest-free', 'Prime less 12%, being 0% per annum at the reporting date',
    ]);
    expect(model.relatedPartyLoans.map((r) => r.loan.id)).toEqual(['shareholder']);
    expect(model).toMatchObject({ packKind: 'suite', storeRevision: 7, status: 'ready' });
    expect(byId(model, 'free').termsSentence).toBe('The loan is interest-free. Repayable on demand. The loan is unsecured.');
    expect(byId(model, 'fixed').termsSentence).toBe(
      'bearing interest at 10% per annum; interest accrues monthly on an actual/365 basis and is not capitalised. Repayable on demand. The loan is unsecured.',
    );
    expect(model.payables).toMatchObject({ totalCents: byId(model, 'payable').balanceCents, classificationResolved: true });
  });

  it('a clean loan has only "No open items identified" and is ready', () => {
    const report = byId(buildYearEndReportModel(makeStore(allAgreeing()), 'entity-1', '2026-02-28', stamp), 'fixed');
    expect(report.findings).toEqual([{
      priority: 3, level: 'ready', code: 'ready', title: 'No open items identified',
      detail: 'The recorded calculation, classification and verification are ready for accountant review.',
    }]);
    expect(report.status).toBe('ready');
    expect(report.latestVerificationLabel).toBe('Agrees as at 28 February 2026');
  });

  it.each([
    ['no verification', () => [] as LoanAuditEvent[], loans, 'balance-unverified', 'No comparison with external evidence has been recorded through 2026-02-28.', 'Not yet externally verified'],
    ['an agreeing check on another date', () => [agreeing(loans[1]!, '2026-01-31')], loans, 'balance-verification-review',
      'The latest agreeing comparison is dated 31 January 2026, not the reporting date.', 'Agrees as at 31 January 2026'],
    ['a check that did not agree', () => [verify(loans[1]!, '2026-02-28', (b) => b + 100n)], loans, 'balance-verification-review',
      'The latest comparison (28 February 2026) did not agree.', 'Does not agree as at 28 February 2026'],
    ['a movement added after it', () => [agreeing(loans[1]!)],
      loans.map((l) => (l.id === 'fixed' ? { ...l, movements: [move('late', '2026-02-10', 1_000n)] } : l)), 'balance-verification-review',
      'The stored comparison does not certify the current loan inputs. Recalculate and verify the external balance again.',
      'Needs refresh \u2014 comparison recorded as at 28 February 2026'],
  ])('%s puts the loan under review', (_name, events, stored, code, detail, label) => {
    const model = buildYearEndReportModel(makeStore(events(), stored), 'entity-1', '2026-02-28', stamp);
    const report = byId(model, 'fixed');
    expect(report.findings).toEqual([{ priority: 1, level: 'verify', code, title: expect.any(String), detail }]);
    expect(report.latestVerificationLabel).toBe(label);
    expect([report.status, model.status]).toEqual(['review', 'review']);
  });

  it('on the verified date reports the verified balance without interest; a day earlier is an issue', () => {
    const events = allAgreeing('2025-12-31');
    const atAnchor = byId(buildYearEndReportModel(makeStore(events), 'entity-1', '2025-12-31', stamp), 'fixed');
    expect(atAnchor.calculationIssue).toBeNull();
    expect([atAnchor.balanceCents, atAnchor.interestForPeriodCents, atAnchor.interestRows.length]).toEqual([12_000_000n, 0n, 0]);
    expect(atAnchor.findings.map((f) => f.code)).toEqual(['ready']);
    expect(atAnchor.status).toBe('ready');
    const before = byId(buildYearEndReportModel(makeStore(events), 'entity-1', '2025-12-30', stamp), 'fixed');
    const issue = 'The reporting date is before the verified balance date, so Ledvik has no confirmed balance to report from.';
    expect(before.calculationIssue).toBe(issue);
    expect(before.findings[0]).toEqual({ priority: 1, level: 'verify', code: 'calculation-unavailable', title: 'Calculation unavailable', detail: issue });
    expect(before.balanceCents).toBe(12_000_000n);
    expect(before.particulars.slice(-4).map((p) => p.value)).toEqual(['Unavailable', 'Unavailable', 'Unavailable', 'Unavailable']);
    expect(() => buildSingleLoanReportModel(makeStore(events), 'entity-1', 'fixed', '2025-12-30', stamp)).toThrow(`Report was not generated: Bridging loan: ${issue}`);
  });

  it('lists a reversed movement beside its reversal so the schedule foots', () => {
    const report = byId(buildYearEndReportModel(makeStore(allAgreeing()), 'entity-1', '2026-02-28', stamp), 'free');
    expect(report.movements.map((m) => [m.kind, m.date, m.description, m.source, m.movementCents, m.balanceCents, m.reversed])).toEqual([
      ['opening', '2025-12-31', 'Verified opening balance', 'Verified anchor', null, 12_000_000n, false],
      ['movement', '2026-01-15', 'Advance', 'Manual · reversed by later entry', 50_000n, 12_050_000n, true],
      ['movement', '2026-01-15', 'Reversal of m-1', 'Manual', -50_000n, 12_000_000n, false],
      ['movement', '2026-02-01', 'Capital movement', 'Manual', -20_000n, 11_980_000n, false],
      ['closing', '2026-02-28', 'Closing capital balance', 'Balance engine', null, 11_980_000n, false],
    ]);
  });

  it('gives the particulars in order', () => {
    const report = byId(buildYearEndReportModel(makeStore(allAgreeing()), 'entity-1', '2026-02-28', stamp), 'shareholder');
    expect(report.particulars.map((p) => p.label)).toEqual([
      'Loan', 'Direction', 'Counterparty', 'Relationship', 'Inception', 'Original amount', 'Verified balance', 'Verified as at',
      'Verified evidence', 'Rate', 'Interest mechanics', 'Capitalisation', 'Repayment', 'Security', 'Reporting date',
      'Calculated balance', 'Interest for period', 'Capitalised interest', 'Accrued, not capitalised',
    ]);
    expect(report.particulars.map((p) => p.value).slice(0, 9)).toEqual([
      'Director loan', 'Loan receivable', 'Zulu Shareholder', 'Shareholder', 'Not recorded', 'Not recorded', 'R 120 000.00', '31 December 2025', 'Not described',
    ]);
    expect(report.particulars.at(-4)!.value).toBe('R 120 000.00');
    expect(report.interestRows.every((r) => r.sourceLabel.startsWith('Prime less 12%') && r.chargedPercent === '0' && r.marginPercent === '-12')).toBe(true);
  });

  it('gives every interest segment the rate source its own look-up gives, across prime changes', () => {
    const daily = loan({
      id: 'daily', name: 'Daily loan', counterpartyId: 'cp-alpha', verifiedBalance: { amountCents: 10_000_000n, asAtDate: '2025-02-28', evidence: null, recordedAt: stamp },
      termVersions: [
        rate('2025-02-28', 'prime-linked', null, 20_000n), rate('2025-09-15', 'fixed', 95_000n), rate('2025-10-15', 'official-rate-linked', null),
        basis('2025-02-28', { accrualFrequency: 'daily', capitalizationFrequency: 'monthly' }), repayment('2025-02-28', { kind: 'on-demand' }),
      ],
    });
    const store = makeStore([], [daily]);
    const report = buildYearEndReportModel(store, 'entity-1', '2026-02-28', stamp).loans[0]!;
    const calc = calculateLoan(daily, '2025-03-01', '2026-02-28', store.taxRates.primeRates, store.taxRates.officialRates, null);
    expect(report.interestRows.length).toBeGreaterThan(300);
    expect(report.interestRows.map((r) => [r.periodStart, r.sourceLabel, r.tableRatePercent, r.marginPercent, r.chargedPercent, r.capitalizationDate])).toEqual(
      calc.interest.segments.map((seg) => {
        const s = segmentRateSource(seg, daily.termVersions, store.taxRates.primeRates, store.taxRates.officialRates);
        return [seg.periodStart, s.label, s.tableRatePercent, s.marginPercent, s.chargedPercent, s.capitalizationDate];
      }),
    );
    expect(new Set(report.interestRows.map((r) => r.sourceLabel)).size).toBeGreaterThan(3);
  });

  it('takes the exposure and review prompts from its reviewers, receivables from related parties only', () => {
    const asked: string[] = [];
    const reviewers: LoanReviewers<{ loanId: string }> = {
      officialRateExposure: (l) => (asked.push(l.id), { loanId: l.id }),
      reviewPrompts: (l, _e, _c, _r, _ev, _s, _a, _resolved, exposure): ReviewPrompt[] =>
        exposure === null ? [] : [{ level: 'verify', code: 'official-rate-stale', title: 'Check the official rate', message: `For ${l.name}.` },
          { level: 'consider', code: 'c', title: 'A consideration', message: 'Consider.' }],
    };
    const model = buildYearEndReportModel(makeStore(allAgreeing()), 'entity-1', '2026-02-28', stamp, reviewers);
    expect(asked).toEqual(['shareholder']);
    const report = byId(model, 'shareholder');
    expect(report.officialRateExposure).toEqual({ loanId: 'shareholder' });
    expect(report.findings.map((f) => [f.priority, f.level, f.code])).toEqual([[2, 'verify', 'official-rate-stale'], [3, 'consider', 'c']]);
    expect(report.status).toBe('review');
  });

  it('builds the single-loan paper and refuses what it cannot find', () => {
    const single = buildSingleLoanReportModel(makeStore(allAgreeing()), 'entity-1', 'fixed', '2026-02-28', stamp);
    expect(single).toMatchObject({
      packKind: 'loan', packTitle: 'LOAN WORKING PAPER \u2014 Bridging loan', purpose: 'Working paper for Bridging loan as at 28 February 2026.',
      status: 'ready', relatedPartyLoans: [],
    });
    expect(single.loans).toHaveLength(1);
    expect(single.payables.totalCents).toBe(0n);
    expect(() => buildYearEndReportModel(makeStore(), 'nobody', '2026-02-28', stamp)).toThrow('The selected reporting entity was not found.');
    expect(() => buildSingleLoanReportModel(makeStore(), 'entity-1', 'nothing', '2026-02-28', stamp)).toThrow('The selected loan was not found in this entity.');
    expect(() => buildYearEndReportModel(makeStore(), 'entity-1', '2026-02-30', stamp)).toThrow('2026-02-30 has day 30, which that month does not have.');
    const orphan = makeStore([], [{ ...loans[1]!, counterpartyId: 'gone' }]);
    expect(() => buildYearEndReportModel(orphan, 'entity-1', '2026-02-28', stamp)).toThrow('The counterparty for loan "Bridging loan" was not found.');
  });

  it.each([['!!!', 'ledvik-loans'], ['', 'ledvik-loans'], ['  Karoo Holdings (Pty) Ltd — 2026 ', 'karoo-holdings-pty-ltd-2026']])('file stem of %j', (text, slug) => {
    expect(reportFileSlug(text)).toBe(slug);
  });
});
