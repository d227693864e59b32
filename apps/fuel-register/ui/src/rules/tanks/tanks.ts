// Storage tanks: the tank register with its opening dip, and the order tanks
// are listed in.

import { calendarDay } from '@ledvik/ui-shared/dates';
import type { DieselDocument, LedgerAccount } from '../../document/claimDocument';
import { shortDate } from '../../document/periodKey';
import { postMovement, type LitreMovement } from '../ledger/ledger';
import { LITRE_BOUNDS, litresText, wholeMl } from '../ledger/units';
import { isoWeekOf, isoWeekRange } from '../sheets/isoWeek';
import { nextPrefixedCode } from '../registers/registers';

export interface Tank {
  id: string;
  code: string;
  name: string;
  location: string;
  capacityLitres: number;
  accountId: string;
  active: boolean;
  [member: string]: unknown;
}

export interface TankDraft {
  name: string;
  location: string;
  capacityLitres: number;
  currentDipLitres: number;
  /** The day the current dip was taken, YYYY-MM-DD: the opening stock's date. */
  dipDate?: string;
  /**
   * Left to the first claim period's start while there is no claim period:
   * dated the given day (today) until the first period is made.
   */
  dipDateFromFirstPeriod?: boolean;
}

export interface TankCreation {
  tank: Tank;
  account: LedgerAccount;
  opening: LitreMovement | null;
  accounts: LedgerAccount[];
  movements: LitreMovement[];
}

export type TankResult = { ok: true; value: TankCreation } | { ok: false; errors: string[] };

/** The code the next tank gets: TA1, TA2, … TA10. */
export function nextTankCode(tanks: readonly { code?: unknown }[]): string {
  return nextPrefixedCode(
    tanks.map((t) => t.code),
    'TA',
    1,
  );
}

const collator = new Intl.Collator('en', { numeric: true, sensitivity: 'base' });

/** Tanks by code with numbers in order: TA2 before TA10. */
export function sortTanks<T extends { code?: unknown }>(tanks: readonly T[]): T[] {
  return [...tanks].sort((a, b) => collator.compare(String(a.code ?? ''), String(b.code ?? '')));
}

/** Every rule a tank's name and capacity fail. */
export function tankProfileErrors(draft: Pick<TankDraft, 'name' | 'capacityLitres'>): string[] {
  const errors: string[] = [];
  if (draft.name.trim() === '') errors.push('Tank name is required.');
  const c = draft.capacityLitres;
  if (!Number.isFinite(c)) errors.push('Capacity must be a real, finite number.');
  else if (!(c > 0)) errors.push('Capacity is required. Enter the tank size in litres (for example 5000).');
  else if (c > LITRE_BOUNDS.max) errors.push('Capacity is unreasonably large. Enter litres, not millilitres.');
  return errors;
}

/** Every rule a new tank's draft fails. */
export function tankDraftErrors(draft: TankDraft): string[] {
  const errors = tankProfileErrors(draft);
  const d = draft.currentDipLitres;
  if (!Number.isFinite(d)) errors.push('Current dip must be a real, finite number.');
  else if (d < 0) errors.push('Current dip cannot be negative.');
  else if (d > LITRE_BOUNDS.max) errors.push('Current dip is unreasonably large. Enter litres, not millilitres.');
  if (Number.isFinite(d) && Number.isFinite(draft.capacityLitres) && draft.capacityLitres > 0 && d > draft.capacityLitres) {
    errors.push('Current dip cannot exceed tank capacity.');
  }
  return errors;
}

export interface CreateTankOptions {
  code?: string;
  id?: string;
  now?: Date;
  date?: string;
}

/** A new active tank, its account and its opening dip from the given account, or every rule the draft fails. */
export function createTank(
  tanks: readonly Tank[],
  accounts: readonly LedgerAccount[],
  movements: readonly LitreMovement[],
  openingAccountId: string,
  draft: TankDraft,
  options: CreateTankOptions = {},
): TankResult {
  const errors = tankDraftErrors(draft);
  const code = (options.code?.trim() || nextTankCode(tanks)).toUpperCase();
  if (tanks.some((t) => String(t.code ?? '').toUpperCase() === code)) errors.push(`Tank code ${code} is already in use.`);
  const now = options.now ?? new Date();
  const today = now.toISOString().slice(0, 10);
  const dipDate = draft.dipDate ?? options.date ?? today;
  if (draft.currentDipLitres > 0) {
    if (calendarDay(dipDate) === null) errors.push('Enter the date the dip was taken.');
    else if (dipDate > today) errors.push('The dip date cannot be after today.');
  }
  if (errors.length > 0) return { ok: false, errors };
  const id = options.id ?? `tank-${code.toLowerCase()}-${now.getTime()}`;
  const name = draft.name.trim();
  const tank: Tank = { id, code, name, location: draft.location.trim(), capacityLitres: draft.capacityLitres, accountId: `acc-${id}`, active: true };
  const account: LedgerAccount = { id: tank.accountId, kind: 'tank', label: name || code, entityId: id, active: true };
  const nextAccounts = [...accounts, account];
  if (!(draft.currentDipLitres > 0)) return { ok: true, value: { tank, account, opening: null, accounts: nextAccounts, movements: [...movements] } };
  const posted = postMovement(nextAccounts, movements, {
    id: `m-open-${id}`,
    type: 'opening',
    date: dipDate,
    litresMl: wholeMl(draft.currentDipLitres),
    sourceAccountId: openingAccountId,
    destinationAccountId: account.id,
    memo: `Opening dip for ${code}`,
    createdAt: now.toISOString(),
  });
  if (!posted.ok) return { ok: false, errors: [posted.message] };
  if (draft.dipDateFromFirstPeriod !== true || draft.dipDate !== undefined) {
    return { ok: true, value: { tank, account, opening: posted.movement, accounts: nextAccounts, movements: posted.movements } };
  }
  const opening: LitreMovement = { ...posted.movement, [DATED_BY_FIRST_PERIOD]: true };
  return { ok: true, value: { tank, account, opening, accounts: nextAccounts, movements: posted.movements.map((m) => (m.id === opening.id ? opening : m)) } };
}

/** The opening movement's mark while its date waits for the first claim period's start. */
export const DATED_BY_FIRST_PERIOD = 'datedByFirstPeriod';

/** The start of the first claim period, or empty when there is none. */
export function firstClaimStart(doc: Pick<DieselDocument, 'periods'>): string {
  const starts = doc.periods.map((p) => p?.startDate).filter((d): d is string => typeof d === 'string' && calendarDay(d) !== null);
  return starts.length > 0 ? starts.reduce((a, b) => (b < a ? b : a)) : '';
}

/**
 * The day a new tank's dip is taken to be from unless the user says: the
 * start of the first claim period, so the first weekly sheet opens with the
 * stock. Empty while there is no claim period: the dip then waits for the
 * first one (dateOpeningsByFirstPeriod).
 */
export function defaultDipDate(doc: Pick<DieselDocument, 'periods'>): string {
  return firstClaimStart(doc);
}

/**
 * The opening dips that wait for the first claim period, dated its start
 * when it begins before them (so its first weekly sheets open with the
 * stock) and no longer waiting; with the sentence of each one dated.
 */
export function dateOpeningsByFirstPeriod(doc: DieselDocument): { doc: DieselDocument; notes: string[] } {
  const start = firstClaimStart(doc);
  const waiting = (m: LitreMovement) => m[DATED_BY_FIRST_PERIOD] === true;
  const movements = doc.movements as LitreMovement[];
  if (start === '' || !movements.some(waiting)) return { doc, notes: [] };
  const notes: string[] = [];
  const next = movements.map((m) => {
    if (!waiting(m)) return m;
    const { [DATED_BY_FIRST_PERIOD]: _waited, ...rest } = m;
    if (m.status !== 'posted' || m.type !== 'opening' || !(start < m.date)) return rest as LitreMovement;
    const tank = (doc.tanks as Tank[]).find((t) => t.accountId === m.destinationAccountId);
    notes.push(`The opening dip of ${tank?.code ?? m.destinationAccountId} (${litresText(m.litresMl)}) is now dated ${shortDate(start)}, the start of the first claim period.`);
    return { ...rest, date: start } as LitreMovement;
  });
  return { doc: { ...doc, movements: next }, notes };
}

/** The tank's posted opening dip when it is dated after the week's end: the week opens without it. */
export function openingDipAfter(doc: Pick<DieselDocument, 'movements'>, tankAccountId: string, weekEnd: string): LitreMovement | undefined {
  return (doc.movements as LitreMovement[]).find((m) => m.type === 'opening' && m.status === 'posted' && m.destinationAccountId === tankAccountId && m.date > weekEnd);
}

/** "The opening dip of TA1 (8,400 L) is dated 3 Jan 2027, after this week: the week opens without it." */
export function openingDipAfterText(opening: LitreMovement, tankCode: string): string {
  return `The opening dip of ${tankCode} (${litresText(opening.litresMl)}) is dated ${shortDate(opening.date)}, after this week: the week opens without it.`;
}

/**
 * What the dip field says when its date falls after claimed weeks: the
 * weeks of the claim periods that end before it open without the stock.
 */
export function dipDateAfterClaimText(doc: Pick<DieselDocument, 'periods'>, dipDate: string): string | null {
  const start = firstClaimStart(doc);
  if (start === '' || calendarDay(dipDate) === null) return null;
  // A dip within the week the claim starts in still opens that week.
  if (dipDate <= isoWeekRange(isoWeekOf(start)).weekEnd) return null;
  return `This dip is dated after the claim starts (${shortDate(start)}): the weekly sheets of weeks that end before ${shortDate(dipDate)} open without this stock.`;
}

/** The account opening dips are drawn from: the document's unexplained-variance account. */
export function openingAccountId(accounts: readonly LedgerAccount[]): string {
  return accounts.find((a) => a.kind === 'unexplained_variance')?.id ?? 'acc-unexplained';
}

/** The tank's opening dip in millilitres: its posted "opening" movement. */
export function openingDipMl(tank: Pick<Tank, 'accountId'>, movements: readonly LitreMovement[]): number {
  return movements.filter((m) => m.type === 'opening' && m.status === 'posted' && m.destinationAccountId === tank.accountId).reduce((s, m) => s + m.litresMl, 0);
}

export interface TankEdit {
  name: string;
  location: string;
  capacityLitres: number;
}

export type TankEditResult = { ok: true; doc: DieselDocument } | { ok: false; errors: string[] };

/** The tank's name, location and capacity changed; its code and opening dip stay, its account label follows the name. */
export function editTank(doc: DieselDocument, tankId: string, edit: TankEdit, now: Date): TankEditResult {
  const tank = (doc.tanks as Tank[]).find((t) => t.id === tankId);
  if (!tank) return { ok: false, errors: ['Tank not found.'] };
  const errors = tankProfileErrors(edit);
  if (Number.isFinite(edit.capacityLitres) && edit.capacityLitres > 0 && openingDipMl(tank, doc.movements as LitreMovement[]) > wholeMl(edit.capacityLitres)) {
    errors.push('Capacity cannot be below the recorded opening dip.');
  }
  if (errors.length > 0) return { ok: false, errors };
  const name = edit.name.trim();
  return {
    ok: true,
    doc: {
      ...doc,
      tanks: doc.tanks.map((t) => (t.id === tankId ? { ...t, name, location: edit.location.trim(), capacityLitres: edit.capacityLitres } : t)),
      accounts: doc.accounts.map((a) => (a.id === tank.accountId ? { ...a, label: name || tank.code } : a)),
      updatedAt: now.toISOString(),
    },
  };
}
