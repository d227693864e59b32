// The register date bar's date and the per-loan reporting dates; both live
// only in memory.

import { defaultEntityReportingDate, isIsoDate, todayLocal, type LoanStore } from '@ledvik/ui-shared/loan-model';
import type { RegisterProjection } from '../registers/registers';

/** The date the bar shows: the chosen suite date, else today without an entity, else the entity's default. */
export function shownRegisterDate(store: LoanStore, suiteDate: string | null, today: string = todayLocal()): string {
  if (suiteDate !== null) return suiteDate;
  const entity = store.entities.find((e) => e.id === store.activeEntityId);
  if (!entity) return today;
  return defaultEntityReportingDate(store.loans, entity, today);
}

/** The projection of the registers, or null (undated rows) while the date is not readable. */
export function registerProjection(store: LoanStore, date: string): RegisterProjection | null {
  const entity = store.entities.find((e) => e.id === store.activeEntityId);
  if (!entity || !isIsoDate(date)) return null;
  return { date, entity };
}

/** A new suite date: it becomes the reporting date of every live loan of the active entity. */
export function withSuiteDate(store: LoanStore, dates: Readonly<Record<string, string>>, date: string): Record<string, string> {
  const next = { ...dates };
  for (const loan of store.loans) {
    if (loan.entityId === store.activeEntityId && loan.archived === null) next[loan.id] = date;
  }
  return next;
}

/** A loan's reporting date: its own entry, else the register date. */
export const loanReportingDate = (dates: Readonly<Record<string, string>>, loanId: string, registerDate: string): string =>
  dates[loanId] ?? registerDate;
