// Once a posted week is checked in: the proposal of what to do next (the
// next week's sheet, or the next claim period), and generating the sheet
// of the week that follows.

import type { EligibilityReview } from '../classification/rules';
import { selectedPeriod, type DieselDocument, type LedgerAccount } from '../../document/claimDocument';
import type { LitreMovement } from '../ledger/ledger';
import { litresText } from '../ledger/units';
import { periodName, periodForStart } from '../periods/claimPeriods';
import { isoWeekRange, nextIsoWeek } from '../sheets/isoWeek';
import { createWeeklySheet, findActiveSheet, POSTED_STATUSES, weeksWithoutSheet, type WeeklySheet } from '../sheets/weeklySheet';
import { adjustmentsMatch, currentAdjustments, ensureTankWeek, isWeekLocked, previousTankWeek, reconcileTankWeek, type TankWeek } from '../tanks/tankWeeks';
import type { Tank } from '../tanks/tanks';

export type WeekDoneModel =
  | { kind: 'none' }
  | { kind: 'needs_review'; text: string }
  | {
      kind: 'proposal';
      key: string;
      recommendation: 'next_week' | 'next_period';
      nextWeek: string | null;
      hint: string;
      followingPeriodLabel: string | null;
    };

const withoutYears = (name: string): string => name.replace(/\s*\d{4}/g, '').trim();
const weekNumber = (isoWeek: string): string => `W${isoWeek.slice(-2)}`;

function dayAfter(iso: string): string {
  return new Date(Date.parse(`${iso}T00:00:00.000Z`) + 86_400_000).toISOString().slice(0, 10);
}

/** What the screen offers once this sheet's posted week has been checked in. */
export function weekDoneModel(doc: DieselDocument, sheetId: string, review: EligibilityReview | null): WeekDoneModel {
  const none: WeekDoneModel = { kind: 'none' };
  const sheet = (doc.sheets as unknown as WeeklySheet[]).find((s) => s.id === sheetId);
  if (!sheet || sheet.status === 'Replaced' || !POSTED_STATUSES.includes(sheet.status)) return none;
  const period = doc.periods.length > 0 ? selectedPeriod(doc) : undefined;
  if (!period || !period.startDate || !period.endDate || period.status === 'Locked') return none;
  const weeks = doc.tankWeeks as unknown as TankWeek[];
  const week = weeks.find((w) => w.tankAccountId === sheet.tankAccountId && w.isoWeek === sheet.identity.isoWeek);
  const signed = sheet.closeBlock?.foremanSignaturePresent === true;
  const dipOnFile = typeof sheet.closeBlock?.physicalClosingLitres === 'number' || typeof week?.physicalClosingMl === 'number' || typeof week?.acceptedClosingMl === 'number';
  if (!isWeekLocked(doc, sheet) && (!signed || !dipOnFile)) return none;
  if (!week || typeof week.acceptedClosingMl !== 'number') return none;
  const movements = doc.movements as unknown as LitreMovement[];
  const reconciliation = reconcileTankWeek(doc.accounts, movements, week, previousTankWeek(weeks, week));
  const variance = reconciliation.varianceMl ?? 0;
  if (!adjustmentsMatch(doc.accounts as LedgerAccount[], currentAdjustments(movements, week), week.tankAccountId, variance)) return none;
  const waiting = (review?.lines ?? []).filter((l) => l.systemResult.bucket === 'mixed' && l.movement.sheetId === sheet.id && l.latestReview === null && l.history.length === 0);
  if (waiting.length > 0) {
    const ml = waiting.reduce((s, l) => s + l.movement.litresMl, 0);
    const one = waiting.length === 1;
    return { kind: 'needs_review', text: `${waiting.length} issue${one ? '' : 's'} (${litresText(ml)}) on ${weekNumber(sheet.identity.isoWeek)} still need${one ? 's' : ''} a farming %.` };
  }
  const name = withoutYears(periodName(period));
  const open = weeksWithoutSheet(doc, period.startDate, period.endDate);
  const following = periodForStart(doc.defaultVatPeriodType === 'Bi-monthly' ? 'Bi-monthly' : 'Monthly', dayAfter(period.endDate), () => 'following');
  const followingPeriodLabel = following ? periodName(following) : null;
  const key = `${sheet.id}:${week.acceptedAt ?? week.acceptedClosingMl}`;
  if (open.length === 0) return { kind: 'proposal', key, recommendation: 'next_period', nextWeek: null, hint: `${name}'s weeks are all on file.`, followingPeriodLabel };
  const after = nextIsoWeek(sheet.identity.isoWeek);
  const nextWeek = open.includes(after) ? after : open[0]!;
  return { kind: 'proposal', key, recommendation: 'next_week', nextWeek, hint: `${name} still needs ${weekNumber(nextWeek)}.`, followingPeriodLabel };
}

export type FollowingWeek = { ok: true; document: DieselDocument; sheetId: string } | { ok: false; message: string };

/** A 20-row sheet of the same tank for the week, with its tank week. */
export function generateFollowingWeek(doc: DieselDocument, fromSheetId: string, isoWeek: string, now: Date): FollowingWeek {
  const from = (doc.sheets as unknown as WeeklySheet[]).find((s) => s.id === fromSheetId);
  if (!from) return { ok: false, message: 'That weekly sheet is no longer in this company.' };
  const tank = (doc.tanks as Tank[]).find((t) => t.id === from.tankEntityId && t.active !== false);
  if (!tank) return { ok: false, message: "This sheet's tank is no longer set up, so no week can follow it." };
  isoWeekRange(isoWeek);
  if (findActiveSheet(doc.sheets as unknown as WeeklySheet[], tank.id, isoWeek)) return { ok: false, message: `${tank.code} already has a sheet for ${isoWeek}.` };
  const id = `sheet-${isoWeek}-${tank.code}-${now.getTime().toString(36)}`;
  const sheet = createWeeklySheet(id, from.identity.businessCode, tank.code, tank.id, tank.accountId, isoWeek, 20, now.toISOString());
  const added = { ...doc, sheets: [...doc.sheets, sheet as unknown as DieselDocument['sheets'][number]], updatedAt: now.toISOString() };
  return { ok: true, document: ensureTankWeek(added, sheet, now).doc, sheetId: id };
}
