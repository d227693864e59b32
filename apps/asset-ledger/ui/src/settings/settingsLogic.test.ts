import { describe, expect, it } from 'vitest';
import { normaliseRegister, type Asset } from '../model';
import { currentReportingYear, keptTarget, registerSettingsChange, registerSettingsForm, reportingYearOptions } from './settingsLogic';

const register = (over: Record<string, unknown> = {}) =>
  normaliseRegister({
    fyEndMonth: 2,
    taxRate: 27,
    registerSettings: { companyName: 'Acme', responsiblePerson: 'Ann', financialYearEnd: 2, depreciationConvention: 'Monthly' },
    assets: [{ code: 'COMP0001', assetClass: 'Computer', cost: 10, purchaseDate: '2024-04-01' } as Asset],
    ...over,
  });

describe('the reporting year', () => {
  it('offers the year in progress and five projections in September with a February year end and no assets', () => {
    const options = reportingYearOptions([], 2, '2025-09-15');
    expect(options.map((o) => [o.fyYear, o.isProjection])).toEqual([
      [2026, false],
      [2027, true],
      [2028, true],
      [2029, true],
      [2030, true],
      [2031, true],
    ]);
    expect(options[0]!.label).toBe('FY2026 — year ending 28 Feb 2026');
    expect(options[1]!.label).toBe('FY2027 — year ending 28 Feb 2027 (projection)');
  });

  it('opens the reports on a working year two years back, among the asset years', () => {
    const r = register({ workingFyYear: 2024, assets: [{ code: 'C1', assetClass: 'Computer', cost: 1, purchaseDate: '2022-06-01' }] });
    const current = currentReportingYear(r.fyEndMonth, r.workingFyYear, '2025-06-10');
    expect(current).toBe(2024);
    const options = reportingYearOptions(r.assets, 2, '2025-06-10');
    expect(options.map((o) => o.fyYear)).toEqual([2023, 2024, 2025, 2026, 2027, 2028, 2029, 2030, 2031]);
    expect(keptTarget(null, options, current)).toBe(2024);
  });

  it('keeps a target among the options and resets one that left them', () => {
    const options = reportingYearOptions([], 2, '2025-06-10');
    expect(keptTarget(2029, options, 2026)).toBe(2029);
    expect(keptTarget(2040, options, 2026)).toBe(2026);
    expect(reportingYearOptions([], null, '2025-06-10')).toEqual([]);
    expect(currentReportingYear(null, 2024, '2025-06-10')).toBeNull();
  });
});

describe('the register settings change', () => {
  it('saves only the responsible person at once', () => {
    const r = register();
    const got = registerSettingsChange(r, { ...registerSettingsForm(r), responsiblePerson: '  Bea  ' });
    expect(got).toEqual({ change: { settings: { responsiblePerson: 'Bea' } }, kind: 'administrative' });
  });

  it('asks for the IAS 8 reason for a tax rate of 27 to 28', () => {
    const r = register();
    expect(registerSettingsChange(r, { ...registerSettingsForm(r), taxRate: '28' })).toEqual({ change: { settings: {}, taxRate: 28 }, kind: 'accounting' });
  });

  it('shows "27" for a register without a rate and counts it as a change', () => {
    const r = register({ taxRate: null });
    const form = registerSettingsForm(r);
    expect(form.taxRate).toBe('27');
    expect(registerSettingsChange(r, form)).toEqual({ change: { settings: {}, taxRate: 27 }, kind: 'accounting' });
  });

  it('sees nothing to save when nothing changed', () => {
    const r = register();
    expect(registerSettingsChange(r, registerSettingsForm(r)).kind).toBe('none');
  });
});
