import { describe, expect, it } from 'vitest';
import type { Asset } from './asset';
import { longDate } from './calendar';
import {
  daysInFinancialYear,
  financialYearBounds,
  financialYearInProgress,
  firstYearAfterMonth,
  yearEndLabel,
  yearList,
} from './fiscalYears';
import { normaliseRegister, type RegisterDocument } from './register';
import {
  applyRegisterSettingsChanges,
  captureWindow,
  checkAcquisitionDates,
  checkCaptureDate,
  checkDisposalDate,
  financialYearOptions,
  markRestatedYears,
  planWorkingYearMove,
  restatementNote,
  setWorkingYear,
  settingsRestatementWarning,
  validateInitialWorkingYear,
  workingYearRange,
} from './workingYear';

const utcDays = (iso: string) => Date.UTC(Number(iso.slice(0, 4)), Number(iso.slice(5, 7)) - 1, Number(iso.slice(8, 10))) / 86400000;
const laptop: Asset = { code: 'COMP0001', name: 'Laptop', assetClass: 'Computer', purchaseDate: '2022-05-10', cost: 15000, usefulLife: 3 };
const register = (fields: Partial<RegisterDocument> = {}): RegisterDocument => ({
  ...normaliseRegister({ fyEndMonth: 2, registerSettings: { companyName: 'Acme', financialYearEnd: 2 } }),
  assets: [laptop],
  ...fields,
});

describe('financial years', () => {
  it.each([
    [2024, 2, '2023-03-01', '2024-02-29'],
    [2025, 2, '2024-03-01', '2025-02-28'],
    [2025, 12, '2025-01-01', '2025-12-31'],
    [2025, 1, '2024-02-01', '2025-01-31'],
    [2024, 6, '2023-07-01', '2024-06-30'],
  ])('FY%s with end month %s runs %s to %s', (fy, month, start, end) => {
    expect(financialYearBounds(fy, month)).toEqual([start, end]);
    expect(daysInFinancialYear(fy, month)).toBe(utcDays(end) - utcDays(start) + 1);
  });

  it('names the year in progress and the labels', () => {
    expect(daysInFinancialYear(2024, 2)).toBe(366);
    expect(financialYearInProgress(2, '2025-03-15')).toBe(2026);
    expect(financialYearInProgress(3, '2025-03-15')).toBe(2025);
    expect(financialYearInProgress(2, '2025-02-28')).toBe(2025);
    expect(firstYearAfterMonth(2024, 2, 2)).toBe(2025);
    expect(firstYearAfterMonth(2024, 1, 2)).toBe(2024);
    expect(yearEndLabel(2024, 2)).toBe('29 February 2024');
    expect(longDate('2025-03-05')).toBe('5 March 2025');
    expect(longDate('soon')).toBe('soon');
    expect(yearList([2024])).toBe('FY2024');
    expect(yearList([2024, 2025])).toBe('FY2024 and FY2025');
    expect(yearList([2023, 2024, 2025])).toBe('FY2023, FY2024 and FY2025');
  });

  it('offers report years from the first asset to a year past today', () => {
    const options = financialYearOptions([laptop, { ...laptop, disposalDate: '2026-04-01' }], 2, '2025-06-01');
    expect(options.map((o) => o.year)).toEqual([2023, 2024, 2025, 2026, 2027]);
    expect(options[2]!.label).toBe('FY2025  —  year ending 28 Feb 2025');
    expect(financialYearOptions([], 2, '2025-06-01')).toEqual([]);
    expect(financialYearOptions([laptop], null, '2025-06-01')).toEqual([]);
  });
});

describe('capture window', () => {
  const window = captureWindow(2, '2025-06-10', 2024);

  it('a working year of FY2024 while today is in FY2026 ends capture at the FY2024 year end', () => {
    expect(window).toEqual({ today: '2024-02-29', fyStart: '2023-03-01', fyEnd: '2024-02-29' });
    const outside =
      'Purchase date must fall in FY2024 (01/03/2023 to 29/02/2024), the financial year this register is open for capture in. Change the working year in Register settings to capture a different year.';
    expect(checkCaptureDate('2024-03-01', window, 'Purchase date')).toEqual({ ok: false, message: outside });
    expect(checkCaptureDate('2024-02-29', window, 'Purchase date')).toEqual({ ok: true, value: undefined });
  });

  it('refuses a future date in the year in progress', () => {
    const current = captureWindow(2, '2025-06-10');
    expect(current).toEqual({ today: '2025-06-10', fyStart: '2025-03-01', fyEnd: '2026-02-28' });
    expect(checkCaptureDate('2025-06-11', current, 'Disposal date')).toEqual({ ok: false, message: 'Disposal date cannot be in the future.' });
  });

  it('checks acquisition and disposal dates in order', () => {
    expect(checkAcquisitionDates({}, window)).toEqual({ purchaseDate: 'Purchase date is required.' });
    expect(checkAcquisitionDates({ purchaseDate: '2023-06-01', availableForUseDate: '2023-05-01' }, window)).toEqual({
      availableForUseDate: 'Available for use date cannot be before the purchase date.',
    });
    expect(checkDisposalDate({ ...laptop, takeOnDate: '2023-09-01' }, '2023-08-01', window)).toEqual({
      ok: false,
      message: 'Disposal date cannot be before the take-on date.',
    });
  });

  it.each([
    [2024, 13, 'Choose a valid financial year end month.'],
    [2024.5, 2, 'Choose a whole four-digit initial working year with valid capture dates.'],
    [1000, 2, 'Choose a whole four-digit initial working year with valid capture dates.'],
    [10000, 12, 'Choose a whole four-digit initial working year with valid capture dates.'],
    [
      2027,
      2,
      'The working year cannot be later than the financial year in progress. Future years are available on reports as projections, but nothing can be captured into them.',
    ],
  ])('initial working year %s with end month %s is refused', (fy, month, message) => {
    expect(validateInitialWorkingYear(fy, month, '2025-06-10')).toEqual({ ok: false, message });
  });

  it('accepts the initial working years at the edges', () => {
    expect(validateInitialWorkingYear(1000, 12, '2025-06-10').ok).toBe(true);
    expect(validateInitialWorkingYear(2026, 2, '2025-06-10').ok).toBe(true);
  });
});

describe('working-year moves', () => {
  const today = '2026-04-02';
  const at = { today, timestamp: '2026-04-02 08:00:00' };

  it('moving FY2024 to FY2026 closes two years with the warning', () => {
    const from = register({ workingFyYear: 2024 });
    const plan = planWorkingYearMove(from, 2026, 2, '2025-06-10');
    expect(plan.ok && plan.value).toMatchObject({
      direction: 'forward',
      closing: [2024, 2025],
      reasonRequired: false,
      warning: 'FY2024 and FY2025 will be closed and FY2026 becomes the year you are capturing into. You can step back later, with a reason.',
    });
    const moved = setWorkingYear(from, 2026, '', { ...at, today: '2025-06-10' });
    if (!moved.ok) throw new Error(moved.message);
    expect(moved.value.workingFyYear).toBe(2026);
    expect(moved.value.yearHistory).toEqual([
      { fyYear: 2024, closedOn: '2025-06-10' },
      { fyYear: 2025, closedOn: '2025-06-10' },
    ]);
    expect(moved.value.registerAuditLog).toEqual([
      { timestamp: at.timestamp, field: 'workingFyYear', oldValue: 2024, newValue: 2026, reason: 'Working year moved forward to FY2026', category: 'working_year' },
    ]);
  });

  it('moving back needs a reason, reopens the closed years and names the year never closed', () => {
    const closed = register({ workingFyYear: 2026, yearHistory: [{ fyYear: 2024, closedOn: '2025-06-10' }, { fyYear: 2025, closedOn: '2025-06-10' }] });
    expect(setWorkingYear(closed, 2024, ' ', at)).toEqual({
      ok: false,
      message: 'A reason is required to move the working year back into a year you have already worked through.',
    });
    const plan = planWorkingYearMove(closed, 2024, 2, today);
    expect(plan.ok && plan.value).toMatchObject({
      direction: 'backward',
      reopening: [2024, 2025],
      reopeningNeverClosed: [2026],
      reasonRequired: true,
      warning:
        'FY2024 becomes the year you are capturing into. FY2024 and FY2025 were already closed here — anything you book now restates those years, and their reports will say so. FY2026 was never closed in Ledvik, so nothing is marked as restated there.',
    });
    const back = setWorkingYear(closed, 2024, ' Late invoice ', at);
    if (!back.ok) throw new Error(back.message);
    expect(back.value.yearHistory).toEqual([
      { fyYear: 2024, closedOn: '2025-06-10', reopenedOn: today },
      { fyYear: 2025, closedOn: '2025-06-10', reopenedOn: today },
    ]);
    expect(back.value.registerAuditLog?.at(-1)?.reason).toBe('Late invoice');
    const one = planWorkingYearMove(register({ workingFyYear: 2026, yearHistory: [{ fyYear: 2025, closedOn: '2025-06-10' }] }), 2025, 2, today);
    expect(one.ok && one.value.warning).toBe(
      'FY2025 becomes the year you are capturing into. FY2025 was already closed here — anything you book now restates that year, and its reports will say so. FY2026 was never closed in Ledvik, so nothing is marked as restated there.',
    );
  });

  it('refuses moves outside the register range', () => {
    expect(workingYearRange(register(), 2, today)).toEqual({ min: 2023, max: 2027 });
    expect(planWorkingYearMove(register(), 2022, 2, today)).toEqual({
      ok: false,
      message: 'The working year cannot be earlier than FY2023 — this register holds nothing before then.',
    });
    expect(planWorkingYearMove(register(), 2028, 2, today).ok).toBe(false);
    expect(planWorkingYearMove(register(), '2025', 2, today)).toEqual({ ok: false, message: 'The working year must be a whole financial year.' });
    const same = register({ workingFyYear: 2025 });
    expect(setWorkingYear(same, 2025, '', at)).toEqual({ ok: true, value: same });
  });

  it('a disposal dated in closed FY2024 marks it and every later closed year restated', () => {
    const closed = register({
      yearHistory: [
        { fyYear: 2023, closedOn: '2023-04-01' },
        { fyYear: 2024, closedOn: '2024-04-01' },
        { fyYear: 2025, closedOn: '2025-04-01' },
      ],
    });
    const marked = markRestatedYears(closed, '2023-12-15', today);
    expect(marked.yearHistory).toEqual([
      { fyYear: 2023, closedOn: '2023-04-01' },
      { fyYear: 2024, closedOn: '2024-04-01', restatedOn: today },
      { fyYear: 2025, closedOn: '2025-04-01', restatedOn: today },
    ]);
    expect(markRestatedYears(marked, '2023-12-15', today)).toBe(marked);
    expect(restatementNote(marked, 2024)).toBe('Figures restated on 2 April 2026, after this year was closed on 1 April 2024.');
    expect(restatementNote(marked, 2023)).toBeNull();
  });
});

describe('settings changes', () => {
  const stamp = '2026-04-02 08:00:00';

  it('a rename needs no reason and logs an administrative update', () => {
    const changed = applyRegisterSettingsChanges(register(), { settings: { companyName: 'Acme Holdings' } }, '', stamp);
    if (!changed.ok) throw new Error(changed.message);
    expect(changed.value.registerSettings.companyName).toBe('Acme Holdings');
    expect(changed.value.registerAuditLog).toEqual([
      {
        timestamp: stamp,
        field: 'companyName',
        oldValue: 'Acme',
        newValue: 'Acme Holdings',
        reason: 'Administrative register settings update',
        category: 'administrative',
      },
    ]);
  });

  it('an accounting change needs a reason and logs it with the tax rate', () => {
    const change = { settings: { depreciationConvention: 'Daily' }, taxRate: 28 };
    expect(applyRegisterSettingsChanges(register(), change, '', stamp)).toEqual({ ok: false, message: 'A reason is required for accounting and tax changes.' });
    const changed = applyRegisterSettingsChanges(register({ taxRate: 27 }), change, 'New rate', stamp);
    if (!changed.ok) throw new Error(changed.message);
    expect(changed.value.taxRate).toBe(28);
    expect(changed.value.registerAuditLog?.map((e) => [e.field, e.oldValue, e.newValue, e.reason, e.category])).toEqual([
      ['depreciationConvention', 'Monthly', 'Daily', 'New rate', 'accounting_estimate_change'],
      ['taxRate', 27, 28, 'New rate', 'accounting_estimate_change'],
    ]);
    const unchanged = register();
    expect(applyRegisterSettingsChanges(unchanged, { settings: { companyName: 'Acme' } }, '', stamp)).toEqual({ ok: true, value: unchanged });
  });

  it('keeps both month keys equal', () => {
    const changed = applyRegisterSettingsChanges(register(), { settings: { financialYearEnd: 6 } }, 'Year end moved', stamp);
    expect(changed.ok && [changed.value.fyEndMonth, changed.value.registerSettings.financialYearEnd]).toEqual([6, 6]);
  });

  it.each([
    [{ settings: { companyName: '  ' } }, 'Company name is required.'],
    [{ settings: { financialYearEnd: 0 } }, 'Financial year end month must be between 1 and 12.'],
    [{ settings: { reportingFramework: 'Gaap' } }, 'Please choose IFRS for SMEs or Full IFRS.'],
    [{ settings: {}, taxRate: 101 }, 'Tax rate must be between 0% and 100%.'],
    [{ settings: { depreciationConvention: 'Weekly' } }, 'Depreciation convention must be Monthly or Daily.'],
    [{ settings: { defaultDepreciationMethod: 'DiminishingBalance' } }, 'The original depreciation policy cannot be rewritten. Use the asset change-in-estimate process with an effective date and reason.'],
    [{ settings: { diminishingBalanceRate: 20 } }, 'The original depreciation policy cannot be rewritten. Use the asset change-in-estimate process with an effective date and reason.'],
  ])('refuses %j', (change, message) => {
    expect(applyRegisterSettingsChanges(register(), change as never, 'Reason', stamp)).toEqual({ ok: false, message });
  });

  it('warns before restating prior years, only for a register with assets', () => {
    const both = { settings: { financialYearEnd: 6, depreciationConvention: 'Daily' } };
    expect(settingsRestatementWarning(register(), both)).toEqual({
      assetCount: 1,
      changedFields: ['financialYearEnd', 'depreciationConvention'],
      message:
        'Changing the financial year-end month and depreciation convention restates depreciation, carrying amounts and disposal profit or loss for prior years, including figures that may already appear in signed financial statements. This register holds 1 asset.',
    });
    expect(settingsRestatementWarning(register({ assets: [laptop, laptop] }), { settings: { financialYearEnd: 6 } })?.message).toBe(
      'Changing the financial year-end month restates depreciation, carrying amounts and disposal profit or loss for prior years, including figures that may already appear in signed financial statements. This register holds 2 assets.',
    );
    expect(settingsRestatementWarning(register({ assets: [] }), { settings: { financialYearEnd: 6 } })).toBeNull();
    expect(settingsRestatementWarning(register(), { settings: { financialYearEnd: 2 } })).toBeNull();
  });
});
