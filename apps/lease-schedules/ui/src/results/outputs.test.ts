import { describe, expect, it } from 'vitest';
import { defaultLeaseInput } from '../model/form';
import type { AmortizationRow, JournalEntry, LeaseCalculationResult, ReadinessCode } from '../records';
import {
  canonicalEqual,
  commencementPaymentShown,
  currentEventBalances,
  exportFailureText,
  exportReadiness,
  hasSeenNewLeaseIntro,
  lastEventJournal,
  lastEventRowIndex,
  markNewLeaseIntroSeen,
  paymentDateForPeriod,
  periodEndDate,
  shouldShowNewLeaseIntro,
  sumAmounts,
  terminalContractualTotal,
} from './outputs';
import { displayDate, exportBlockMessage, isExportable, readinessPresentation } from './readiness';

const row = (period: number, change: Partial<AmortizationRow> = {}): AmortizationRow => ({
  period,
  periodLabel: `P${period}`,
  openingBalance: 100,
  payment: 10,
  interestExpense: 1,
  capitalRepayment: 9,
  closingBalance: 91,
  rouDepreciation: 2,
  rouCarryingAmount: 50,
  modificationNote: null,
  ...change,
});

const resultOf = (change: Partial<LeaseCalculationResult> = {}): LeaseCalculationResult => ({
  classification: { treatment: 'capitalize', frameworkLabel: 'IFRS 16', rationale: [], leaseTermMonths: 36 },
  initialLeaseLiability: 1000,
  initialRouAsset: 1100,
  amortization: [row(1), row(2)],
  journals: [],
  vatGuidance: '',
  disclosureNote: '',
  maturityAnalysis: [],
  ...change,
});

const save = 'Save and recalculate a verified result before exporting.';

describe('readiness presentation', () => {
  const A = 'Recalculate and save before using accounting exports.';
  const B = 'Recalculate the lease or obtain technical review before using accounting outputs.';
  const unsupported = 'Saved calculation uses an unsupported version or context';
  const table: Array<[ReadinessCode, string, string]> = [
    ['missingResult', 'No saved calculation', A],
    ['danglingProvenance', 'Saved calculation cannot be verified', B],
    ['legacyUnverified', 'Saved calculation not yet verified', A],
    ['unsupportedProvenanceSchema', unsupported, B],
    ['unsupportedResultSchema', unsupported, B],
    ['unsupportedFingerprintSchema', unsupported, B],
    ['unsupportedHashAlgorithm', unsupported, B],
    ['unsupportedEngineRevision', unsupported, B],
    ['unsupportedCurrency', unsupported, B],
    ['sourceRecordMismatch', 'Saved calculation failed integrity checks', B],
    ['frameworkMismatch', unsupported, B],
    ['contextChanged', 'Saved calculation is out of date', A],
    ['inputChanged', 'Saved calculation is out of date', A],
    ['resultIntegrityFailure', 'Saved calculation failed integrity checks', B],
    ['malformedResult', 'Saved calculation cannot be verified', B],
    ['verifiedCurrent', 'Verified saved calculation', ''],
    ['liveUnsavedPreview', 'Unsaved preview', A],
  ];
  it('labels all 17 codes with their corrective action', () => {
    expect(table).toHaveLength(17);
    for (const [code, label, action] of table) {
      const shown = readinessPresentation({ code, severity: 'info', blocking: false, explanation: 'why', correctiveAction: 'x' });
      expect(shown, code).toEqual({ label, correctiveAction: action, explanation: 'why', blocking: false, exportable: code === 'verifiedCurrent' });
    }
  });
  it('exports only a verified, non-blocking result', () => {
    expect(isExportable({ code: 'verifiedCurrent', blocking: true })).toBe(false);
    expect(isExportable({ code: 'verifiedCurrent', blocking: false })).toBe(true);
    expect(exportBlockMessage({ code: 'verifiedCurrent', blocking: false }, false)).toBeNull();
    expect(exportBlockMessage({ code: 'verifiedCurrent', blocking: false }, true)).toBe(save);
    expect(exportBlockMessage(null, false)).toBe(save);
  });
  it('shows dates as DD/MM/YYYY, "—" for none', () => {
    const cases: Array<[string | null | undefined, string]> = [
      ['2026-03-01', '01/03/2026'],
      ['', '—'],
      [undefined, '—'],
      ['abc', 'abc'],
    ];
    for (const [text, shown] of cases) expect(displayDate(text), String(text)).toBe(shown);
  });
});

describe('exports', () => {
  it('compares results whatever their key order; null is not a missing member', () => {
    expect(canonicalEqual({ a: 1, b: { c: [1, { d: 2, e: 3 }] } }, { b: { c: [1, { e: 3, d: 2 }] }, a: 1 })).toBe(true);
    expect(canonicalEqual({ a: 1, b: undefined }, { a: 1 })).toBe(true);
    expect(canonicalEqual({ a: 1, b: null }, { a: 1 })).toBe(false);
    expect(canonicalEqual([1, 2], [2, 1])).toBe(false);
  });

  it('blocks exports unless the shown lease is the verified saved one', () => {
    const input = defaultLeaseInput();
    const result = resultOf();
    const verified = { code: 'verifiedCurrent' as const, blocking: false };
    const reordered = Object.fromEntries(Object.entries(structuredClone(result)).reverse()) as unknown as LeaseCalculationResult;
    expect(Object.keys(reordered)[0]).not.toBe(Object.keys(result)[0]);
    expect(exportReadiness(verified, input, result, structuredClone(input), reordered)).toEqual({ hasUnsavedPreview: false, exportBlockedMessage: null });
    // An edit leaves no current result on screen.
    expect(exportReadiness(verified, input, result, { ...input, contract: { ...input.contract, provider: 'x' } }, null)).toEqual({ hasUnsavedPreview: false, exportBlockedMessage: save });
    expect(exportReadiness({ ...verified, blocking: true }, input, result, input, result).exportBlockedMessage).toBe(save);
    expect(exportReadiness(undefined, undefined, undefined, input, result)).toEqual({ hasUnsavedPreview: true, exportBlockedMessage: save });
    expect(exportReadiness(verified, input, result, input, resultOf({ initialRouAsset: 1 })).hasUnsavedPreview).toBe(true);
  });

  it('says why an export failed', () => {
    const cases: Array<[Parameters<typeof exportFailureText>[0], string]> = [
      [{ readinessCode: 'inputChanged', reason: 'resultNotVerified', message: 'm' }, 'Saved calculation is out of date. Recalculate and save before using accounting exports.'],
      [{ readinessCode: null, reason: 'resultNotVerified', message: 'm' }, save],
      [{ readinessCode: 'verifiedCurrent', reason: 'other', message: 'disk full' }, 'Export failed: disk full'],
      [{ message: 'This step is not available in this version yet. Nothing was changed.' }, 'Export failed: This step is not available in this version yet. Nothing was changed.'],
    ];
    for (const [failure, text] of cases) expect(exportFailureText(failure)).toBe(text);
  });
});

describe('amounts', () => {
  it('adds by shortest text, not as doubles', () => {
    expect(sumAmounts(0.1, 0.2)).toBe('0.3');
    expect(sumAmounts(1e-7, null, undefined, '5')).toBe('5');
    const input = defaultLeaseInput();
    expect(terminalContractualTotal(input)).toBe('0');
    input.financial.balloonPayment = '1000.10';
    input.financial.guaranteedResidual = '0.2';
    expect(terminalContractualTotal(input)).toBe('1000.30');
  });
  it('falls back to the asset less its parts for the commencement payment, to the cent with halves up', () => {
    const input = defaultLeaseInput();
    input.initialDirectCosts = '10';
    input.leaseIncentiveReceived = '5';
    input.prepaymentsAtCommencement = '0';
    input.restorationCostEstimate = '0';
    const cases: Array<[Partial<LeaseCalculationResult>, string]> = [
      [{ commencementPayment: 250.5 }, '250.5'],
      [{ commencementPayment: 0, initialRouAsset: 1200.005, initialLeaseLiability: 1000 }, '195.01'],
      [{ initialRouAsset: 1200.004, initialLeaseLiability: 1000 }, '195.00'],
      [{ initialRouAsset: 1000, initialLeaseLiability: 1000 }, '0'],
    ];
    for (const [change, shown] of cases) expect(commencementPaymentShown(resultOf(change), input), JSON.stringify(change)).toBe(shown);
  });
});

describe('last event', () => {
  const journal = (title: string, periodLabel: string | null): JournalEntry => ({ title, periodLabel, lines: [] });
  it('finds the last row with an event and its journal', () => {
    const rows = [row(1), row(2, { modificationNote: 'Rate change', closingBalance: 80, rouCarryingAmount: 40 }), row(3, { modificationType: 'earlyTermination', closingBalance: 0, rouCarryingAmount: 0 }), row(4)];
    expect(lastEventRowIndex(rows)).toBe(2);
    expect(lastEventRowIndex([row(1), row(2, { modificationNote: '' })])).toBe(-1);
    const result = resultOf({ amortization: rows, journals: [journal('Early termination — P3', 'P3'), journal('Remeasurement — x', 'P2'), journal('Early termination', null)] });
    expect(currentEventBalances(result)).toEqual({ dayOneLiability: 1000, dayOneRou: 1100, currentLiability: 0, currentRou: 0, eventLabel: 'P3' });
    expect(lastEventJournal(result)).toEqual({ journal: result.journals[2], eventLabel: 'P3', eventTypeLabel: 'Early termination — full derecognition', periodLabel: null });
  });
  it('shows no journal when none matches, while the balances still follow the row', () => {
    const result = resultOf({ amortization: [row(1, { modificationNote: 'Rate change', closingBalance: 70 })], journals: [journal('Remeasurement — x', 'P9'), journal('Depreciation', 'P1')] });
    expect(lastEventJournal(result)).toBeNull();
    expect(currentEventBalances(result).currentLiability).toBe(70);
    expect(currentEventBalances(resultOf({ amortization: [] }))).toEqual({ dayOneLiability: 1000, dayOneRou: 1100, currentLiability: 1000, currentRou: 1100, eventLabel: null });
  });
});

describe('schedule dates', () => {
  it('ends a period the day before start plus its months', () => {
    const cases: Array<[string, number, string, string]> = [
      ['2024-01-31', 1, 'monthly', '2024-02-28'],
      ['2024-01-31', 2, 'monthly', '2024-03-30'],
      [' 2024-01-01 ', 1, 'quarterly', '2024-03-31'],
      ['2024-02-29', 1, 'annually', '2025-02-27'],
      ['31/01/2024', 1, 'monthly', ''],
    ];
    for (const [start, period, interval, end] of cases) expect(periodEndDate(start, period, interval), `${start} ${period}`).toBe(end);
  });
  it('gives the engine payment date: the day after the period end in both timings, anchored on a first payment date', () => {
    const cases: Array<[string, number, number, 'advance' | 'arrears', string | undefined, string]> = [
      ['2024-01-31', 0, 1, 'advance', undefined, '2024-01-31'],
      ['2024-01-31', 1, 1, 'arrears', undefined, '2024-02-29'],
      ['2024-01-31', 1, 1, 'advance', '  ', '2024-02-29'],
      ['2024-01-01', 1, 1, 'arrears', '2024-03-15', '2024-02-01'],
      ['2024-01-01', 3, 1, 'arrears', '2024-03-15', '2024-03-15'],
      ['2024-01-01', 4, 1, 'arrears', '2024-03-15', '2024-04-15'],
      ['2024-01-01', 0, 3, 'advance', '2024-01-01', '2024-01-01'],
      ['2024-01-01', 2, 3, 'advance', '2024-01-31', '2024-04-30'],
      ['bad', 1, 1, 'arrears', undefined, ''],
    ];
    for (const [start, period, months, timing, first, date] of cases) {
      expect(paymentDateForPeriod(start, period, months, timing, first), `${start} ${period} ${timing} ${first}`).toBe(date);
    }
  });
});

describe('first-lease introduction', () => {
  const memory = () => {
    const items = new Map<string, string>();
    return { getItem: (k: string) => items.get(k) ?? null, setItem: (k: string, v: string) => void items.set(k, v) };
  };
  it('shows for a new lease until it is seen', () => {
    const storage = memory();
    expect(shouldShowNewLeaseIntro(null, storage, false)).toBe(true);
    expect(shouldShowNewLeaseIntro('lease-1', storage, false)).toBe(false);
    expect(shouldShowNewLeaseIntro(null, storage, true)).toBe(false);
    expect(shouldShowNewLeaseIntro(null, null, false)).toBe(false);
    expect(markNewLeaseIntroSeen(storage)).toBe(true);
    expect(hasSeenNewLeaseIntro(storage)).toBe(true);
    expect(shouldShowNewLeaseIntro(null, storage, false)).toBe(false);
    const broken = { getItem: () => { throw new Error('x'); }, setItem: () => { throw new Error('x'); } };
    expect(hasSeenNewLeaseIntro(broken)).toBe(false);
    expect(markNewLeaseIntroSeen(broken)).toBe(false);
  });
});
