// The names the asset ledger's workbooks are offered under in the save dialog.

import { monthName } from '../model';

export type ReportPrefix =
  | 'Tax_Rundown'
  | 'Deferred_Tax'
  | 'Leased_Assets'
  | 'IAS8_Disclosure'
  | 'PPE_Note'
  | 'Disposed_Assets'
  | 'Depreciation_Schedule';

/** The company part of a file name: ASCII letters, digits, "_", "-" and blanks kept, blanks as "_", at most 40 characters. */
export function companyPart(companyName: string): string {
  const trimmed = companyName.trim();
  if (trimmed === '') return 'Register';
  return trimmed
    .replace(/[^A-Za-z0-9_\s-]/g, '')
    .replace(/\s+/g, '_')
    .slice(0, 40);
}

/** "<prefix>_<company>_FY<year>.xlsx". */
export function reportFileName(prefix: ReportPrefix, companyName: string, year: number): string {
  return `${prefix}_${companyPart(companyName)}_FY${year}.xlsx`;
}

/** "Ledvik_Asset_Ledger_<company>_FY<year>.xlsx", the audit pack's name; "Register" for a company part that cleans to nothing. */
export function auditPackFileName(companyName: string, year: number): string {
  const company = companyPart(companyName);
  return `Ledvik_Asset_Ledger_${company === '' ? 'Register' : company}_FY${year}.xlsx`;
}

/** "<company or file stem>_<Mon or export>_<today, UTC>.xlsx", for the whole-register export. */
export function registerExportFileName(
  register: { fyEndMonth?: number | null; registerSettings?: { companyName?: string; financialYearEnd?: number | null } },
  registerFileName: string,
  now: Date = new Date(),
): string {
  const company = (register.registerSettings?.companyName ?? '').trim();
  const base = company !== '' ? company : registerFileName.replace(/\.json$/i, '');
  const cleaned = base
    .replace(/[^A-Za-z0-9_-]+/g, '_')
    .replace(/_+/g, '_')
    .slice(0, 40);
  const month = register.registerSettings?.financialYearEnd ?? register.fyEndMonth ?? null;
  const monthPart = typeof month === 'number' && month >= 1 && month <= 12 ? monthName(month).slice(0, 3) : 'export';
  return `${cleaned}_${monthPart}_${now.toISOString().slice(0, 10)}.xlsx`;
}
