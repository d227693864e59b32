// The property, plant and equipment note: class by class, the gross
// amount, accumulated depreciation and net book value at the start of the
// year rolled to the year end through additions, transfers out of work in
// progress and between classes, disposals and the charge; and its
// financial-statement form with the prior year's comparatives.

import {
  addDays,
  carryingAmountAt,
  classAt,
  classDisplayOrder,
  classTimeline,
  classificationNote,
  dayOf,
  isCapitalisedFromWip,
  isFiniteNumber,
  isLegacyTakeOn,
  isoOf,
  isPresentedAsWipAt,
  isWorkInProgress,
  orderClasses,
  recognitionDate,
  unconfirmedClassChanges,
  wipBalanceStartDate,
  wipClass,
  wipTransferDate,
  type Asset,
  type BookPolicy,
} from '../model';
import { accumAtDate, accumAtYearEnd, filled, isDepreciating, round2, sumOf, yearContext, type YearContext } from './common';

export interface PpeMovementRow {
  className: string;
  openGross: number;
  openAccum: number;
  openNBV: number;
  adds: number;
  transfers: number;
  dispNBV: number;
  depCharge: number;
  closeGross: number;
  closeAccum: number;
  closeNBV: number;
  classTransferGross?: number;
  classTransferAccum?: number;
  classificationNote?: string;
}

export const movementColumns = [
  'openGross',
  'openAccum',
  'openNBV',
  'adds',
  'transfers',
  'dispNBV',
  'depCharge',
  'closeGross',
  'closeAccum',
  'closeNBV',
] as const satisfies readonly (keyof PpeMovementRow)[];

type Column = (typeof movementColumns)[number] | 'classTransferGross' | 'classTransferAccum';

export const wipRowName = wipClass;

const emptyRow = (className: string): PpeMovementRow => ({
  className,
  openGross: 0,
  openAccum: 0,
  openNBV: 0,
  adds: 0,
  transfers: 0,
  dispNBV: 0,
  depCharge: 0,
  closeGross: 0,
  closeAccum: 0,
  closeNBV: 0,
});

const hasFigures = (row: PpeMovementRow) => movementColumns.some((f) => row[f] !== 0);

const disposedBy = (asset: Asset, iso: string) => asset.disposed === true && filled(asset.disposalDate) && asset.disposalDate <= iso;
const within = (iso: string, from: string, to: string) => filled(iso) && iso >= from && iso <= to;

/** Capitalised from work in progress during the year, having been acquired by the previous year end. */
function movedOutOfOpeningWip(asset: Asset, ctx: YearContext): boolean {
  if (!isCapitalisedFromWip(asset) || !within(wipTransferDate(asset), ctx.start, ctx.end)) return false;
  const acquired = wipBalanceStartDate(asset);
  return acquired !== '' && acquired <= ctx.previousEnd;
}

const isTakeOnInYear = (asset: Asset, ctx: YearContext) =>
  isLegacyTakeOn(asset) && filled(asset.takeOnDate) && asset.takeOnDate > ctx.previousEnd && asset.takeOnDate <= ctx.end;

function wipRowOf(assets: readonly Asset[], ctx: YearContext): PpeMovementRow | null {
  const row = emptyRow(wipRowName);
  for (const a of assets) {
    const cost = a.cost ?? 0;
    if (isPresentedAsWipAt(a, ctx.previousEnd)) row.openGross = round2(row.openGross + cost);
    if (isPresentedAsWipAt(a, ctx.end)) {
      row.closeGross = round2(row.closeGross + cost);
      if (within(wipBalanceStartDate(a), ctx.start, ctx.end)) row.adds = round2(row.adds + cost);
    }
    if (movedOutOfOpeningWip(a, ctx)) row.transfers = round2(row.transfers - cost);
  }
  row.openNBV = row.openGross;
  row.closeNBV = row.closeGross;
  return hasFigures(row) ? row : null;
}

function isCandidate(asset: Asset, className: string, ctx: YearContext): boolean {
  return (
    asset.assetClass === className &&
    isFiniteNumber(asset.cost) &&
    recognitionDate(asset) !== '' &&
    !isWorkInProgress(asset) &&
    !isPresentedAsWipAt(asset, ctx.end)
  );
}

function classRowOf(className: string, candidates: readonly Asset[], ctx: YearContext): PpeMovementRow | null {
  const row = emptyRow(className);
  let accumOnDisposals = 0;
  for (const a of candidates) {
    const cost = a.cost!;
    const recognised = recognitionDate(a);
    const takeOn = isTakeOnInYear(a, ctx);
    const opening = takeOn ? !disposedBy(a, a.takeOnDate!) : recognised <= ctx.previousEnd && !disposedBy(a, ctx.previousEnd);
    if (opening) {
      row.openGross = round2(row.openGross + cost);
      row.openAccum = round2(row.openAccum + (takeOn ? (a.takeOnAccDepreciation ?? 0) : accumAtYearEnd(a, ctx.fy - 1, ctx)));
    }
    if (recognised <= ctx.end && !disposedBy(a, ctx.end)) {
      row.closeGross = round2(row.closeGross + cost);
      row.closeAccum = round2(row.closeAccum + accumAtYearEnd(a, ctx.fy, ctx));
    }
    const capitalised = isCapitalisedFromWip(a);
    if (movedOutOfOpeningWip(a, ctx)) row.transfers = round2(row.transfers + cost);
    else if (capitalised ? within(wipTransferDate(a), ctx.start, ctx.end) : !isLegacyTakeOn(a) && within(a.purchaseDate ?? '', ctx.start, ctx.end)) {
      row.adds = round2(row.adds + cost);
    }
    if (a.disposed === true && within(a.disposalDate ?? '', ctx.start, ctx.end)) {
      const accum = round2(accumAtDate(a, a.disposalDate!, ctx));
      accumOnDisposals = round2(accumOnDisposals + accum);
      row.dispNBV = round2(row.dispNBV + round2(cost - accum));
    }
  }
  row.depCharge = round2(round2(row.closeAccum - row.openAccum) + accumOnDisposals);
  row.openNBV = round2(row.openGross - row.openAccum);
  row.closeNBV = round2(row.closeGross - row.closeAccum);
  return hasFigures(row) ? row : null;
}

function rawRows(assets: readonly Asset[], ctx: YearContext): PpeMovementRow[] {
  const rows: PpeMovementRow[] = [];
  const wip = wipRowOf(assets, ctx);
  if (wip) rows.push(wip);
  const names = orderClasses([...classDisplayOrder, ...assets.map((a) => a.assetClass).filter(filled)]).filter((c) => c !== wipClass);
  for (const name of names) {
    const candidates = assets.filter((a) => isCandidate(a, name, ctx));
    if (candidates.length === 0) continue;
    const row = classRowOf(name, candidates, ctx);
    if (row) rows.push(row);
  }
  return rows;
}

/** The raw movement rows of the assets, each under its current class. */
export function movementForAssets(
  assets: readonly Asset[],
  fy: number,
  fyEndMonth: number,
  convention: string | undefined,
  policy: BookPolicy | null | undefined,
): PpeMovementRow[] {
  return rawRows(assets, yearContext(fy, fyEndMonth, convention, policy));
}

class NoteRows {
  private readonly rows = new Map<string, PpeMovementRow>();
  add(className: string, column: Column, amount: number) {
    if (amount === 0) return;
    let row = this.rows.get(className);
    if (!row) this.rows.set(className, (row = emptyRow(className)));
    row[column] = round2((row[column] ?? 0) + amount);
  }
  note(className: string, text: string) {
    const row = this.rows.get(className);
    if (row) row.classificationNote = text;
  }
  ordered(): PpeMovementRow[] {
    const wip = this.rows.get(wipRowName);
    const classes = orderClasses([...this.rows.keys()].filter((c) => c !== wipRowName)).map((c) => this.rows.get(c)!);
    return wip ? [wip, ...classes] : classes;
  }
}

const dayBefore = (iso: string) => isoOf(addDays(dayOf(iso)!, -1));

function presentAsset(asset: Asset, ctx: YearContext, note: NoteRows) {
  for (const raw of rawRows([asset], ctx)) {
    if (raw.className === wipRowName) {
      for (const f of movementColumns) note.add(wipRowName, f, raw[f]);
      continue;
    }
    const takeOnOpening = raw.openGross !== 0 && isTakeOnInYear(asset, ctx);
    const openingDate = takeOnOpening ? asset.takeOnDate! : ctx.previousEnd;
    const additionDate = [wipTransferDate(asset), asset.purchaseDate, recognitionDate(asset)].find(filled) ?? ctx.start;
    const openingClass = classAt(asset, openingDate);
    const additionClass = classAt(asset, additionDate);
    const closingClass = classAt(asset, ctx.end);
    const disposalDate = filled(asset.disposalDate) ? asset.disposalDate : '';
    for (const f of ['openGross', 'openAccum', 'openNBV'] as const) note.add(openingClass, f, raw[f]);
    for (const f of ['closeGross', 'closeAccum', 'closeNBV'] as const) note.add(closingClass, f, raw[f]);
    note.add(additionClass, 'adds', raw.adds);
    note.add(additionClass, 'transfers', raw.transfers);
    note.add(disposalDate !== '' ? classAt(asset, disposalDate) : closingClass, 'dispNBV', raw.dispNBV);

    // The year's charge, split at each dated class transfer within the year.
    const startsOpen = raw.openGross !== 0;
    let current = startsOpen ? openingClass : additionClass;
    const from = startsOpen ? openingDate : additionDate;
    const charge = raw.depCharge;
    const cost = asset.cost ?? 0;
    const low = Math.min(0, charge);
    const high = Math.max(0, charge);
    let allocated = 0;
    const transfers = classTimeline(asset)
      .transfers.filter((t) => t.date >= ctx.start && t.date <= ctx.end && t.date > from && (disposalDate === '' || t.date <= disposalDate))
      .sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : 0));
    for (const t of transfers) {
      const before = dayBefore(t.date);
      const accumBefore = isDepreciating(asset) ? round2(cost - carryingAmountAt(asset, before, ctx.engine)) : 0;
      const toPoint = Math.min(Math.max(round2(accumBefore - raw.openAccum), charge >= 0 ? allocated : low), charge >= 0 ? high : allocated);
      note.add(current, 'depCharge', round2(toPoint - allocated));
      allocated = toPoint;
      const carried = round2(raw.openAccum + toPoint);
      if (t.from !== t.to) {
        note.add(t.from, 'classTransferGross', -cost);
        note.add(t.from, 'classTransferAccum', -carried);
        note.add(t.from, 'transfers', -round2(cost - carried));
        note.add(t.to, 'classTransferGross', cost);
        note.add(t.to, 'classTransferAccum', carried);
        note.add(t.to, 'transfers', round2(cost - carried));
      }
      current = t.to;
    }
    note.add(current, 'depCharge', round2(charge - allocated));
    if (unconfirmedClassChanges(asset).length > 0) note.note(closingClass, classificationNote(asset));
  }
}

/** The movement rows by class as presented: the work-in-progress row first, then the classes in display order. */
export function buildPpeMovementNote(
  assets: readonly Asset[],
  fy: number,
  fyEndMonth: number,
  convention: string | undefined,
  policy: BookPolicy | null | undefined,
): PpeMovementRow[] {
  const ctx = yearContext(fy, fyEndMonth, convention, policy);
  const note = new NoteRows();
  for (const a of assets) presentAsset(a, ctx, note);
  return note.ordered();
}

export const hasClassTransfers = (rows: readonly PpeMovementRow[]) => rows.some((r) => r.classTransferGross !== undefined);

export function transferRowLabel(rows: readonly PpeMovementRow[]): string {
  return hasClassTransfers(rows) ? 'Transfers between classes and work in progress' : 'Transfers from work in progress';
}

// ---- The financial-statement note

export interface AfsClassRow {
  className: string;
  currentCost: number;
  currentAccumDep: number;
  currentCarrying: number;
  priorCost: number;
  priorAccumDep: number;
  priorCarrying: number;
}

export interface AfsReconciliationRow {
  className: string;
  opening: number;
  additions: number;
  disposals: number;
  transfers: number;
  depreciation: number;
  closing: number;
}

export interface AfsPpeNote {
  currentYearLabel: string;
  priorYearLabel: string;
  classes: AfsClassRow[];
  totals: Omit<AfsClassRow, 'className'>;
  currentReconciliation: AfsReconciliationRow[];
  priorReconciliation: AfsReconciliationRow[];
  currentTotals: AfsReconciliationRow;
  priorTotals: AfsReconciliationRow;
  hasTransfers: boolean;
}

const classFields = ['currentCost', 'currentAccumDep', 'currentCarrying', 'priorCost', 'priorAccumDep', 'priorCarrying'] as const;
const reconciliationFields = ['opening', 'additions', 'disposals', 'transfers', 'depreciation', 'closing'] as const;

function reconciliation(names: readonly string[], rows: readonly PpeMovementRow[]): AfsReconciliationRow[] {
  const byName = new Map(rows.map((r) => [r.className, r]));
  return names.map((className) => {
    const r = byName.get(className) ?? emptyRow(className);
    return {
      className,
      opening: r.openNBV,
      additions: r.adds,
      disposals: round2(-r.dispNBV),
      transfers: r.transfers,
      depreciation: round2(-r.depCharge),
      closing: r.closeNBV,
    };
  });
}

function reconciliationTotals(rows: readonly AfsReconciliationRow[]): AfsReconciliationRow {
  const totals = { className: 'Total' } as AfsReconciliationRow;
  for (const f of reconciliationFields) totals[f] = sumOf(rows, (r) => r[f]);
  return totals;
}

export function buildAfsPpeNote(
  assets: readonly Asset[],
  fy: number,
  fyEndMonth: number,
  convention: string | undefined,
  policy: BookPolicy | null | undefined,
): AfsPpeNote {
  const current = buildPpeMovementNote(assets, fy, fyEndMonth, convention, policy);
  const prior = buildPpeMovementNote(assets, fy - 1, fyEndMonth, convention, policy);
  const names = [...new Set([...current, ...prior].map((r) => r.className))];
  const currentByName = new Map(current.map((r) => [r.className, r]));
  const classes = names.map((className) => {
    const r = currentByName.get(className) ?? emptyRow(className);
    return {
      className,
      currentCost: r.closeGross,
      currentAccumDep: r.closeAccum,
      currentCarrying: r.closeNBV,
      priorCost: r.openGross,
      priorAccumDep: r.openAccum,
      priorCarrying: r.openNBV,
    };
  });
  const totals = {} as Omit<AfsClassRow, 'className'>;
  for (const f of classFields) totals[f] = sumOf(classes, (c) => c[f]);
  const currentReconciliation = reconciliation(names, current);
  const priorReconciliation = reconciliation(names, prior);
  return {
    currentYearLabel: String(dayOf(yearContext(fy, fyEndMonth, convention, policy).end)!.year),
    priorYearLabel: String(dayOf(yearContext(fy - 1, fyEndMonth, convention, policy).end)!.year),
    classes,
    totals,
    currentReconciliation,
    priorReconciliation,
    currentTotals: reconciliationTotals(currentReconciliation),
    priorTotals: reconciliationTotals(priorReconciliation),
    hasTransfers: [...currentReconciliation, ...priorReconciliation].some((r) => r.transfers !== 0),
  };
}
