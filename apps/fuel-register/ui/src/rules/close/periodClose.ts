// Period close and lock: locking and reasoned unlocking of the selected
// period, the close checks, closing every clean week at once, resolving
// exceptions, and starting the next claim period with its rate and sheets.

import { countOf } from '@ledvik/ui-shared/display';
import { selectedPeriod, syncSelectedPeriod, type ClaimPeriod, type DieselDocument, type LedgerAccount } from '../../document/claimDocument';
import { newRecordId } from '../../document/ids';
import { validDate } from '../../document/periodKey';
import type { LitreMovement } from '../ledger/ledger';
import { purchaseRouting } from '../ledger/purchases';
import { litresText } from '../ledger/units';
import { periodForStart } from '../periods/claimPeriods';
import { carryRateForward } from '../refunds/rates';
import { documentScopeRecords, openExceptionsInScope, type ExceptionRecord } from '../register/issueRegister';
import { generatePeriodSheets } from '../sheets/sheetsScreen';
import { moveSheetStatus, weeksWithoutSheet, type WeeklySheet } from '../sheets/weeklySheet';
import { previousTankWeek, reconcileTankWeek, type TankWeek } from '../tanks/tankWeeks';

// ---- Lock and unlock ----

const withSelected = (doc: DieselDocument, change: (p: ClaimPeriod) => ClaimPeriod): DieselDocument => {
  const chosen = selectedPeriod(doc);
  if (!chosen) return doc;
  return syncSelectedPeriod({ ...doc, periods: doc.periods.map((p) => (p === chosen ? change(p) : p)) });
};

/** The selected period locked at the time by the initials; an earlier unlock reason is dropped. */
export function lockSelectedPeriod(doc: DieselDocument, time: string, initials: string): DieselDocument {
  if (doc.periods.length === 0) return { ...doc, period: { ...doc.period, lock: { locked: true, lockedAt: time, lockedBy: initials } } };
  return withSelected(doc, (p) => ({ ...p, status: 'Locked', lockMetadata: { lockedAt: time, lockedBy: initials } }));
}

/** The selected period back in review, the lock time kept, the unlocking reviewer and reason recorded. */
export function unlockSelectedPeriod(doc: DieselDocument, time: string, initials: string, reason: string): DieselDocument {
  const unlockReason = `${time} by ${initials}: ${reason}`;
  if (doc.periods.length === 0) {
    const lock = doc.period.lock;
    return { ...doc, period: { ...doc.period, lock: { ...lock, locked: false, lockedBy: initials, unlockReason } } };
  }
  return withSelected(doc, (p) => ({
    ...p,
    status: 'InReview',
    lockMetadata: { ...(p.lockMetadata?.lockedAt !== undefined ? { lockedAt: p.lockMetadata.lockedAt } : {}), lockedBy: initials, unlockReason },
  }));
}

/** Whether the selected period is locked (without stored periods, the older single period's lock). */
export function isSelectedPeriodLocked(doc: DieselDocument): boolean {
  if (doc.periods.length === 0) return doc.period?.lock?.locked === true;
  return selectedPeriod(doc)?.status === 'Locked';
}

// ---- Close checks ----

export interface CloseCheckLine {
  passed: boolean;
  text: string;
}

export interface CloseChecks {
  lines: CloseCheckLine[];
  ready: boolean;
  tankIssueMl: number;
  assetReceiptMl: number;
  openExceptions: ExceptionRecord[];
}

/**
 * The checks before a lock, over the period's purchases and movements (all
 * of them without a period). Asset receipts are the posted tank issues into
 * machine accounts; a tank issue to any other account leaves them short.
 */
export function closeChecks(doc: DieselDocument, period: Pick<ClaimPeriod, 'startDate' | 'endDate'> | undefined): CloseChecks {
  const start = period?.startDate;
  const end = period?.endDate;
  const inPeriod = (d: unknown) => !period || (typeof d === 'string' && !!start && !!end && start <= d && d <= end);
  const movements = doc.movements as unknown as LitreMovement[];
  const assetAccounts = new Set((doc.accounts as LedgerAccount[]).filter((a) => a.kind === 'asset').map((a) => a.id));
  const lines: CloseCheckLine[] = [];
  const purchases = (doc.purchases as { id: string; date?: unknown; invoiceNumber?: unknown; litresMl: number }[]).filter((p) => inPeriod(p.date));
  const unbalanced = purchases.filter((p) => purchaseRouting(p, movements).routedMl !== p.litresMl);
  for (const p of unbalanced) lines.push({ passed: false, text: `Purchase ${String(p.invoiceNumber ?? p.id)} destinations do not balance.` });
  if (unbalanced.length === 0) lines.push({ passed: true, text: 'Purchase destination reconciliation balances.' });
  const tankIssues = movements.filter((m) => m.type === 'tank_issue' && m.status === 'posted' && inPeriod(m.date));
  const tankIssueMl = tankIssues.reduce((s, m) => s + m.litresMl, 0);
  const assetReceiptMl = tankIssues.filter((m) => assetAccounts.has(m.destinationAccountId)).reduce((s, m) => s + m.litresMl, 0);
  lines.push(
    assetReceiptMl === tankIssueMl
      ? { passed: true, text: 'Asset receipts match tank issues.' }
      : { passed: false, text: `Asset receipts ${assetReceiptMl} ml ≠ tank issues ${tankIssueMl} ml.` },
  );
  const open = openExceptionsInScope(doc.exceptions as unknown as ExceptionRecord[], start, end, documentScopeRecords(doc));
  lines.push(open.length === 0 ? { passed: true, text: 'No open exceptions.' } : { passed: false, text: `${countOf(open.length, 'open exception')} ${open.length === 1 ? 'remains' : 'remain'}.` });
  return { lines, ready: lines.every((l) => l.passed), tankIssueMl, assetReceiptMl, openExceptions: open };
}

export const postedTankIssuesText = (ml: number): string => `Posted tank issues this period: ${litresText(ml, 1)}`;

// ---- Close all clean weeks ----

export type DirtyReason = 'unsigned' | 'not_posted' | 'missing_dip' | 'variance' | 'open_exception';

export const DIRTY_REASON_LABEL: Record<DirtyReason, string> = {
  unsigned: 'Not signed',
  not_posted: 'Not posted yet',
  missing_dip: 'Missing closing dip',
  variance: 'Variance not zero',
  open_exception: 'Open exception',
};

const REASON_ORDER: DirtyReason[] = ['unsigned', 'not_posted', 'missing_dip', 'variance', 'open_exception'];

export interface SheetCloseClass {
  sheetId: string;
  tankWeekId: string | null;
  isoWeek: string;
  clean: boolean;
  alreadyClosed: boolean;
  dirtyReasons: DirtyReason[];
}

export interface CleanWeeksResult {
  doc: DieselDocument;
  closedCount: number;
  attentionCount: number;
  dirtyReasonCounts: { code: DirtyReason; label: string; count: number }[];
  closedSheetIds: string[];
  classifications: SheetCloseClass[];
}

const POSTED = new Set(['Posted', 'Reviewed', 'Locked']);

function classify(sheet: WeeklySheet, weeks: readonly TankWeek[], doc: DieselDocument): { cls: SheetCloseClass; week: TankWeek | undefined } {
  const week = weeks.find((w) => w.tankAccountId === sheet.tankAccountId && w.isoWeek === sheet.identity.isoWeek);
  const reasons: DirtyReason[] = [];
  if (sheet.closeBlock?.foremanSignaturePresent !== true) reasons.push('unsigned');
  if (!POSTED.has(sheet.status)) reasons.push('not_posted');
  if (!week || typeof week.physicalClosingMl !== 'number') reasons.push('missing_dip');
  else {
    const rec = reconcileTankWeek(doc.accounts as LedgerAccount[], doc.movements as unknown as LitreMovement[], week, previousTankWeek(weeks, week));
    if (rec.varianceMl !== 0) reasons.push('variance');
  }
  if (week && (doc.exceptions as { status?: unknown; relatedTankWeekId?: unknown }[]).some((e) => e.status === 'Open' && e.relatedTankWeekId === week.id)) {
    reasons.push('open_exception');
  }
  const clean = reasons.length === 0;
  const alreadyClosed = clean && typeof week?.acceptedClosingMl === 'number' && (sheet.status === 'Reviewed' || sheet.status === 'Locked');
  return { cls: { sheetId: sheet.id, tankWeekId: week?.id ?? null, isoWeek: sheet.identity.isoWeek, clean, alreadyClosed, dirtyReasons: reasons }, week };
}

/** Every clean sheet of the document (whatever its period) closed: its dip accepted and the sheet moved to "Reviewed". */
export function closeCleanWeeks(doc: DieselDocument, time: string): CleanWeeksResult {
  const sheets = (doc.sheets as unknown as WeeklySheet[]).filter((s) => s.status !== 'Replaced');
  const weeks = doc.tankWeeks as unknown as TankWeek[];
  const classifications: SheetCloseClass[] = [];
  const weekChanges = new Map<string, TankWeek>();
  const sheetChanges = new Map<string, WeeklySheet>();
  const closedSheetIds: string[] = [];
  for (const sheet of sheets) {
    const { cls, week } = classify(sheet, weeks, doc);
    classifications.push(cls);
    if (!cls.clean || cls.alreadyClosed || !week || typeof week.physicalClosingMl !== 'number') continue;
    let closed = false;
    if (week.acceptedClosingMl !== week.physicalClosingMl) {
      weekChanges.set(week.id, { ...week, physicalClosingMl: week.physicalClosingMl, acceptedClosingMl: week.physicalClosingMl, acceptedAt: time });
      closed = true;
    }
    if (moveSheetStatus(sheet.status, 'Reviewed').ok && sheet.status !== 'Reviewed') {
      sheetChanges.set(sheet.id, { ...sheet, status: 'Reviewed', updatedAt: time });
      closed = true;
    }
    if (closed) closedSheetIds.push(sheet.id);
  }
  const next =
    closedSheetIds.length === 0
      ? doc
      : {
          ...doc,
          tankWeeks: doc.tankWeeks.map((w) => (weekChanges.get(w.id as string) ?? w) as DieselDocument['tankWeeks'][number]),
          sheets: doc.sheets.map((s) => (sheetChanges.get(s.id as string) ?? s) as unknown as DieselDocument['sheets'][number]),
          updatedAt: time,
        };
  const dirty = classifications.filter((c) => !c.clean);
  const dirtyReasonCounts = REASON_ORDER.map((code) => ({ code, label: DIRTY_REASON_LABEL[code], count: dirty.filter((c) => c.dirtyReasons.includes(code)).length })).filter(
    (r) => r.count > 0,
  );
  return { doc: next, closedCount: closedSheetIds.length, attentionCount: dirty.length, dirtyReasonCounts, closedSheetIds, classifications };
}

export const cleanWeeksMessage = (r: Pick<CleanWeeksResult, 'closedCount' | 'attentionCount'>): string =>
  `Closed ${r.closedCount} clean week${r.closedCount === 1 ? '' : 's'}. ${r.attentionCount} still need attention.`;

// ---- Exception resolution ----

export interface ExceptionResolution {
  at: Date;
  by: string;
  action: string;
  reason: string;
  toStatus: string;
}

export interface ResolutionButton {
  label: string;
  toStatus: 'Explained' | 'Approved';
  action: string;
}

/** The buttons of an open exception's row. */
export function resolutionButtons(kind: string): ResolutionButton[] {
  return kind === 'tank_variance'
    ? [
        { label: 'Record review', toStatus: 'Explained', action: 'Record tank variance review' },
        { label: 'Accept adjustment control', toStatus: 'Approved', action: 'Accept tank variance adjustment control' },
      ]
    : [
        { label: 'Explained', toStatus: 'Explained', action: 'Mark Explained' },
        { label: 'Approved', toStatus: 'Approved', action: 'Mark Approved' },
      ];
}

/** The exception in its new workflow status with the resolution appended; the reason defaults to "Reviewed". */
export function resolveException<E extends Record<string, unknown>>(exception: E, resolution: ExceptionResolution): E {
  const at = resolution.at.toISOString();
  const reason = resolution.reason.trim() !== '' ? resolution.reason.trim() : 'Reviewed';
  const previous = Array.isArray(exception.resolutions) ? exception.resolutions : [];
  return {
    ...exception,
    status: resolution.toStatus,
    updatedAt: at,
    resolutions: [...previous, { id: `res-${resolution.at.getTime()}`, at, by: resolution.by, action: resolution.action, reason, toStatus: resolution.toStatus }],
  };
}

/** "<by>, <action>" of the last resolution, or "n/a". */
export function stampedBy(exception: Record<string, unknown>): string {
  const list = Array.isArray(exception.resolutions) ? (exception.resolutions as { by?: unknown; action?: unknown }[]) : [];
  const last = list[list.length - 1];
  return last ? `${String(last.by ?? '')}, ${String(last.action ?? '')}` : 'n/a';
}

// ---- Next claim period ----

export const NO_PERIOD_TO_FOLLOW = 'Select a claim period before starting the next one.';
export const NO_NEXT_PERIOD = 'Could not generate the next claim period from the selected end date.';

const MONTHS = ['January', 'February', 'March', 'April', 'May', 'June', 'July', 'August', 'September', 'October', 'November', 'December'];

/** "March" or "March to April": the period's month names without years. */
export function periodMonths(period: Pick<ClaimPeriod, 'startDate' | 'endDate'>): string {
  const a = MONTHS[Number(period.startDate.slice(5, 7)) - 1] ?? period.startDate;
  const b = MONTHS[Number(period.endDate.slice(5, 7)) - 1] ?? period.endDate;
  return a === b && period.startDate.slice(0, 7) === period.endDate.slice(0, 7) ? a : `${a} to ${b}`;
}

export interface NextPeriodOptions {
  now: Date;
  makeId?: (prefix: string) => string;
}

export type NextPeriodResult =
  | { ok: true; doc: DieselDocument; period: ClaimPeriod; sheetsCreated: number; weeksCovered: string[]; rateRuleCarried: boolean; message: string }
  | { ok: false; message: string };

function dayAfter(iso: string): string {
  const d = new Date(`${iso}T00:00:00Z`);
  d.setUTCDate(d.getUTCDate() + 1);
  return d.toISOString().slice(0, 10);
}

export function startNextClaimPeriod(doc: DieselDocument, options: NextPeriodOptions): NextPeriodResult {
  const makeId = options.makeId ?? ((prefix: string) => newRecordId(prefix));
  const current = doc.periods.find((p) => p.id === doc.selectedPeriodId);
  if (!current || !current.startDate || !current.endDate) return { ok: false, message: NO_PERIOD_TO_FOLLOW };
  if (!validDate(current.endDate)) return { ok: false, message: NO_NEXT_PERIOD };
  const type = doc.defaultVatPeriodType === 'Bi-monthly' ? 'Bi-monthly' : 'Monthly';
  const formed = periodForStart(type, dayAfter(current.endDate), () => makeId('period'));
  if (!formed) return { ok: false, message: NO_NEXT_PERIOD };
  const reused = doc.periods.find((p) => p.startDate === formed.startDate && p.endDate === formed.endDate);
  const period = reused ?? formed;
  let next = syncSelectedPeriod({ ...doc, periods: reused ? doc.periods : [...doc.periods, formed], selectedPeriodId: period.id });
  const beforeRules = next.rateRules.length;
  next = carryRateForward(next, current.endDate, period.startDate, () => makeId('rate'));
  const rateRuleCarried = next.rateRules.length > beforeRules;
  const sheets = generatePeriodSheets(next, period.startDate, period.endDate, { now: options.now, makeId });
  const n = sheets.sheetsCreated;
  return {
    ok: true,
    doc: sheets.document,
    period,
    sheetsCreated: n,
    weeksCovered: sheets.weeksCovered,
    rateRuleCarried,
    message: `${periodMonths(period)} ready. ${n} weekly sheet${n === 1 ? '' : 's'} created.`,
  };
}

// ---- The close page's texts ----

export function openHeading(doc: DieselDocument, period: ClaimPeriod | undefined, openCount: number): string {
  if (!period) return 'Select a claim period to see what is open.';
  if (openCount > 0) return `${countOf(openCount, 'item')} still ${openCount === 1 ? 'needs' : 'need'} review before you lock.`;
  const missing = weeksWithoutSheet(doc, period.startDate, period.endDate);
  return missing.length > 0
    ? `Nothing open. ${countOf(missing.length, 'week')} of this period still ${missing.length === 1 ? 'needs' : 'need'} a sheet before it can be locked.`
    : 'Nothing open. This period can be locked once its close checks pass.';
}

export const openExceptionsLine = (n: number): string => `${n} open exception${n === 1 ? '' : 's'} still need review before you lock.`;
