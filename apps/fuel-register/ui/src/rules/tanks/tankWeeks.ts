// Tank weeks: each tank's ISO week paired with its weekly sheet and its
// physical closing dip, the week's reconciliation, and the acceptance and
// reopening of a closing dip with the variance adjustment and the
// tank-variance exception that go with it.

import type { DieselDocument, LedgerAccount, StoredRecord } from '../../document/claimDocument';
import { uniqueId } from '../../document/ids';
import { accountBalanceMl, postMovement, voidMovement, type LitreMovement } from '../ledger/ledger';
import { litresText, wholeMl } from '../ledger/units';
import { findActiveSheet, POSTED_STATUSES, type WeeklySheet } from '../sheets/weeklySheet';
import type { Tank } from './tanks';
import { tankCapacityMl } from '../ledger/purchases';

export interface TankWeek {
  id: string;
  tankAccountId: string;
  tankEntityId: string;
  isoWeek: string;
  weekStart: string;
  weekEnd: string;
  openingMl: number;
  physicalClosingMl: number | null;
  acceptedClosingMl: number | null;
  acceptedAt?: string;
  acceptedBy?: string;
  notes: string;
  [member: string]: unknown;
}

export interface TankWeekReconciliation {
  tankWeekId: string;
  tankAccountId: string;
  isoWeek: string;
  openingMl: number;
  purchasesMl: number;
  transfersInMl: number;
  issuesMl: number;
  transfersOutMl: number;
  recordedLossesMl: number;
  expectedClosingMl: number;
  physicalClosingMl: number | null;
  varianceMl: number | null;
  postedVarianceAdjustmentMl: number;
  finalLedgerClosingMl: number;
  negativeStock: boolean;
  balanced: boolean;
}

export type WeekStatus = 'Awaiting dip' | 'Balanced' | 'Shortage recorded' | 'Surplus review' | 'Needs correction';

const movementsOf = (doc: Pick<DieselDocument, 'movements'>): LitreMovement[] => doc.movements as LitreMovement[];
const weeksOf = (doc: Pick<DieselDocument, 'tankWeeks'>): TankWeek[] => doc.tankWeeks as TankWeek[];
const sheetsOf = (doc: Pick<DieselDocument, 'sheets'>): WeeklySheet[] => doc.sheets as unknown as WeeklySheet[];
const inside = (date: string, start: string, end: string): boolean => start !== '' && end !== '' && start <= date && date <= end;

/**
 * Whether a week is locked: its week end lies in a stored claim period whose
 * status is "Locked"; when no stored period contains it, the older single
 * period decides when it contains the week end and its lock is set.
 */
export function isWeekLocked(doc: Pick<DieselDocument, 'periods' | 'period'>, week: { weekEnd: string }): boolean {
  const covering = doc.periods.filter((p) => inside(week.weekEnd, p.startDate, p.endDate));
  if (covering.length > 0) return covering.some((p) => p.status === 'Locked');
  const mirror = doc.period;
  return mirror?.lock?.locked === true && inside(week.weekEnd, mirror.start, mirror.end);
}

/** The accepted closing of the tank's latest earlier week, else the ledger before the week plus the week's opening dips. */
export function tankWeekOpeningMl(doc: Pick<DieselDocument, 'tankWeeks' | 'movements'>, tankAccountId: string, weekStart: string, weekEnd: string): number {
  const earlier = weeksOf(doc)
    .filter((w) => w.tankAccountId === tankAccountId && w.weekStart < weekStart)
    .reduce<TankWeek | undefined>((latest, w) => (!latest || w.weekStart > latest.weekStart ? w : latest), undefined);
  if (earlier && typeof earlier.acceptedClosingMl === 'number') return earlier.acceptedClosingMl;
  const movements = movementsOf(doc);
  const before = accountBalanceMl(
    tankAccountId,
    movements.filter((m) => m.date < weekStart),
  );
  const openings = movements
    .filter((m) => m.type === 'opening' && m.status === 'posted' && m.destinationAccountId === tankAccountId && inside(m.date, weekStart, weekEnd))
    .reduce((s, m) => s + m.litresMl, 0);
  return before + openings;
}

/** The sheet's tank week, created or its empty opening repaired. */
export function ensureTankWeek(doc: DieselDocument, sheet: WeeklySheet, now: Date = new Date()): { doc: DieselDocument; week: TankWeek } {
  const weeks = weeksOf(doc);
  const found = weeks.find((w) => w.tankAccountId === sheet.tankAccountId && w.isoWeek === sheet.identity.isoWeek);
  if (found) {
    if (found.openingMl !== 0 || typeof found.acceptedClosingMl === 'number') return { doc, week: found };
    const opening = tankWeekOpeningMl(doc, found.tankAccountId, found.weekStart, found.weekEnd);
    if (opening === 0) return { doc, week: found };
    const week = { ...found, openingMl: opening };
    return { doc: { ...doc, tankWeeks: weeks.map((w) => (w === found ? week : w)), updatedAt: now.toISOString() }, week };
  }
  const week: TankWeek = {
    id: `tw-${sheet.id}`,
    tankAccountId: sheet.tankAccountId,
    tankEntityId: sheet.tankEntityId,
    isoWeek: sheet.identity.isoWeek,
    weekStart: sheet.weekStart,
    weekEnd: sheet.weekEnd,
    openingMl: tankWeekOpeningMl(doc, sheet.tankAccountId, sheet.weekStart, sheet.weekEnd),
    physicalClosingMl: null,
    acceptedClosingMl: null,
    notes: '',
  };
  return { doc: { ...doc, tankWeeks: [...weeks, week] }, week };
}

/** The tank's latest week that starts before this one. */
export function previousTankWeek(weeks: readonly TankWeek[], week: TankWeek): TankWeek | undefined {
  return weeks
    .filter((w) => w.tankAccountId === week.tankAccountId && w.weekStart < week.weekStart)
    .reduce<TankWeek | undefined>((latest, w) => (!latest || w.weekStart > latest.weekStart ? w : latest), undefined);
}

/** The posted variance adjustments linked to the week. */
export function currentAdjustments(movements: readonly LitreMovement[], week: Pick<TankWeek, 'id'>): LitreMovement[] {
  return movements.filter((m) => m.status === 'posted' && m.type === 'variance' && m.tankWeekId === week.id);
}

const effectOn = (accountId: string, m: LitreMovement): number =>
  (m.destinationAccountId === accountId ? m.litresMl : 0) - (m.sourceAccountId === accountId ? m.litresMl : 0);

/** The week's reconciliation against the tank's previous week. */
export function reconcileTankWeek(
  _accounts: readonly LedgerAccount[],
  movements: readonly LitreMovement[],
  week: TankWeek,
  previous: TankWeek | undefined,
): TankWeekReconciliation {
  const tank = week.tankAccountId;
  const openingMl = typeof previous?.acceptedClosingMl === 'number' ? previous.acceptedClosingMl : week.openingMl;
  let purchasesMl = 0;
  let transfersInMl = 0;
  let issuesMl = 0;
  let transfersOutMl = 0;
  let recordedLossesMl = 0;
  for (const m of movements) {
    if (m.status !== 'posted' || m.type === 'reversal' || m.type === 'variance' || !inside(m.date, week.weekStart, week.weekEnd)) continue;
    if (m.destinationAccountId === tank) {
      if (m.type === 'purchase') purchasesMl += m.litresMl;
      else if (m.type !== 'opening') transfersInMl += m.litresMl;
    } else if (m.sourceAccountId === tank) {
      if (m.type === 'transfer') transfersOutMl += m.litresMl;
      else if (m.type === 'spill_loss') recordedLossesMl += m.litresMl;
      else issuesMl += m.litresMl;
    }
  }
  const expectedClosingMl = openingMl + purchasesMl + transfersInMl - issuesMl - transfersOutMl - recordedLossesMl;
  const physicalClosingMl = typeof week.physicalClosingMl === 'number' ? week.physicalClosingMl : null;
  const varianceMl = physicalClosingMl === null ? null : physicalClosingMl - expectedClosingMl;
  const postedVarianceAdjustmentMl = currentAdjustments(movements, week).reduce((s, m) => s + effectOn(tank, m), 0);
  return {
    tankWeekId: week.id,
    tankAccountId: tank,
    isoWeek: week.isoWeek,
    openingMl,
    purchasesMl,
    transfersInMl,
    issuesMl,
    transfersOutMl,
    recordedLossesMl,
    expectedClosingMl,
    physicalClosingMl,
    varianceMl,
    postedVarianceAdjustmentMl,
    finalLedgerClosingMl: expectedClosingMl + postedVarianceAdjustmentMl,
    negativeStock: expectedClosingMl < 0,
    balanced: varianceMl === 0,
  };
}

function unexplainedAccounts(accounts: readonly LedgerAccount[]): LedgerAccount[] {
  return accounts.filter((a) => a.kind === 'unexplained_variance');
}

/** Whether the adjustments are what a required variance asks for. */
export function adjustmentsMatch(accounts: readonly LedgerAccount[], adjustments: readonly LitreMovement[], tankAccountId: string, varianceMl: number): boolean {
  if (varianceMl === 0) return adjustments.length === 0;
  if (adjustments.length !== 1) return false;
  const adjustment = adjustments[0]!;
  const unexplained = new Set(unexplainedAccounts(accounts).map((a) => a.id));
  if (unexplained.size === 0 || effectOn(tankAccountId, adjustment) !== varianceMl) return false;
  return varianceMl < 0
    ? adjustment.sourceAccountId === tankAccountId && unexplained.has(adjustment.destinationAccountId)
    : unexplained.has(adjustment.sourceAccountId) && adjustment.destinationAccountId === tankAccountId;
}

const signedStatus = (varianceMl: number): WeekStatus => (varianceMl === 0 ? 'Balanced' : varianceMl < 0 ? 'Shortage recorded' : 'Surplus review');

export interface ClosingPreview {
  reconciliation: TankWeekReconciliation;
  status: WeekStatus;
  shortageMl: number;
  surplusMl: number;
  requiredAdjustmentMl: number;
  currentAdjustmentCount: number;
}

function preview(doc: DieselDocument, week: TankWeek, dipMl: number): ClosingPreview {
  const movements = movementsOf(doc);
  const reconciliation = reconcileTankWeek(doc.accounts, movements, { ...week, physicalClosingMl: dipMl }, previousTankWeek(weeksOf(doc), week));
  const adjustments = currentAdjustments(movements, week);
  const variance = reconciliation.varianceMl ?? 0;
  let status: WeekStatus;
  if (reconciliation.negativeStock) status = 'Needs correction';
  else if (week.physicalClosingMl === dipMl && week.acceptedClosingMl === dipMl) {
    status = adjustments.length <= 1 && adjustmentsMatch(doc.accounts, adjustments, week.tankAccountId, variance) ? signedStatus(variance) : 'Needs correction';
  } else status = week.acceptedClosingMl === null || week.acceptedClosingMl === undefined ? 'Awaiting dip' : 'Needs correction';
  return {
    reconciliation,
    status,
    shortageMl: Math.max(0, -variance),
    surplusMl: Math.max(0, variance),
    requiredAdjustmentMl: variance,
    currentAdjustmentCount: adjustments.length,
  };
}

/** The week reconciled as if the candidate dip were its physical closing. */
export function previewClosingDip(doc: DieselDocument, tankWeekId: string, dipMl: number): ClosingPreview | null {
  const week = weeksOf(doc).find((w) => w.id === tankWeekId);
  return week ? preview(doc, week, dipMl) : null;
}

export type TankWeekErrorCode =
  | 'WEEK_NOT_FOUND'
  | 'INVALID_DIP'
  | 'ACCOUNT_CONFIGURATION'
  | 'OVER_CAPACITY'
  | 'SHEET_MISMATCH'
  | 'UNPOSTED_SHEET_LITRES'
  | 'NEGATIVE_STOCK'
  | 'ADJUSTMENT_CONFLICT'
  | 'PERIOD_LOCKED'
  | 'DOWNSTREAM_WEEK_ACCEPTED'
  | 'POSTING_FAILED';

export type TankWeekResult =
  | { ok: true; doc: DieselDocument; week: TankWeek; reconciliation: TankWeekReconciliation; status: WeekStatus; changed: boolean }
  | { ok: false; code: TankWeekErrorCode; message: string };

const refused = (code: TankWeekErrorCode, message: string): TankWeekResult => ({ ok: false, code, message });

const MESSAGES = {
  notFound: 'Tank week was not found.',
  mismatch: 'The selected sheet does not match this tank week.',
  twoAdjustments: 'More than one current variance adjustment is linked to this week.',
  downstream: 'Reopen later accepted weeks first so tank openings stay continuous.',
} as const;

type SheetChoice = { ok: true; sheet: WeeklySheet | undefined } | { ok: false };

function weekSheet(doc: DieselDocument, week: TankWeek, sheetId: string | undefined): SheetChoice {
  const sheets = sheetsOf(doc);
  const sheet = sheetId !== undefined ? sheets.find((s) => s.id === sheetId) : findActiveSheet(sheets, week.tankEntityId, week.isoWeek);
  if (sheetId !== undefined && !sheet) return { ok: false };
  if (
    sheet &&
    (sheet.tankAccountId !== week.tankAccountId ||
      sheet.tankEntityId !== week.tankEntityId ||
      sheet.identity?.isoWeek !== week.isoWeek ||
      sheet.weekStart !== week.weekStart ||
      sheet.weekEnd !== week.weekEnd)
  ) {
    return { ok: false };
  }
  return { ok: true, sheet };
}

/** The millilitres of the sheet's capture rows that are not voided, while the sheet is not posted. */
export function unpostedSheetMl(doc: Pick<DieselDocument, 'captureRows'>, sheet: Pick<WeeklySheet, 'id' | 'status'>): number {
  if (POSTED_STATUSES.includes(sheet.status)) return 0;
  return doc.captureRows
    .filter((r) => r.sheetId === sheet.id && r.voided !== true && typeof r.litres === 'number' && Number.isFinite(r.litres) && r.litres > 0)
    .reduce((s, r) => s + wholeMl(r.litres as number), 0);
}

/** The sentence that blocks acceptance while a sheet still holds draft litres. */
export const unpostedLitresMessage = (ml: number): string =>
  `${litresText(ml)} on this sheet are still a draft. Post them to the ledger first, or they are recorded here as a shortage.`;

const downstreamAccepted = (weeks: readonly TankWeek[], week: TankWeek): boolean =>
  weeks.some((w) => w.tankAccountId === week.tankAccountId && w.weekStart > week.weekStart && typeof w.acceptedClosingMl === 'number');

type Exception = StoredRecord & { id: string; status?: unknown; kind?: unknown; relatedTankWeekId?: unknown; relatedMovementId?: unknown; resolutions?: unknown };

const openVarianceExceptions = (exceptions: readonly Exception[], week: TankWeek): Exception[] =>
  exceptions.filter((e) => e.kind === 'tank_variance' && e.status === 'Open' && e.relatedTankWeekId === week.id);

function resolveOpen(exceptions: Exception[], week: TankWeek, at: string, by: string, action: string, reason: string): Exception[] {
  const takenIds = new Set(exceptions.flatMap((e) => (Array.isArray(e.resolutions) ? e.resolutions.map((r) => String((r as { id?: unknown }).id)) : [])));
  const open = new Set(openVarianceExceptions(exceptions, week).map((e) => e.id));
  return exceptions.map((e) => {
    if (!open.has(e.id)) return e;
    const id = uniqueId(takenIds, `res-${e.id}-${at.replace(/\D/g, '')}`);
    takenIds.add(id);
    const resolutions = Array.isArray(e.resolutions) ? e.resolutions : [];
    return { ...e, status: 'Corrected', updatedAt: at, resolutions: [...resolutions, { id, at, by: by || 'System', action, reason, toStatus: 'Corrected' }] };
  });
}

function voidAdjustment(doc: DieselDocument, adjustment: LitreMovement, at: string, memo: string): { ok: true; movements: LitreMovement[] } | { ok: false; message: string } {
  const movements = movementsOf(doc);
  const reversalId = uniqueId(new Set(movements.map((m) => m.id)), `mv-reversal-${adjustment.id}`);
  const voided = voidMovement(doc.accounts, movements, adjustment.id, reversalId, at, memo);
  return voided.ok ? { ok: true, movements: voided.movements } : { ok: false, message: voided.message };
}

function withSheetDip(doc: DieselDocument, sheet: WeeklySheet | undefined, litres: number | null, dipAt: string | null): DieselDocument['sheets'] {
  if (!sheet) return doc.sheets;
  return doc.sheets.map((s) => (s.id === sheet.id ? { ...s, closeBlock: { ...sheet.closeBlock, physicalClosingLitres: litres, dipAt } } : s));
}

export interface AcceptRequest {
  tankWeekId: string;
  sheetId?: string;
  dipMl: number;
  at?: Date;
  initials?: string;
}

/** The closing dip accepted: the variance adjustment posted or replaced and its exception kept in step. */
export function acceptClosingDip(doc: DieselDocument, request: AcceptRequest): TankWeekResult {
  const weeks = weeksOf(doc);
  const week = weeks.find((w) => w.id === request.tankWeekId);
  if (!week) return refused('WEEK_NOT_FOUND', MESSAGES.notFound);
  const dip = request.dipMl;
  if (!Number.isFinite(dip) || !Number.isInteger(dip) || dip < 0) return refused('INVALID_DIP', 'Closing dip must be a non-negative whole number of millilitres.');
  const tank = (doc.tanks as Tank[]).find((t) => t.id === week.tankEntityId);
  const tankAccount = doc.accounts.find((a) => a.id === week.tankAccountId && a.active === true);
  const unexplained = unexplainedAccounts(doc.accounts).filter((a) => a.active === true);
  if (!tank || !tankAccount || unexplained.length !== 1) return refused('ACCOUNT_CONFIGURATION', 'The tank and one active unexplained-variance account are required.');
  const capacity = tankCapacityMl(tank);
  if (capacity !== undefined && dip > capacity) return refused('OVER_CAPACITY', "Closing dip cannot exceed the tank's physical capacity.");
  const chosen = weekSheet(doc, week, request.sheetId);
  if (!chosen.ok) return refused('SHEET_MISMATCH', MESSAGES.mismatch);
  const sheet = chosen.sheet;
  const unposted = sheet ? unpostedSheetMl(doc, sheet) : 0;
  if (unposted > 0) return refused('UNPOSTED_SHEET_LITRES', unpostedLitresMessage(unposted));
  const seen = preview(doc, week, dip);
  if (seen.reconciliation.negativeStock) {
    return refused('NEGATIVE_STOCK', 'Expected closing stock is negative. Correct missing inflows or overstated issues before accepting the dip.');
  }
  const adjustments = currentAdjustments(movementsOf(doc), week);
  if (adjustments.length > 1) return refused('ADJUSTMENT_CONFLICT', MESSAGES.twoAdjustments);
  const variance = seen.requiredAdjustmentMl;
  const matches = adjustmentsMatch(doc.accounts, adjustments, week.tankAccountId, variance);
  const sheetHolds = !sheet || (sheet.closeBlock?.physicalClosingLitres === dip / 1000 && sheet.closeBlock?.dipAt === week.acceptedAt);
  if (week.physicalClosingMl === dip && week.acceptedClosingMl === dip && matches && sheetHolds) {
    return { ok: true, doc, week, reconciliation: seen.reconciliation, status: seen.status, changed: false };
  }
  if (isWeekLocked(doc, week)) return refused('PERIOD_LOCKED', 'Unlock the covering claim period before changing this tank week.');
  if (downstreamAccepted(weeks, week)) return refused('DOWNSTREAM_WEEK_ACCEPTED', MESSAGES.downstream);
  const at = (request.at ?? new Date()).toISOString();
  const by = request.initials?.trim() || 'System';
  let next: DieselDocument = doc;
  let exceptions = doc.exceptions as Exception[];
  const acceptedElsewhere = typeof week.acceptedClosingMl === 'number' && week.acceptedClosingMl !== dip;
  if (adjustments.length === 1 && (acceptedElsewhere || !matches)) {
    const voided = voidAdjustment(next, adjustments[0]!, at, `Replace tank variance adjustment for ${week.isoWeek}`);
    if (!voided.ok) return refused('POSTING_FAILED', voided.message);
    next = { ...next, movements: voided.movements };
    exceptions = resolveOpen(exceptions, week, at, by, 'Replaced variance adjustment', 'The accepted closing dip or underlying reconciliation changed.');
  }
  let remaining = currentAdjustments(movementsOf(next), week);
  if (remaining.length > 1 || (remaining.length === 1 && !adjustmentsMatch(next.accounts, remaining, week.tankAccountId, variance))) {
    return refused('ADJUSTMENT_CONFLICT', 'The current variance adjustment does not match the accepted dip.');
  }
  if (variance !== 0 && remaining.length === 0) {
    const movements = movementsOf(next);
    const shortage = variance < 0;
    const posted = postMovement(
      next.accounts,
      movements,
      {
        id: uniqueId(new Set(movements.map((m) => m.id)), `mv-variance-${week.id}`),
        type: 'variance',
        date: week.weekEnd,
        litresMl: Math.abs(variance),
        sourceAccountId: shortage ? week.tankAccountId : unexplained[0]!.id,
        destinationAccountId: shortage ? unexplained[0]!.id : week.tankAccountId,
        memo: `${shortage ? 'Accepted tank shortage' : 'Accepted tank surplus'} for ${week.isoWeek}`,
        createdAt: at,
        tankWeekId: week.id,
        ...(sheet ? { sheetId: sheet.id } : {}),
      },
      { allowNegativeStock: true },
    );
    if (!posted.ok) return refused('POSTING_FAILED', posted.message);
    next = { ...next, movements: posted.movements };
    remaining = [posted.movement];
  }
  if (variance === 0) {
    exceptions = resolveOpen(exceptions, week, at, by, 'Balanced tank week', 'The accepted closing dip now matches the pre-adjustment ledger.');
  } else {
    const adjustment = remaining[0]!;
    const open = openVarianceExceptions(exceptions, week);
    if (!(open.length === 1 && open[0]!.relatedMovementId === adjustment.id)) {
      exceptions = resolveOpen(exceptions, week, at, by, 'Superseded variance review', 'A current accepted variance adjustment replaced this review item.');
      const litres = Math.abs(variance) / 1000;
      exceptions = [
        ...exceptions,
        {
          id: uniqueId(new Set(exceptions.map((e) => e.id)), `ex-tv-${week.id}`),
          kind: 'tank_variance',
          status: 'Open',
          title: variance < 0 ? 'Accepted tank shortage' : 'Accepted tank surplus',
          detail:
            variance < 0
              ? `${litres} L accepted tank shortage. This amount remains excluded from claimable issue litres.`
              : `${litres} L accepted tank surplus. Review the source; it does not create eligible litres.`,
          relatedTankWeekId: week.id,
          relatedSheetId: sheet?.id ?? '',
          relatedMovementId: adjustment.id,
          createdAt: at,
          updatedAt: at,
          resolutions: [],
        },
      ];
    }
  }
  const accepted: TankWeek = { ...week, physicalClosingMl: dip, acceptedClosingMl: dip, acceptedAt: at, acceptedBy: by };
  next = {
    ...next,
    exceptions,
    tankWeeks: weeks.map((w) => (w.id === week.id ? accepted : w)),
    sheets: withSheetDip(next, sheet, dip / 1000, at),
    updatedAt: at,
  };
  const after = preview(next, accepted, dip);
  return { ok: true, doc: next, week: accepted, reconciliation: after.reconciliation, status: after.status, changed: true };
}

export interface ReopenRequest {
  tankWeekId: string;
  sheetId?: string;
  at?: Date;
  initials?: string;
}

/** The accepted dip cleared and its adjustment reversed, so the week awaits a new dip. */
export function reopenTankWeek(doc: DieselDocument, request: ReopenRequest): TankWeekResult {
  const weeks = weeksOf(doc);
  const week = weeks.find((w) => w.id === request.tankWeekId);
  if (!week) return refused('WEEK_NOT_FOUND', MESSAGES.notFound);
  const chosen = weekSheet(doc, week, request.sheetId);
  if (!chosen.ok) return refused('SHEET_MISMATCH', MESSAGES.mismatch);
  const sheet = chosen.sheet;
  const adjustments = currentAdjustments(movementsOf(doc), week);
  if (adjustments.length > 1) return refused('ADJUSTMENT_CONFLICT', MESSAGES.twoAdjustments);
  const untouched =
    typeof week.acceptedClosingMl !== 'number' &&
    typeof week.physicalClosingMl !== 'number' &&
    adjustments.length === 0 &&
    (!sheet || (sheet.closeBlock?.physicalClosingLitres ?? null) === null);
  if (untouched) return { ok: true, doc, week, reconciliation: reconcileTankWeek(doc.accounts, movementsOf(doc), week, previousTankWeek(weeks, week)), status: 'Awaiting dip', changed: false };
  if (isWeekLocked(doc, week)) return refused('PERIOD_LOCKED', 'Unlock the covering claim period before reopening this tank week.');
  if (downstreamAccepted(weeks, week)) return refused('DOWNSTREAM_WEEK_ACCEPTED', MESSAGES.downstream);
  const at = (request.at ?? new Date()).toISOString();
  const by = request.initials?.trim() || 'System';
  let next = doc;
  if (adjustments.length === 1) {
    const voided = voidAdjustment(next, adjustments[0]!, at, `Reopen tank closing for ${week.isoWeek}`);
    if (!voided.ok) return refused('POSTING_FAILED', voided.message);
    next = { ...next, movements: voided.movements };
  }
  const { acceptedAt: _at, acceptedBy: _by, ...rest } = week;
  const reopened: TankWeek = { ...rest, physicalClosingMl: null, acceptedClosingMl: null };
  next = {
    ...next,
    exceptions: resolveOpen(doc.exceptions as Exception[], week, at, by, 'Reopened tank week', 'The accepted closing dip was deliberately reopened for correction.'),
    tankWeeks: weeks.map((w) => (w.id === week.id ? reopened : w)),
    sheets: withSheetDip(next, sheet, null, null),
    updatedAt: at,
  };
  return {
    ok: true,
    doc: next,
    week: reopened,
    reconciliation: reconcileTankWeek(next.accounts, movementsOf(next), reopened, previousTankWeek(weeksOf(next), reopened)),
    status: 'Awaiting dip',
    changed: true,
  };
}
