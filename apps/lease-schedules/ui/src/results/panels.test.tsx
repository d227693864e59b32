import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import type { LeaseCommands } from '../leaseCall';
import { defaultLeaseInput } from '../model/form';
import type { AmortizationRow, LeaseCalculationResult } from '../records';
import { LeaseOutputTabs, runPanelExport, type LeaseOutputTabsProps } from './LeaseOutputTabs';
import { AmortisationTable, DisclosureNoteView, JournalList } from './panels';

const row = (period: number, change: Partial<AmortizationRow> = {}): AmortizationRow => ({
  period,
  periodLabel: `Month ${period}`,
  openingBalance: 1000,
  payment: 100,
  interestExpense: 10,
  capitalRepayment: 90,
  closingBalance: 910,
  rouDepreciation: 20,
  rouCarryingAmount: 980,
  modificationNote: null,
  ...change,
});

const resultOf = (change: Partial<LeaseCalculationResult> = {}): LeaseCalculationResult => ({
  classification: { treatment: 'capitalize', frameworkLabel: 'IFRS 16', rationale: ['Term over 12 months'], leaseTermMonths: 12 },
  initialLeaseLiability: 1000,
  initialRouAsset: 1000,
  amortization: [row(1)],
  journals: [{ title: 'Initial recognition', periodLabel: null, lines: [{ account: 'ROU asset', debit: 1000, credit: 0, narration: 'Day one' }, { account: 'Memo', debit: 0, credit: 0, narration: '' }] }],
  vatGuidance: 'VAT  text',
  disclosureNote: 'Note',
  maturityAnalysis: [],
  ...change,
});

function stub(answer: (name: string) => unknown) {
  const calls: string[] = [];
  const commands = {
    available: true,
    call: async (name: string) => {
      calls.push(name);
      return answer(name);
    },
  } as unknown as LeaseCommands;
  return { commands, calls };
}

const render = (change: Partial<LeaseOutputTabsProps>) =>
  renderToStaticMarkup(
    <LeaseOutputTabs
      commands={stub(() => null).commands}
      input={defaultLeaseInput()}
      result={null}
      currency="ZAR"
      compiling={false}
      compileError={null}
      activeCompanyId="c1"
      leaseId={null}
      exportBlockedMessage={null}
      {...change}
    />,
  );

const text = (html: string) => html.replace(/<[^>]+>/g, ' ').replace(/\s+/g, ' ');

describe('LeaseOutputTabs', () => {
  it('disables Amortisation for an expensed result and shows the summary in its place', () => {
    const html = render({ result: resultOf({ classification: { treatment: 'expense', frameworkLabel: 'IFRS 16', rationale: [], leaseTermMonths: 12 }, amortization: [] }), initialTab: 'schedule' });
    expect(html).toMatch(/<button[^>]*disabled=""[^>]*>Amortisation<\/button>/);
    expect(html).toContain('Rentals expensed straight-line — no balance-sheet recognition.');
    expect(html).not.toContain('No amortisation schedule for expensed leases.');
  });
  it('without a result draws every tab unavailable and offers the unavailable action', () => {
    const html = render({ resultStatus: 'stale', onUnavailableAction: () => undefined });
    expect(html.match(/aria-disabled="true"/g)).toHaveLength(5);
    expect(html).not.toMatch(/<button[^>]*disabled=""/);
    expect(text(html)).toContain('Inputs changed — recompile to refresh these calculations. Complete the required lease inputs, then compile to view the schedule and journals. Recompile');
    expect(text(render({ onUnavailableAction: () => undefined }))).toContain('Check required inputs');
  });
  it('shows the exports only for a saved lease, disabled while blocked', () => {
    expect(render({ result: resultOf() })).not.toContain('Export Excel');
    const blocked = render({ result: resultOf(), leaseId: 'l1', exportBlockedMessage: 'Save and recalculate a verified result before exporting.' });
    expect(blocked.match(/disabled=""[^>]*>Export (Excel|CSV)/g)).toHaveLength(2);
    expect(blocked).toContain('Save and recalculate a verified result before exporting.');
    expect(render({ result: resultOf(), leaseId: 'l1' }).match(/disabled=""[^>]*>Export (Excel|CSV)/g)).toBeNull();
  });
});

describe('panel exports', () => {
  const ctx = (change: Partial<Parameters<typeof runPanelExport>[1]>, answer: (name: string) => unknown = () => null) => {
    const s = stub(answer);
    return { s, ctx: { commands: s.commands, exportBlockedMessage: null, activeCompanyId: 'c1', leaseId: 'l1', result: resultOf(), ...change } };
  };
  it('stops an Excel export without a reporting date and calls nothing', async () => {
    const { s, ctx: c } = ctx({});
    let begun = 0;
    await expect(runPanelExport('excel', c, () => (begun += 1))).resolves.toEqual({ kind: 'error', text: 'This saved result has no reporting-period end to export against.' });
    expect([s.calls, begun]).toEqual([[], 0]);
  });
  it('words each ending of an export', async () => {
    const detail = { reportingDate: '2026-02-28', rouMovement: { atCommencement: 1, additions: 0, depreciation: 0, atReportingDate: 1 }, liabilitySplit: { total: 1, current: 1, nonCurrent: 0 }, maturityAnalysis: [] };
    const cases: Array<['excel' | 'csv', Partial<Parameters<typeof runPanelExport>[1]>, (n: string) => unknown, unknown]> = [
      ['csv', {}, () => ({ status: 'blocked', blockReason: 'resultNotVerified', readinessCode: 'inputChanged', message: 'x' }), { kind: 'error', text: 'Saved calculation is out of date. Recalculate and save before using accounting exports.' }],
      ['csv', {}, () => ({ status: 'blocked', blockReason: 'resultNotVerified', readinessCode: null, message: 'x' }), { kind: 'error', text: 'Save and recalculate a verified result before exporting.' }],
      ['csv', {}, () => ({ status: 'saved', path: '/h/case.csv' }), { kind: 'success', text: 'Case CSV saved to /h/case.csv' }],
      ['csv', {}, () => ({ status: 'cancelled' }), null],
      ['excel', { result: resultOf({ disclosureDetail: detail }) }, () => '/h/l.xlsx', { kind: 'success', text: 'Excel saved to /h/l.xlsx' }],
      [
        'excel',
        { result: resultOf({ disclosureDetail: detail }) },
        () => Promise.reject({ code: 'LEASE_COMMAND_FAILED', message: 'This step is not available in this version yet. Nothing was changed.' }),
        { kind: 'error', text: 'Export failed: This step is not available in this version yet. Nothing was changed.' },
      ],
      ['csv', { activeCompanyId: null }, () => null, { kind: 'error', text: 'Save and recalculate a verified result before exporting.' }],
    ];
    for (const [kind, change, answer, message] of cases) {
      const { ctx: c } = ctx(change, answer);
      await expect(runPanelExport(kind, c, () => undefined), JSON.stringify([kind, change])).resolves.toEqual(message);
    }
  });
});

describe('panels', () => {
  it('shows a zero journal line as "—" twice', () => {
    const html = renderToStaticMarkup(<JournalList journals={resultOf().journals} currency="ZAR" showTaxFootnote={false} />);
    expect(text(html)).toContain('Memo — —');
    expect(text(html)).toContain('ROU asset R 1,000.00 —');
  });
  it('dates each row by its payment and shows where the period ends otherwise', () => {
    const input = defaultLeaseInput();
    input.contract.startDate = '2024-01-31';
    input.financial.paymentFrequency = 'arrears';
    const html = text(renderToStaticMarkup(<AmortisationTable rows={[row(1, { contingentRent: 5.1 }), row(2)]} currency="ZAR" input={input} />));
    expect(html).toContain('Month 1 29/02/2024 Period ends 28/02/2024 R 1,000.00 R 100.00 R 5.10 R 105.10');
    expect(html).toContain('Month 2 31/03/2024 Period ends 30/03/2024 R 1,000.00 R 100.00 R 0.00 R 100.00');
    input.contract.startDate = 'soon';
    expect(text(renderToStaticMarkup(<AmortisationTable rows={[row(1)]} currency="ZAR" input={input} />))).not.toContain('Period ends');
  });
  it('draws the disclosure tables, the maturity table only when it has bands', () => {
    const detail = { reportingDate: '2026-02-28', rouMovement: { atCommencement: 100, additions: 0, depreciation: 10, atReportingDate: 90 }, liabilitySplit: { total: 80, current: 30, nonCurrent: 50 }, maturityAnalysis: [] };
    const without = text(renderToStaticMarkup(<DisclosureNoteView note={'A\nB'} detail={detail} currency="ZAR" />));
    expect(without).toContain('First reporting period after commencement — reporting date 28/02/2026');
    expect(without).toContain('Depreciation charge R 10.00');
    expect(without).not.toContain('Maturity analysis');
    const withBands = text(renderToStaticMarkup(<DisclosureNoteView note="" detail={{ ...detail, maturityAnalysis: [{ label: 'Within one year', leaseLiability: 1200 }] }} currency="ZAR" />));
    expect(withBands).toContain('Maturity analysis — undiscounted lease payments Period Payments Within one year R 1,200.00');
  });
});
