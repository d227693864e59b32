import { describe, expect, it } from 'vitest';
import { assessedLossRowId } from '../deferred/deferredTax';
import { rebuildPriorYearReview } from '../deferred/priorYearReview';
import { createDefaultDocument } from '../document/defaults';
import type { ScheduleRow, TaxWorkbookDocument } from '../document/document';
import { compileOutput } from '../review/compiledOutput';
import {
  balanceEntry,
  consistencyChip,
  consistencyRows,
  manualBalanceRefusal,
  missingInputsLine,
  netSuffix,
  newMeasuredRow,
  plEffect,
  rowNearestCentre,
  positionText,
  reviewTotals,
  screenMeasurement,
  sideText,
  updatedRow,
  withSchedule,
} from './deferredPage';
import { withTemporaryRows } from './differences';

const leavePay = (document: TaxWorkbookDocument, previous: number, current: number) =>
  withTemporaryRows(
    document,
    document.currentTax.temporaryDifferences.map((r) =>
      r.description === 'Provision for leave pay - previous year' ? { ...r, amount: previous } : r.description === 'Provision for leave pay - current year' ? { ...r, amount: current } : r,
    ),
  );

describe('schedule rows on the screen', () => {
  it('a new measured row shows incomplete inputs and names the closing pair', () => {
    const row = newMeasuredRow();
    const measured = screenMeasurement(row, 27);
    expect(positionText(measured)).toBe('Incomplete inputs');
    expect(missingInputsLine(row)).toBe('Closing carrying amount and closing tax base are not entered. Blank values are not treated as zero.');
    const cases: Array<[Partial<ScheduleRow>, string | null]> = [
      [{ closingCarryingAmount: 100 }, 'Closing tax base is not entered. Blank values are not treated as zero.'],
      [{ openingCarryingAmount: 5 }, 'Closing carrying amount, closing tax base and opening tax base are not entered. Blank values are not treated as zero.'],
      [{ closingCarryingAmount: 100, closingTaxBase: 0, openingTaxBase: 0 }, 'Opening carrying amount is not entered. Blank values are not treated as zero.'],
      [{ closingCarryingAmount: 100, closingTaxBase: 0 }, null],
    ];
    for (const [fields, line] of cases) expect(missingInputsLine({ ...row, ...fields }), JSON.stringify(fields)).toBe(line);
  });

  it('"click if zero" stores 0, which counts as entered', () => {
    const row = updatedRow({ ...newMeasuredRow(), autoPulled: true }, { closingCarryingAmount: 0, closingTaxBase: 0 });
    expect(row.closingCarryingAmount).toBe(0);
    expect(row.autoPulled).toBeUndefined();
    expect(missingInputsLine(row)).toBeNull();
    expect(updatedRow({ ...row, itemKind: 'asset' }, { itemKind: undefined })).not.toHaveProperty('itemKind');
  });

  it('a balance-only entry below zero is refused; a valid one stores the side shown', () => {
    expect(balanceEntry('closingBalance', -100, 'asset')).toEqual({ kind: 'refused', message: manualBalanceRefusal });
    expect(balanceEntry('closingBalance', 100, 'liability')).toEqual({ kind: 'store', fields: { closingBalance: 100, position: 'liability' } });
    expect(balanceEntry('openingBalance', 0, 'nil')).toEqual({ kind: 'store', fields: { openingBalance: 0, position: 'asset' } });
  });

  it('a DTA of 0.40 shows nil untinted; sides and their tints', () => {
    const row: ScheduleRow = { id: 'r', description: 'Small', inputMode: 'measured', itemKind: 'liability', closingCarryingAmount: 1.48, closingTaxBase: 0 };
    const measured = screenMeasurement(row, 27);
    expect(measured.closingBalance).toBeCloseTo(0.4, 6);
    expect(measured.position).toBe('asset');
    expect(sideText(measured.closingBalance, measured.position)).toEqual({ text: 'nil', tint: null });
    expect(sideText(100, 'asset')).toEqual({ text: 'DTA R\u00a0100', tint: 'asset' });
    expect(sideText(50, 'liability')).toEqual({ text: 'DTL R\u00a050', tint: 'liability' });
    expect(sideText(Number.NaN, 'asset').text).toBe('nil');
  });

  it('a DTA of 100 turning into a DTL of 50: P&L effect 150, balance move −50', () => {
    const row: ScheduleRow = { id: 'r', description: 'Turned', inputMode: 'manual', openingBalance: 100, closingBalance: 50, position: 'liability' };
    const measured = { ...screenMeasurement(row, 27), openingPosition: 'asset' as const };
    expect(plEffect(measured)).toBe(150);
    expect(measured.closingBalance - measured.openingBalance).toBe(-50);
  });
});

describe('the consistency check', () => {
  it('a row linked to one of three leave-pay lines nets all three; a deleted link shows that it no longer exists', () => {
    let d = leavePay(createDefaultDocument(), -20000, 30000);
    const extra = { ...d.currentTax.temporaryDifferences.find((r) => r.description === 'Provision for leave pay - current year')!, id: 'third', description: 'Leave pay accrual', amount: 0 };
    d = { ...d, currentTax: { ...d.currentTax, temporaryDifferences: [...d.currentTax.temporaryDifferences, extra] } };
    const anchor = d.currentTax.temporaryDifferences.find((r) => r.description === 'Provision for leave pay - current year')!;
    const row: ScheduleRow = { id: 's', description: 'Leave pay', inputMode: 'measured', itemKind: 'liability', deferredLinkKey: anchor.id, openingCarryingAmount: 20000, openingTaxBase: 0, closingCarryingAmount: 30000, closingTaxBase: 0 };
    d = withSchedule(d, [row]);
    const [linked] = consistencyRows(d, 27);
    expect(linked).toMatchObject({ linkedText: 'Provision for leave pay - current year', tempTotal: 10000, agrees: true });
    expect(linked!.members).toHaveLength(3);

    const gone = withSchedule(d, [{ ...row, deferredLinkKey: 'no-such-line' }]);
    expect(consistencyRows(gone, 27)[0]).toMatchObject({ linkedText: '(link no longer exists)', agrees: false });
    const group = withSchedule(d, [{ ...row, deferredLinkKey: 'leave_pay' }]);
    expect(consistencyRows(group, 27)[0]!.linkedText).toBe('Provision for leave pay (group)');
  });

  it('the footer chip and the net suffix', () => {
    expect(consistencyChip([])).toBe('No linked rows');
    const entry = { status: 'matched' } as never;
    expect(consistencyChip([entry])).toBe('Agrees');
    expect(consistencyChip([entry, { status: 'review' } as never])).toBe('Review');
    const totals = { openingDeferredTax: 0, closingDeferredTax: 0, plMovement: 0, ociMovement: 0, totalAsset: 0, totalLiability: 0, netBalance: 0 };
    expect(netSuffix({ ...totals, totalAsset: 5, netBalance: 5 })).toBe('(DTA)');
    expect(netSuffix({ ...totals, totalLiability: 5, netBalance: -5 })).toBe('(DTL)');
    expect(netSuffix({ ...totals, totalAsset: 5, totalLiability: 3, netBalance: 2 })).toBe('(net)');
    expect(netSuffix(totals)).toBe('');
  });
});

describe('generated rows and the prior-year review', () => {
  it('the generated assessed-loss row carries the fixed identifier', () => {
    const d = createDefaultDocument();
    const loss: TaxWorkbookDocument = {
      ...d,
      currentTax: { ...d.currentTax, accountingProfit: -100000, assessedLossDeferredTax: { ...d.currentTax.assessedLossDeferredTax, recognitionOption: 'full' } },
    };
    const items = compileOutput(loss).deferredTax.items.filter((i) => i.isGenerated);
    expect(items.map((i) => i.id)).toContain(assessedLossRowId);
  });

  it('rebuilt rows mirror the schedule and keep typed figures and references; the footer totals', () => {
    const schedule: ScheduleRow[] = [
      { id: 'a', description: 'Leave pay', inputMode: 'manual', position: 'asset', openingBalance: 5400, closingBalance: 8100 },
      { id: 'b', description: 'Wear and tear', inputMode: 'manual', position: 'liability', openingBalance: 1000, closingBalance: 900 },
    ];
    const first = rebuildPriorYearReview(schedule, [], 27).map((r) => (r.id === 'prior-year:a' ? { ...r, priorPerFS: 5000, source: 'AFS note 8' } : r));
    const again = rebuildPriorYearReview(schedule, first, 27);
    expect(again.find((r) => r.id === 'prior-year:a')).toMatchObject({ priorPerFS: 5000, source: 'AFS note 8' });
    expect(reviewTotals(again)).toEqual({ schedule: 4400, statements: 5000, difference: -600 });
  });
});

describe('the row the workspace guide opens at', () => {
  const rows = [
    { id: 'a', top: 100, bottom: 200 },
    { id: 'b', top: 200, bottom: 300 },
    { id: 'c', top: 300, bottom: 400 },
    { id: 'd', top: 900, bottom: 1000 },
  ];
  it.each([
    ['the row whose centre is nearest the centre of the view', { top: 150, bottom: 450 }, 'b'],
    ['among the rows in view only, however near another is', { top: 380, bottom: 880 }, 'c'],
    ['the earlier row on a tie', { top: 200, bottom: 400 }, 'b'],
    ['among all rows when none is in view', { top: 500, bottom: 700 }, 'c'],
    ['a row partly in view counts', { top: 950, bottom: 1400 }, 'd'],
  ] as const)('%s', (_case, visible, expected) => {
    expect(rowNearestCentre(rows, visible)).toBe(expected);
  });
  it('names no row without rows', () => {
    expect(rowNearestCentre([], { top: 0, bottom: 500 })).toBeUndefined();
  });
});
