// The guided set-up of a VAT client and the "Add period" control of a
// custom client, as pure steps: the form's defaults and entry rules, the
// preview sentence, creating the client with its periods, and adding one
// period by its code.

import { createClient, nowStamp, sortedPeriods, createPeriod, type VatClient, type VatWorkbook } from '../document/document';
import { financialYearMonths, firstYear, lastYear, monthName, periodLabel, validatePeriodCode, vatNumberDigits, type PeriodType } from '../periods/periods';

export interface SetupForm {
  clientName: string;
  vatNumber: string;
  financialYearEndMonth: number;
  financialYear: number;
  periodType: PeriodType;
}

export function defaultSetupForm(today: Date = new Date()): SetupForm {
  return { clientName: '', vatNumber: '', financialYearEndMonth: 2, financialYear: today.getFullYear(), periodType: 'monthly' };
}

/** The financial year one up or down, kept within 1900-9999. */
export function stepYear(year: number, delta: number): number {
  return Math.min(lastYear, Math.max(firstYear, year + delta));
}

/** What the year field keeps of a keystroke: digits only, at most four. */
export function yearTyping(text: string): string {
  return text.replace(/\D/g, '').slice(0, 4);
}

/** The year accepted when the field is left: four digits within 1900-9999, else the year last accepted. */
export function acceptYear(text: string, lastAccepted: number): number {
  if (!/^\d{4}$/.test(text)) return lastAccepted;
  const year = Number(text);
  return year >= firstYear && year <= lastYear ? year : lastAccepted;
}

/** The sentence under "What Ledvik will create". */
export function setupPreview(form: Pick<SetupForm, 'financialYear' | 'financialYearEndMonth' | 'periodType'>): string {
  if (form.periodType === 'custom') return 'No periods are generated for a custom VAT cycle — you add each period yourself after setup.';
  const months = financialYearMonths(form.financialYear, form.financialYearEndMonth);
  const words = (code: string) => `${monthName(Number(code.slice(4)))} ${Number(code.slice(0, 4))}`;
  const span = `from ${words(months[0]!)} to ${words(months[11]!)}.`;
  return form.periodType === 'bi-monthly' ? `VAT Desk will create the 6 bi-monthly VAT periods ${span}` : `VAT Desk will create the 12 monthly VAT periods ${span}`;
}

export function canCreateClient(form: SetupForm): boolean {
  return form.clientName.trim() !== '';
}

/** The workbook with the new client appended and made active. */
export function createClientFromSetup(workbook: VatWorkbook, form: SetupForm): { workbook: VatWorkbook; client: VatClient } {
  const client = createClient({
    clientName: form.clientName.trim(),
    vatNumber: vatNumberDigits(form.vatNumber),
    financialYearEndMonth: form.financialYearEndMonth,
    financialYear: form.financialYear,
    periodType: form.periodType,
  });
  return { client, workbook: { ...workbook, clients: [...workbook.clients, client], activeClientId: client.id, updatedAt: nowStamp() } };
}

/** The shell's reset of the annual preparation: the client with its annual record reopened. */
export type ResetAnnualPreparation = (client: VatClient, scopeChanged: boolean, at: string) => VatClient;

export type AddPeriodOutcome = { kind: 'refused'; message: string } | { kind: 'added'; client: VatClient; message: string };

/**
 * Adds the period of a typed code to the client, in code order, and
 * reopens the annual preparation with its period scope no longer
 * confirmed; a code that is invalid or already there changes nothing.
 */
export function addPeriodByHand(client: VatClient, typed: string, resetAnnualPreparation: ResetAnnualPreparation): AddPeriodOutcome {
  const code = typed.trim();
  const check = validatePeriodCode(code);
  if (!check.valid) return { kind: 'refused', message: check.error ?? 'VAT period is invalid.' };
  const named = `Period ${periodLabel(code)} (${code})`;
  if (client.periods.some((p) => p.periodCode === code)) return { kind: 'refused', message: `${named} already exists.` };
  const at = nowStamp();
  const added = { ...client, periods: sortedPeriods([...client.periods, createPeriod(code, client.periodType)]), updatedAt: at };
  return { kind: 'added', client: resetAnnualPreparation(added, true, at), message: `${named} added.` };
}
