// The entity picker's texts and rules, apart from its drawing.

import { createRotation } from '@ledvik/ui-shared/loader';
import { MONTH_NAMES } from '@ledvik/ui-shared/dates/months';
import type { AccountingFramework, CompanyProfile } from '../records';
import { companyLimit } from '../stores/CompanyProvider';

export const welcomeStorageKey = 'ledvik.lease.entityPickerWelcome.index';
export const companyNameLimit = 200;

export const welcomeLines: ReadonlyArray<{ headline: string; subtitle: string }> = [
  { headline: 'What a nice day to do some lease accounting', subtitle: 'Present values first — then the interest tells the story.' },
  { headline: 'A fine {partOfDay} to unwind some interest', subtitle: 'Every payment has a principal half and an interest half. We keep them honest.' },
  { headline: 'A calm {partOfDay} for present values', subtitle: 'ROU assets grow up to be owned PPE when the lease says so.' },
  { headline: 'A bright day to balance the journals', subtitle: 'Discount rates are shy. Choose the basis once, then let the schedule unwind.' },
  { headline: 'A good hour for right-of-use clarity', subtitle: 'Escalations, holidays, and balloons — still one balanced set of journals.' },
];

/** This page load's welcome line: the stored index plus one, modulo 5, kept until the page reloads. */
export const welcomeRotation = createRotation(welcomeLines.length);

export function partOfDay(hour: number): 'morning' | 'afternoon' | 'evening' | 'night' {
  if (hour < 5 || hour >= 21) return 'night';
  if (hour < 12) return 'morning';
  if (hour < 17) return 'afternoon';
  return 'evening';
}

export function welcomeHeadline(index: number, now: Date): string {
  return welcomeLines[index]!.headline.replace('{partOfDay}', partOfDay(now.getHours()));
}

export const monthNames: readonly string[] = MONTH_NAMES;

export const frameworkLabel = (framework: AccountingFramework): string => (framework === 'fullIfrs' ? 'IFRS 16' : 'IFRS for SMEs');

export function entityLine(company: CompanyProfile, activeId: string): string {
  const month = monthNames[company.financialYearEndMonth - 1] ?? 'December';
  const parts = [frameworkLabel(company.accountingFramework), `FY end ${month}`];
  if (company.id === activeId) parts.push('last active');
  return parts.join(' · ');
}

export type PickerRow = { kind: 'entity'; number: string; company: CompanyProfile } | { kind: 'empty'; number: string };

/** Always five rows: the entities, then empty slots, numbered from 01. */
export function pickerRows(companies: CompanyProfile[]): PickerRow[] {
  const rows: PickerRow[] = companies.map((company, i) => ({ kind: 'entity', number: String(i + 1).padStart(2, '0'), company }));
  for (let i = companies.length; i < companyLimit; i += 1) rows.push({ kind: 'empty', number: String(i + 1).padStart(2, '0') });
  return rows;
}

export const canSubmitEntity = (name: string, creating: boolean, isDesktop: boolean): boolean =>
  !creating && isDesktop && name.trim() !== '';

export { removalFailureText } from '../deletion/deletion';

/** The wait until the start of the next minute. */
export const untilNextMinute = (now: Date): number => 60_000 - now.getSeconds() * 1000 - now.getMilliseconds();
