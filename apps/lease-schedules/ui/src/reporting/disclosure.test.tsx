import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import {
  assetTotals,
  dayMonthYear,
  defaultYearEnd,
  exclusionLine,
  isRefusal,
  refusalWords,
  keptYearEnd,
  yearEndOptions,
  type PortfolioReportingSnapshot,
} from './disclosure';
import { DisclosureBody, DisclosuresTab, SnapshotDisclosure } from './DisclosuresTab';
import type { LeaseCommands } from '../leaseCall';

const buckets = (amounts: number[]) =>
  ['Within one year', 'Year 2', 'Year 3', 'Year 4', 'Year 5', 'Beyond five years'].map((label, i) => ({
    label,
    leaseLiability: amounts[i] ?? 0,
  }));

function snapshot(overrides: Partial<PortfolioReportingSnapshot> = {}): PortfolioReportingSnapshot {
  return {
    companyId: 'company-1',
    companyName: 'Acme',
    framework: 'fullIfrs',
    reportingDate: '2027-02-28',
    periodStart: '2026-03-01',
    currency: 'ZAR',
    scopeComplete: true,
    selectedCount: 2,
    includedCount: 2,
    excludedCount: 0,
    excluded: [],
    leaseDetail: [
      { leaseId: 'a', leaseNumber: 'A-1', netLeaseAsset: { opening: '0', additions: '465248.27', adjustments: '0', depreciation: '93049.68', closing: '372198.59' } },
      { leaseId: 'b', leaseNumber: '', netLeaseAsset: { opening: '372198.59', additions: '0', adjustments: '0', depreciation: '93049.68', closing: '279148.91' } },
    ],
    expenseDetail: [],
    liabilityMovement: { opening: '0', additions: '0', interest: '0', remeasurements: '0', payments: '0', derecognition: '0', closing: '0' },
    liabilitySplit: { total: 0, current: 0, nonCurrent: 0 },
    netLeaseAssetMovement: { opening: '0', additions: '0', adjustments: '0', depreciation: '0', derecognition: '0', closing: '651347.50' },
    maturityAnalysis: buckets([]),
    expensePeriodTotal: '0',
    expenseCommitmentMaturity: buckets([]),
    controls: { blocking: false },
    snapshotHash: 'sha256:' + 'a'.repeat(64),
    netRouPresentation: 'Net right-of-use asset carrying amount movement',
    ...overrides,
  };
}

const lease = (startDate: string, contractEndDate: string) => ({ input: { contract: { startDate, contractEndDate } } });

describe('year-end options', () => {
  const leases = [lease('2024-03-01', '2025-02-28'), lease('2025-03-01', '2027-02-28'), lease('', '')];
  it('offers the year ends of every year the leases span, latest first', () => {
    expect(yearEndOptions(leases, 2).map(dayMonthYear)).toEqual(['28/02/2027', '28/02/2026', '28/02/2025', '29/02/2024']);
    expect(yearEndOptions([lease('', '')], 2)).toEqual([]);
  });
  it('opens on the current year end, next year once it is past', () => {
    const options = yearEndOptions(leases, 2);
    expect(defaultYearEnd(options, 2, new Date(2026, 2, 15))).toBe('2027-02-28');
    expect(defaultYearEnd(options, 2, new Date(2026, 1, 28))).toBe('2026-02-28');
    expect(defaultYearEnd(options, 2, new Date(2030, 0, 1))).toBe('2024-02-29');
    expect(defaultYearEnd(['2025-02-28', '2024-02-29'], 2, new Date(2020, 0, 1))).toBe('2024-02-29');
    expect(keptYearEnd('2025-02-28', options, 2, new Date(2026, 2, 15))).toBe('2025-02-28');
    expect(keptYearEnd('2023-02-28', options, 2, new Date(2026, 2, 15))).toBe('2027-02-28');
  });
  it('shows dates as day/month/year', () => {
    expect(dayMonthYear('')).toBe('—');
    expect(dayMonthYear('2027/02/28')).toBe('2027/02/28');
  });
});

describe('the disclosure', () => {
  it('sums the capitalised leases exactly and reconciles with the aggregate', () => {
    const s = snapshot();
    expect(assetTotals(s.leaseDetail).closing).toBe('651347.50');
    const html = renderToStaticMarkup(<SnapshotDisclosure snapshot={s} />);
    expect(html).toContain('<th scope="row">Total</th><td>R 372,198.59</td><td>R 465,248.27</td><td>R 0.00</td><td>R 186,099.36</td><td>R 651,347.50</td>');
    expect(html).toContain('Section total closing R 651,347.50 · Snapshot aggregate closing R 651,347.50');
    expect(html).toContain('<th scope="row">b</th>');  // named by its id without a number
    expect(html).toContain('Controls clear for the included scope.');
    expect(html).toContain('Selected 2 · Included 2 · Excluded 0 · Scope complete for the approved product set');
    expect(html).not.toContain('Leases expensed in profit or loss');
  });

  it('lists an unreasoned exclusion with its code label', () => {
    const excluded = [{ leaseId: 'x', leaseNumber: 'X-1', code: 'unsupportedLifecycle' }];
    expect(exclusionLine(excluded[0]!)).toBe('X-1: Unsupported lifecycle event for combined reporting');
    const html = renderToStaticMarkup(<SnapshotDisclosure snapshot={snapshot({ excluded, excludedCount: 1, scopeComplete: false })} />);
    expect(html).toContain('<li>X-1: Unsupported lifecycle event for combined reporting</li>');
    expect(html).toContain('Scope incomplete — totals are for included leases only');
    expect(html).toContain('data-testid="rou-assets-exclusions"');
  });

  it('shows the expensed leases and only the commitments left', () => {
    const html = renderToStaticMarkup(
      <SnapshotDisclosure
        snapshot={snapshot({
          leaseDetail: [],
          expenseDetail: [{ leaseId: 'e', leaseNumber: 'E-1', periodExpense: '1200.00' }],
          expensePeriodTotal: '1200.00',
          expenseCommitmentMaturity: buckets([100]),
          framework: 'ifrsSme',
        })}
      />,
    );
    expect(html).toContain('Assets held under finance leases');
    expect(html).toContain('No capitalised leases are included in the combined reporting scope for this year-end.');
    expect(html).toContain('<th scope="row">Total</th><td>R 1,200.00</td>');
    expect(html).toContain('<th scope="row">Within one year</th><td>R 100.00</td>');
    const commitments = html.slice(html.indexOf('undiscounted commitments'));
    expect(commitments).not.toContain('Year 2');
  });

  it('tells a refusal from a snapshot', () => {
    expect(isRefusal({ code: 'portfolioReportingBlocked', message: 'Blocked.' })).toBe(true);
    expect(
      [
        { code: 'portfolioReportingBlocked', message: 'Reporting request company_id does not match the active company.' },
        { code: 'portfolioReportingBlocked', message: 'Blocked.' },
      ].map(refusalWords),
    ).toEqual(['Another company was opened since this one was shown. Choose this company again from the company list to see its disclosures.', 'Blocked.']);
    expect(isRefusal(snapshot())).toBe(false);
  });

  it('shows only its notice outside the desktop program or without an entity', () => {
    const commands: LeaseCommands = { available: false, call: (() => Promise.reject(new Error('no'))) as LeaseCommands['call'] };
    const tab = (isDesktop: boolean, company: { id: string; financialYearEndMonth: number } | null) =>
      renderToStaticMarkup(<DisclosuresTab commands={commands} company={company} isDesktop={isDesktop} leases={[]} yearEnd={{ options: [], selected: '', select: () => undefined }} />);
    expect(tab(false, { id: 'c', financialYearEndMonth: 2 })).toBe('<p>Combined disclosures are available in the desktop application.</p>');
    expect(tab(true, null)).toBe('<p>Select a company to generate the combined lease disclosure.</p>');
    expect(tab(true, { id: 'c', financialYearEndMonth: 2 })).toContain('<select disabled="" data-guide-target="disclosures-reporting-date"><option value="" selected="">No year-end available</option></select>');
  });

  it('shows a blocked snapshot as its message and no tables', () => {
    const blocked = 'Portfolio reporting is blocked because one or more exact-cent reconciliation controls failed.';
    const html = renderToStaticMarkup(
      <DisclosureBody options={['2027-02-28']} selected="2027-02-28" onSelect={() => undefined} snapshot={null} error={blocked} loading={false} />,
    );
    expect(html).toContain(`<p role="alert">${blocked}</p>`);
    expect(html).not.toContain('<table');
    expect(html).toContain('<option value="2027-02-28" selected="">28/02/2027</option>');
  });
});
