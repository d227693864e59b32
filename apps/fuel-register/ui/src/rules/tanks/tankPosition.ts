// The tank reconciliation view: the tank's movement history with a running
// balance, its current position, each week reconciled against the one
// before, and the warning that matters most now.

import type { DieselDocument, LedgerAccount } from '../../document/claimDocument';
import type { LitreMovement } from '../ledger/ledger';
import { tankCapacityMl } from '../ledger/purchases';
import { mlToLitres } from '../ledger/units';
import { adjustmentsMatch, currentAdjustments, reconcileTankWeek, type TankWeek, type TankWeekReconciliation, type WeekStatus } from './tankWeeks';
import type { Tank } from './tanks';

export interface HistoryLine {
  movement: LitreMovement;
  direction: 'in' | 'out';
  litresMl: number;
  runningBalanceMl: number;
  label: string;
  counterparty: string;
  reference: string;
  audit: string;
}

export interface WeekRow {
  week: TankWeek;
  reconciliation: TankWeekReconciliation;
  shortageMl: number;
  status: WeekStatus;
}

export interface TankPosition {
  tank: Tank;
  capacityMl: number;
  balanceMl: number;
  freeCapacityMl: number;
  inflowsMl: number;
  outflowsMl: number;
  history: HistoryLine[];
  weeks: WeekRow[];
  latestAccepted: { litresMl: number; weekEnd: string; acceptedAt: string; isoWeek: string } | null;
  warning: string;
}

const TYPE_LABELS: Record<string, string> = {
  opening: 'Opening dip',
  purchase: 'Purchase in',
  tank_issue: 'Issued to machine',
  transfer: 'Transfer',
  garage_fill: 'Garage fill',
  spill_loss: 'Recorded loss',
  variance: 'Variance',
  reversal: 'Reversal',
};

const order = (a: LitreMovement, b: LitreMovement): number =>
  a.date < b.date ? -1 : a.date > b.date ? 1 : a.createdAt < b.createdAt ? -1 : a.createdAt > b.createdAt ? 1 : a.id < b.id ? -1 : a.id > b.id ? 1 : 0;

function counterpartyText(doc: DieselDocument, accounts: ReadonlyMap<string, LedgerAccount>, accountId: string): string {
  const account = accounts.get(accountId);
  if (!account) return 'Unknown';
  const owner = [...doc.assets, ...doc.tanks, ...doc.portableBatches].find((r) => r.id === account.entityId);
  if (owner) return `${String(owner.code ?? '')}: ${String(owner.name ?? '')}`;
  return account.label || account.id;
}

function weekStatus(doc: DieselDocument, movements: readonly LitreMovement[], week: TankWeek, r: TankWeekReconciliation): WeekStatus {
  const adjustments = currentAdjustments(movements, week);
  if (r.physicalClosingMl === null) return typeof week.acceptedClosingMl === 'number' || adjustments.length > 0 ? 'Needs correction' : 'Awaiting dip';
  const variance = r.varianceMl ?? 0;
  if (r.negativeStock || week.acceptedClosingMl !== r.physicalClosingMl || !adjustmentsMatch(doc.accounts, adjustments, week.tankAccountId, variance)) return 'Needs correction';
  return variance === 0 ? 'Balanced' : variance < 0 ? 'Shortage recorded' : 'Surplus review';
}

/** The tank's position, or null for a tank not in the document. */
export function tankPosition(doc: DieselDocument, tankId: string): TankPosition | null {
  const tank = (doc.tanks as Tank[]).find((t) => t.id === tankId);
  if (!tank) return null;
  const accountId = tank.accountId;
  const accounts = new Map(doc.accounts.map((a) => [a.id, a]));
  const all = doc.movements as LitreMovement[];
  const own = all.filter((m) => m.status !== 'draft' && (m.sourceAccountId === accountId || m.destinationAccountId === accountId)).sort(order);
  let running = 0;
  let inflowsMl = 0;
  let outflowsMl = 0;
  const history = own.map((m): HistoryLine => {
    const direction = m.destinationAccountId === accountId ? 'in' : 'out';
    running += direction === 'in' ? m.litresMl : -m.litresMl;
    if (m.status === 'posted' && m.type !== 'reversal') {
      if (direction === 'in') inflowsMl += m.litresMl;
      else outflowsMl += m.litresMl;
    }
    const label = m.type === 'variance' ? (direction === 'out' ? 'Unexplained shortage adjustment' : 'Surplus stock adjustment') : (TYPE_LABELS[m.type] ?? m.type);
    const week = m.tankWeekId ? (doc.tankWeeks as TankWeek[]).find((w) => w.id === m.tankWeekId) : undefined;
    const reference = [
      m.purchaseId ? `Purchase ${m.purchaseId}` : '',
      m.sheetId ? `Sheet ${m.sheetId}` : '',
      week ? `Tank week ${week.isoWeek}` : '',
      m.reversesMovementId ? `Reverses ${m.reversesMovementId}` : '',
    ]
      .filter((t) => t !== '')
      .join(' · ');
    const audit =
      m.status === 'voided'
        ? m.voidedByMovementId
          ? `Voided original · reversed by ${m.voidedByMovementId}`
          : 'Voided original'
        : m.type === 'reversal'
          ? m.reversesMovementId
            ? `Posted reversal of ${m.reversesMovementId}`
            : 'Posted reversal'
          : 'Posted';
    return { movement: m, direction, litresMl: m.litresMl, runningBalanceMl: running, label, counterparty: counterpartyText(doc, accounts, direction === 'in' ? m.sourceAccountId : m.destinationAccountId), reference, audit };
  });
  const balanceMl = running;
  const capacityMl = tankCapacityMl(tank) ?? 0;
  const weeks = (doc.tankWeeks as TankWeek[]).filter((w) => w.tankAccountId === accountId).sort((a, b) => (a.weekStart < b.weekStart ? 1 : a.weekStart > b.weekStart ? -1 : 0));
  // Each week reads only its own dates of the date-ordered history and the adjustments linked to it.
  const linked = new Map<string, LitreMovement[]>();
  for (const m of own) {
    if (m.type !== 'variance' || typeof m.tankWeekId !== 'string') continue;
    const list = linked.get(m.tankWeekId);
    if (list) list.push(m);
    else linked.set(m.tankWeekId, [m]);
  }
  const rows = weeks.map((week, i): WeekRow => {
    const dated = own.slice(firstOnOrAfter(own, week.weekStart), firstOnOrAfter(own, `${week.weekEnd}\u0000`));
    const outside = (linked.get(week.id) ?? []).filter((m) => m.date < week.weekStart || m.date > week.weekEnd);
    const moves = outside.length > 0 ? [...dated, ...outside] : dated;
    const reconciliation = reconcileTankWeek(doc.accounts, moves, week, weeks[i + 1]);
    const variance = reconciliation.varianceMl ?? 0;
    return { week, reconciliation, shortageMl: variance < 0 ? -variance : 0, status: weekStatus(doc, moves, week, reconciliation) };
  });
  const acceptedWeek = weeks.find((w) => typeof w.acceptedClosingMl === 'number');
  const latestAccepted = acceptedWeek
    ? { litresMl: acceptedWeek.acceptedClosingMl as number, weekEnd: acceptedWeek.weekEnd, acceptedAt: acceptedWeek.acceptedAt ?? '', isoWeek: acceptedWeek.isoWeek }
    : null;
  return {
    tank,
    capacityMl,
    balanceMl,
    freeCapacityMl: Math.min(capacityMl, Math.max(0, capacityMl - balanceMl)),
    inflowsMl,
    outflowsMl,
    history,
    weeks: rows,
    latestAccepted,
    warning: positionWarning(balanceMl, capacityMl, rows),
  };
}

/** The index of the first date-ordered movement dated on or after the date. */
function firstOnOrAfter(sorted: readonly LitreMovement[], date: string): number {
  let lo = 0;
  let hi = sorted.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (sorted[mid]!.date < date) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

function positionWarning(balanceMl: number, capacityMl: number, rows: readonly WeekRow[]): string {
  if (balanceMl < 0) return 'The reconciled ledger balance is negative. Review missing inflows or incorrect issues.';
  if (capacityMl > 0 && balanceMl > capacityMl) return "The reconciled ledger balance exceeds the tank's physical capacity. Review duplicate inflows or an incorrect opening balance.";
  const row = rows.find((r) => r.status !== 'Balanced');
  if (!row) return 'No current reconciliation warning.';
  const iso = row.week.isoWeek;
  if (row.status === 'Awaiting dip') return `${iso} is awaiting a physical closing dip.`;
  if (row.status === 'Shortage recorded') return `${iso} records ${mlToLitres(row.shortageMl)} L as an unexplained shortage excluded from the claim.`;
  if (row.status === 'Surplus review') return `${iso} has a stock surplus that remains a reconciliation control.`;
  return `${iso} needs correction before its reconciliation is current.`;
}

/** The fingerprint a check-in tick is bound to: the week, the dip, the expected closing, the adjustment and the week's movements. */
export function checkInFingerprint(doc: DieselDocument, week: TankWeek, dipMl: number, expectedClosingMl: number, requiredAdjustmentMl: number): string {
  const moved = (doc.movements as LitreMovement[])
    .filter((m) => m.date >= week.weekStart && m.date <= week.weekEnd)
    .map((m) => [m.id, m.status, m.litresMl]);
  return JSON.stringify([week.id, dipMl, expectedClosingMl, requiredAdjustmentMl, moved]);
}
