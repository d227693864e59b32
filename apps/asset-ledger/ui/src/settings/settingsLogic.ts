// What the settings dialogs and the reporting-year context compute: the
// report years offered, the target year kept or reset, and the change a
// Register settings form makes.

import { MONTH_ABBREVIATIONS } from '@ledvik/ui-shared/dates/months';
import {
  financialYearEndIso,
  financialYearInProgress,
  financialYearOptions,
  isFiniteNumber,
  reportingFrameworkOf,
  type Asset,
  type RegisterDocument,
  type RegisterSettingsChange,
  type ReportingFramework,
} from '../model';

export interface ReportingYearOption {
  fyYear: number;
  label: string;
  isProjection: boolean;
}

/** "FY2025 — year ending 28 Feb 2025", with " (projection)" for a year after the one in progress. */
export function reportingYearLabel(fy: number, fyEndMonth: number, isProjection: boolean): string {
  const [year, month, day] = financialYearEndIso(fy, fyEndMonth).split('-').map(Number) as [number, number, number];
  return `FY${fy} — year ending ${day} ${MONTH_ABBREVIATIONS[month - 1]} ${year}${isProjection ? ' (projection)' : ''}`;
}

/** The register's report years up to the one in progress, then that year and the five after it. */
export function reportingYearOptions(assets: readonly Asset[], fyEndMonth: number | null, today: string): ReportingYearOption[] {
  if (fyEndMonth === null) return [];
  const inProgress = financialYearInProgress(fyEndMonth, today);
  const years = new Set(financialYearOptions(assets, fyEndMonth, today).map((o) => o.year).filter((y) => y <= inProgress));
  for (let y = inProgress; y <= inProgress + 5; y++) years.add(y);
  return [...years]
    .sort((a, b) => a - b)
    .map((fyYear) => ({ fyYear, isProjection: fyYear > inProgress, label: reportingYearLabel(fyYear, fyEndMonth, fyYear > inProgress) }));
}

/** The working year the reports open on: the stored one when positive, else the year in progress; none without a year-end month. */
export function currentReportingYear(fyEndMonth: number | null, workingFyYear: unknown, today: string): number | null {
  if (fyEndMonth === null) return null;
  return isFiniteNumber(workingFyYear) && workingFyYear > 0 ? workingFyYear : financialYearInProgress(fyEndMonth, today);
}

/** The target kept while it is among the options, else reset to the current year. */
export function keptTarget(target: number | null, options: readonly ReportingYearOption[], current: number | null): number | null {
  return target !== null && options.some((o) => o.fyYear === target) ? target : current;
}

// ---- Register settings -------------------------------------------------------------------

export interface RegisterSettingsForm {
  companyName: string;
  responsiblePerson: string;
  fyEndMonth: number;
  taxRate: string;
  reportingFramework: ReportingFramework;
  depreciationConvention: string;
  isFarmingEntity: boolean;
}

/** The form as it opens for a register: the stored month, else February; "27" without a stored rate. */
export function registerSettingsForm(register: RegisterDocument): RegisterSettingsForm {
  const s = register.registerSettings;
  return {
    companyName: s.companyName,
    responsiblePerson: s.responsiblePerson,
    fyEndMonth: register.fyEndMonth ?? s.financialYearEnd ?? 2,
    taxRate: register.taxRate === null ? '27' : String(register.taxRate),
    reportingFramework: reportingFrameworkOf(s),
    depreciationConvention: s.depreciationConvention,
    isFarmingEntity: s.isFarmingEntity,
  };
}

export type SettingsChangeKind = 'none' | 'administrative' | 'accounting';

const administrative = new Set(['companyName', 'responsiblePerson', 'reportingFramework']);
const jsonOf = (v: unknown) => JSON.stringify(v ?? null);

/** The fields the form changes, and whether they save at once or need the IAS 8 reason. */
export function registerSettingsChange(register: RegisterDocument, form: RegisterSettingsForm): { change: RegisterSettingsChange; kind: SettingsChangeKind } {
  const s = register.registerSettings;
  const settings: RegisterSettingsChange['settings'] = {};
  if (form.companyName !== s.companyName) settings.companyName = form.companyName.trim();
  if (form.responsiblePerson !== s.responsiblePerson) settings.responsiblePerson = form.responsiblePerson.trim();
  if (form.reportingFramework !== reportingFrameworkOf(s)) settings.reportingFramework = form.reportingFramework;
  if (form.depreciationConvention !== s.depreciationConvention) settings.depreciationConvention = form.depreciationConvention;
  if (form.isFarmingEntity !== s.isFarmingEntity) settings.isFarmingEntity = form.isFarmingEntity;
  if (form.fyEndMonth !== (s.financialYearEnd ?? register.fyEndMonth)) settings.financialYearEnd = form.fyEndMonth;
  const change: RegisterSettingsChange = { settings };
  const rate = form.taxRate.trim() === '' ? Number.NaN : Number(form.taxRate);
  if (Number.isFinite(rate) && jsonOf(rate) !== jsonOf(register.taxRate)) change.taxRate = rate;
  const keys = Object.keys(settings);
  if (keys.length === 0 && change.taxRate === undefined) return { change, kind: 'none' };
  const onlyAdministrative = change.taxRate === undefined && keys.every((k) => administrative.has(k));
  return { change, kind: onlyAdministrative ? 'administrative' : 'accounting' };
}
