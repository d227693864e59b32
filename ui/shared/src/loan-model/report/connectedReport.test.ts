import { describe, expect, it } from 'vitest';
import { incompleteInterest } from '../balances';
import { connectedReviewers, buildYearEndReportModel } from './report';
import { brokenLoan, generatedAt, karoo, packStore } from './packFixture.test-support';

describe('the report model with the connected-person reviewers', () => {
  it('reports a related receivable on its verified date with an empty period', () => {
    const model = buildYearEndReportModel(packStore(), karoo.id, '2025-02-28', generatedAt, connectedReviewers);
    const director = model.loans.find((r) => r.loan.id === 'director')!;
    expect(director.calculationIssue).toBeNull();
    expect(director.balanceCents).toBe(director.loan.verifiedBalance.amountCents);
    expect(director.officialRateExposure?.section).toBe('section-64e4');
    expect(director.officialRateExposure?.result?.officialInterestCents).toBe(0n);
  });

  it('keeps a related receivable that cannot calculate with its one issue instead of failing the model', () => {
    const related = { ...brokenLoan, id: 'related-broken', direction: 'receivable' as const, counterpartyId: 'cp-sipho' };
    const model = buildYearEndReportModel(packStore((s) => ({ ...s, loans: [...s.loans, related] })), karoo.id, '2026-02-28', generatedAt, connectedReviewers);
    const report = model.loans.find((r) => r.loan.id === 'related-broken')!;
    expect(report.calculationIssue).toBe(incompleteInterest);
    expect(report.officialRateExposure).toBeNull();
    expect(report.findings.map((f) => f.code)).toEqual(['calculation-unavailable', 'balance-unverified']);
  });
});
