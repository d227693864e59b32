// The working year, the capture window every dated entry must fall in, the
// report-year choices, the closing, reopening and restatement marks of past
// years, and register settings changes with their audit-log entries.

import { MONTH_ABBREVIATIONS } from '@ledvik/ui-shared/dates/months';
import { depreciationStartDate, type Asset } from './asset';
import { dayOf, longDate, minIso } from './calendar';
import {
  financialYearEndIso,
  financialYearInProgress,
  financialYearOf,
  financialYearOfMonth,
  financialYearStartIso,
  registerFyEndMonth,
  yearList,
} from './fiscalYears';
import { isFiniteNumber, refuse, succeed, type Outcome } from './money';
import { isReportingFramework, type RegisterAuditEntry, type RegisterDocument, type RegisterSettings, type YearHistoryEntry } from './register';
import { wipBalanceStartDate } from './wip';
import { displayDate } from '@ledvik/ui-shared/display';

const filled = (v: unknown): v is string => typeof v === 'string' && v !== '';

/** The stored working year when it is a positive number, else the year in progress. */
export function workingYear(register: { workingFyYear?: unknown }, fyEndMonth: number, today: string): number {
  const stored = register.workingFyYear;
  return isFiniteNumber(stored) && stored > 0 ? stored : financialYearInProgress(fyEndMonth, today);
}

export interface FinancialYearOption {
  label: string;
  year: number;
}

/** The years a user can report on: from the earliest asset's first year to a year past the latest date. */
export function financialYearOptions(assets: readonly Asset[], fyEndMonth: number | null, today: string): FinancialYearOption[] {
  if (assets.length === 0 || fyEndMonth === null) return [];
  const firsts: string[] = [];
  const collected: string[] = [];
  for (const a of assets) {
    const first = [wipBalanceStartDate(a), a.purchaseDate, a.takeOnDate].find(filled);
    if (first) (firsts.push(first), collected.push(first));
    if (filled(a.disposalDate)) collected.push(a.disposalDate);
  }
  if (firsts.length === 0) return [];
  const yearOf = (iso: string) => financialYearOfMonth(Number(iso.slice(0, 4)), Number(iso.slice(5, 7)), fyEndMonth);
  // Folded rather than spread: a register may hold more assets than a call takes arguments.
  const from = firsts.reduce((least, iso) => Math.min(least, yearOf(iso)), Infinity);
  const to = collected.reduce((most, iso) => Math.max(most, yearOf(iso)), Number(today.slice(0, 4)) + 1);
  const options: FinancialYearOption[] = [];
  for (let year = from; year <= to; year++) {
    const end = dayOf(financialYearEndIso(year, fyEndMonth))!;
    options.push({ label: `FY${year}  —  year ending ${end.day} ${MONTH_ABBREVIATIONS[end.month - 1]} ${end.year}`, year });
  }
  return options;
}

export interface CaptureWindow {
  today: string;
  fyStart: string;
  fyEnd: string;
}

export function captureWindow(fyEndMonth: number, today: string, workingFyYear?: unknown): CaptureWindow {
  const inProgress = financialYearOfMonth(Number(today.slice(0, 4)), Number(today.slice(5, 7)), fyEndMonth);
  const year = isFiniteNumber(workingFyYear) && workingFyYear > 0 ? workingFyYear : inProgress;
  const fyEnd = financialYearEndIso(year, fyEndMonth);
  return { today: minIso(today, fyEnd), fyStart: financialYearStartIso(year, fyEndMonth), fyEnd };
}

export function checkCaptureDate(iso: string, window: CaptureWindow, label: string): Outcome<void> {
  if (iso < window.fyStart || iso > window.fyEnd) {
    return refuse(
      `${label} must fall in FY${window.fyEnd.slice(0, 4)} (${displayDate(window.fyStart)} to ${displayDate(window.fyEnd)}), the financial year this register is open for capture in. Change the working year in Register settings to capture a different year.`,
    );
  }
  if (iso > window.today) return refuse(`${label} cannot be in the future.`);
  return succeed(undefined);
}

const messageOf = (o: Outcome<void>) => (o.ok ? undefined : o.message);

export interface AcquisitionDateProblems {
  purchaseDate?: string;
  availableForUseDate?: string;
}

/** One message per field; adding an asset shows the purchase date's first. */
export function checkAcquisitionDates(
  fields: { purchaseDate?: string; availableForUseDate?: string },
  window: CaptureWindow,
): AcquisitionDateProblems {
  const problems: AcquisitionDateProblems = {};
  const purchase = fields.purchaseDate;
  problems.purchaseDate = filled(purchase) ? messageOf(checkCaptureDate(purchase, window, 'Purchase date')) : 'Purchase date is required.';
  const ready = fields.availableForUseDate;
  if (filled(ready)) {
    problems.availableForUseDate =
      filled(purchase) && ready < purchase
        ? 'Available for use date cannot be before the purchase date.'
        : messageOf(checkCaptureDate(ready, window, 'Available for use date'));
  }
  if (problems.purchaseDate === undefined) delete problems.purchaseDate;
  if (problems.availableForUseDate === undefined) delete problems.availableForUseDate;
  return problems;
}

export function firstAcquisitionProblem(problems: AcquisitionDateProblems): string | undefined {
  return problems.purchaseDate ?? problems.availableForUseDate;
}

export function checkDisposalDate(asset: Asset, iso: string, window: CaptureWindow): Outcome<void> {
  if (!filled(iso)) return refuse('Disposal date is required.');
  if (filled(asset.purchaseDate) && iso < asset.purchaseDate) return refuse('Disposal date cannot be before the purchase date.');
  if (filled(asset.availableForUseDate) && iso < asset.availableForUseDate) {
    return refuse('Disposal date cannot be before the available for use date.');
  }
  if (filled(asset.takeOnDate) && iso < asset.takeOnDate) return refuse('Disposal date cannot be before the take-on date.');
  return checkCaptureDate(iso, window, 'Disposal date');
}

export function checkReadyForUseDate(asset: Asset, iso: string, window: CaptureWindow): Outcome<void> {
  if (!filled(iso)) return refuse('Date ready for use is required.');
  if (filled(asset.purchaseDate) && iso < asset.purchaseDate) return refuse('Date ready for use cannot be before the purchase date.');
  return checkCaptureDate(iso, window, 'Date ready for use');
}

export const laterThanInProgressMessage =
  'The working year cannot be later than the financial year in progress. Future years are available on reports as projections, but nothing can be captured into them.';

export function validateInitialWorkingYear(fy: unknown, fyEndMonth: unknown, today: string): Outcome<void> {
  if (typeof fyEndMonth !== 'number' || !Number.isInteger(fyEndMonth) || fyEndMonth < 1 || fyEndMonth > 12) {
    return refuse('Choose a valid financial year end month.');
  }
  if (typeof fy !== 'number' || !Number.isInteger(fy) || fy < (fyEndMonth === 12 ? 1000 : 1001) || fy > 9999) {
    return refuse('Choose a whole four-digit initial working year with valid capture dates.');
  }
  if (fy > financialYearInProgress(fyEndMonth, today)) return refuse(laterThanInProgressMessage);
  return succeed(undefined);
}

export function workingYearRange(register: RegisterDocument, fyEndMonth: number, today: string): { min: number; max: number } {
  const max = financialYearInProgress(fyEndMonth, today);
  let earliest = '';
  for (const a of register.assets) {
    for (const d of [depreciationStartDate(a), a.takeOnDate, a.purchaseDate]) {
      if (filled(d) && (earliest === '' || d < earliest)) earliest = d;
    }
  }
  const earliestYear = earliest === '' ? max : financialYearOf(earliest, fyEndMonth);
  return { min: Math.min(earliestYear, max), max };
}

export interface WorkingYearPlan {
  from: number;
  target: number;
  direction: 'none' | 'forward' | 'backward';
  closing: number[];
  reopening: number[];
  reopeningNeverClosed: number[];
  reasonRequired: boolean;
  warning: string | null;
}

export function planWorkingYearMove(
  register: RegisterDocument,
  targetFy: unknown,
  fyEndMonth: number,
  today: string,
): Outcome<WorkingYearPlan> {
  if (typeof targetFy !== 'number' || !Number.isInteger(targetFy)) return refuse('The working year must be a whole financial year.');
  const { min, max } = workingYearRange(register, fyEndMonth, today);
  if (targetFy > max) return refuse(laterThanInProgressMessage);
  if (targetFy < min) return refuse(`The working year cannot be earlier than FY${min} — this register holds nothing before then.`);
  const from = workingYear(register, fyEndMonth, today);
  const plan: WorkingYearPlan = {
    from,
    target: targetFy,
    direction: 'none',
    closing: [],
    reopening: [],
    reopeningNeverClosed: [],
    reasonRequired: false,
    warning: null,
  };
  if (targetFy > from) {
    for (let y = from; y < targetFy; y++) plan.closing.push(y);
    plan.direction = 'forward';
    plan.warning = `${yearList(plan.closing)} will be closed and FY${targetFy} becomes the year you are capturing into. You can step back later, with a reason.`;
  } else if (targetFy < from) {
    const closed = new Set((register.yearHistory ?? []).map((h) => h.fyYear));
    for (let y = targetFy; y <= from; y++) (closed.has(y) ? plan.reopening : plan.reopeningNeverClosed).push(y);
    plan.direction = 'backward';
    plan.reasonRequired = true;
    let warning = `FY${targetFy} becomes the year you are capturing into.`;
    if (plan.reopening.length) {
      const one = plan.reopening.length === 1;
      warning += ` ${yearList(plan.reopening)} ${one ? 'was' : 'were'} already closed here — anything you book now restates ${one ? 'that year' : 'those years'}, and ${one ? 'its' : 'their'} reports will say so.`;
    }
    if (plan.reopeningNeverClosed.length) {
      const one = plan.reopeningNeverClosed.length === 1;
      warning += ` ${yearList(plan.reopeningNeverClosed)} ${one ? 'was' : 'were'} never closed in Ledvik, so nothing is marked as restated there.`;
    }
    plan.warning = warning;
  }
  return succeed(plan);
}

export interface MomentOptions {
  /** Today's local date, "YYYY-MM-DD". */
  today: string;
  /** The record stamp of the change. */
  timestamp: string;
}

const byYear = (a: YearHistoryEntry, b: YearHistoryEntry) => a.fyYear - b.fyYear;

export function setWorkingYear(
  register: RegisterDocument,
  targetFy: unknown,
  reason: string,
  { today, timestamp }: MomentOptions,
): Outcome<RegisterDocument> {
  const planned = planWorkingYearMove(register, targetFy, registerFyEndMonth(register), today);
  if (!planned.ok) return planned;
  const plan = planned.value;
  const why = reason.trim();
  if (plan.direction === 'backward' && why === '') {
    return refuse('A reason is required to move the working year back into a year you have already worked through.');
  }
  if (plan.direction === 'none') return succeed(register);
  let history = [...(register.yearHistory ?? [])];
  if (plan.direction === 'forward') {
    const closed = new Set(history.map((h) => h.fyYear));
    for (const y of plan.closing) if (!closed.has(y)) history.push({ fyYear: y, closedOn: today });
  } else {
    const reopening = new Set(plan.reopening);
    history = history.map((h) => (reopening.has(h.fyYear) ? { ...h, reopenedOn: today } : h));
  }
  history.sort(byYear);
  const entry: RegisterAuditEntry = {
    timestamp,
    field: 'workingFyYear',
    oldValue: plan.from,
    newValue: plan.target,
    reason: why === '' ? `Working year moved forward to FY${plan.target}` : why,
    category: 'working_year',
  };
  return succeed({
    ...register,
    yearHistory: history,
    workingFyYear: plan.target,
    registerAuditLog: [...(register.registerAuditLog ?? []), entry],
  });
}

/** Marks every closed year ending on or after a change's effective date as restated today. */
export function markRestatedYears(register: RegisterDocument, changeDate: string, today: string): RegisterDocument {
  const month = registerFyEndMonth(register);
  let changed = false;
  const history = (register.yearHistory ?? []).map((h) => {
    if (financialYearEndIso(h.fyYear, month) >= changeDate && h.restatedOn !== today) {
      changed = true;
      return { ...h, restatedOn: today };
    }
    return h;
  });
  return changed ? { ...register, yearHistory: history } : register;
}

/** Marks every closed year as restated today (a correction of misclassification reaches all of them). */
export function markAllYearsRestated(register: RegisterDocument, today: string): RegisterDocument {
  if (!register.yearHistory?.length) return register;
  return { ...register, yearHistory: register.yearHistory.map((h) => ({ ...h, restatedOn: today })) };
}

export function restatementNote(register: RegisterDocument, fy: number): string | null {
  const entry = (register.yearHistory ?? []).find((h) => h.fyYear === fy);
  if (!entry?.restatedOn) return null;
  return `Figures restated on ${longDate(entry.restatedOn)}, after this year was closed on ${longDate(entry.closedOn)}.`;
}

export interface RegisterSettingsChange {
  settings: Partial<RegisterSettings> & Record<string, unknown>;
  taxRate?: unknown;
}

const json = (v: unknown) => JSON.stringify(v ?? null);
const administrativeSettings = new Set(['companyName', 'responsiblePerson', 'reportingFramework']);

export function validateRegisterSettingsChange(change: RegisterSettingsChange, register: RegisterDocument): Outcome<void> {
  const s = change.settings;
  const current = register.registerSettings;
  if ('companyName' in s && String(s.companyName ?? '').trim() === '') return refuse('Company name is required.');
  if ('financialYearEnd' in s) {
    const m = s.financialYearEnd;
    if (typeof m !== 'number' || !Number.isInteger(m) || m < 1 || m > 12) return refuse('Financial year end month must be between 1 and 12.');
  }
  if ('reportingFramework' in s && !isReportingFramework(s.reportingFramework)) return refuse('Please choose IFRS for SMEs or Full IFRS.');
  if (change.taxRate !== undefined && !(isFiniteNumber(change.taxRate) && change.taxRate >= 0 && change.taxRate <= 100)) {
    return refuse('Tax rate must be between 0% and 100%.');
  }
  if ('depreciationConvention' in s && s.depreciationConvention !== 'Monthly' && s.depreciationConvention !== 'Daily') {
    return refuse('Depreciation convention must be Monthly or Daily.');
  }
  const methodRewritten =
    'defaultDepreciationMethod' in s && s.defaultDepreciationMethod !== (current.defaultDepreciationMethod ?? 'StraightLine');
  const keyRewritten = (['diminishingBalanceRate', 'bookDepreciationVersion'] as const).some(
    (k) => k in s && json(s[k]) !== json(current[k]),
  );
  if (methodRewritten || keyRewritten) {
    return refuse(
      'The original depreciation policy cannot be rewritten. Use the asset change-in-estimate process with an effective date and reason.',
    );
  }
  return succeed(undefined);
}

export function applyRegisterSettingsChanges(
  register: RegisterDocument,
  change: RegisterSettingsChange,
  reason: string,
  timestamp: string,
): Outcome<RegisterDocument> {
  const valid = validateRegisterSettingsChange(change, register);
  if (!valid.ok) return valid;
  const current = register.registerSettings as unknown as Record<string, unknown>;
  const changed = Object.keys(change.settings).filter((k) => json(change.settings[k]) !== json(current[k]));
  const taxChanged = change.taxRate !== undefined && json(change.taxRate) !== json(register.taxRate);
  const why = reason.trim();
  if ((taxChanged || changed.some((k) => !administrativeSettings.has(k))) && why === '') {
    return refuse('A reason is required for accounting and tax changes.');
  }
  if (changed.length === 0 && !taxChanged) return succeed(register);
  const entries: RegisterAuditEntry[] = changed.map((field) => {
    const administrative = administrativeSettings.has(field);
    return {
      timestamp,
      field,
      oldValue: current[field] ?? null,
      newValue: change.settings[field],
      reason: administrative ? 'Administrative register settings update' : why,
      category: administrative ? 'administrative' : 'accounting_estimate_change',
    };
  });
  if (taxChanged) {
    entries.push({
      timestamp,
      field: 'taxRate',
      oldValue: register.taxRate,
      newValue: change.taxRate,
      reason: why,
      category: 'accounting_estimate_change',
    });
  }
  const month = 'financialYearEnd' in change.settings ? (change.settings.financialYearEnd as number) : register.fyEndMonth;
  return succeed({
    ...register,
    fyEndMonth: month,
    taxRate: change.taxRate !== undefined ? (change.taxRate as number) : register.taxRate,
    registerSettings: { ...register.registerSettings, ...change.settings, financialYearEnd: month },
    registerAuditLog: [...(register.registerAuditLog ?? []), ...entries],
  });
}

export interface SettingsRestatementWarning {
  assetCount: number;
  changedFields: string[];
  message: string;
}

export function settingsRestatementWarning(
  register: RegisterDocument,
  change: RegisterSettingsChange,
): SettingsRestatementWarning | null {
  const s = change.settings;
  const currentMonth = register.registerSettings.financialYearEnd ?? register.fyEndMonth;
  const changedFields: string[] = [];
  if ('financialYearEnd' in s && s.financialYearEnd !== currentMonth) changedFields.push('financialYearEnd');
  if ('depreciationConvention' in s && s.depreciationConvention !== register.registerSettings.depreciationConvention) {
    changedFields.push('depreciationConvention');
  }
  const n = register.assets.length;
  if (changedFields.length === 0 || n === 0) return null;
  const what =
    changedFields.length === 2
      ? 'financial year-end month and depreciation convention'
      : changedFields[0] === 'financialYearEnd'
        ? 'financial year-end month'
        : 'depreciation convention';
  return {
    assetCount: n,
    changedFields,
    message: `Changing the ${what} restates depreciation, carrying amounts and disposal profit or loss for prior years, including figures that may already appear in signed financial statements. This register holds ${n} asset${n === 1 ? '' : 's'}.`,
  };
}
