// The accountant evidence workbook of one claim period: its thirteen sheets
// built from the export context, the fingerprint of the facts it was built
// on, and its bytes re-packed with every entry at the generation time.

import ExcelJS from 'exceljs';
import { displayTime } from '@ledvik/ui-shared/display';
import { periodDatesText, periodName } from '../../rules/periods/claimPeriods';
import { canonicalJson } from '../../rules/classification/canonicalJson';
import { isReviewEvent, resolvedTreatment, type ReviewEvent, type ReviewLine } from '../../rules/classification/rules';
import type { ClaimPeriod, DieselDocument } from '../../document/claimDocument';
import type { LitreMovement } from '../../rules/ledger/ledger';
import type { ClaimSummary } from '../../rules/refunds/claimSummary';
import { exactNumber, fixedText } from '../../rules/refunds/rates';
import { refundCents, centsNumber, type RateCalculation } from '../../rules/refunds/refund';
import { purchaseReversalStatus, REVERSAL_STATUS_TEXT } from '../../rules/refunds/reversals';
import { overridesOf } from '../../rules/register/issueRegister';
import { activityLabels } from '../../rules/registers/registers';
import { buildExportContext, type ExportContext } from '../../rules/scope/exportScope';
import { isSignoffEvent, type SignoffEvent } from '../../rules/signoff/signoff';
import { currentAdjustments, previousTankWeek, reconcileTankWeek, type TankWeek } from '../../rules/tanks/tankWeeks';
import { claimSummarySnapshot, exportBlockers, isVat201ReviewEvent, VAT201_STATUS_TEXT, type ClaimSummarySnapshot, type Vat201ReviewEvent } from '../../rules/vat201/vat201Review';
import {
  NO_WORKBOOK_DATA,
  WORKBOOK_CANCELLED,
  WORKBOOK_FAILED,
  WORKBOOK_MIME_TYPE,
  documentWorkbookFilename,
  exportEventId,
  packDocumentWorkbook,
  recordWorkbookExport,
  workbookExportedText,
  type ClaimSupportExportEvent,
  type WorkbookMode,
} from './evidenceWorkbook';
import { datedRateWorkingRows } from '../../rules/refunds/datedRateRows';
import {
  FILLS,
  WORKBOOK_VERSION,
  addFieldList,
  addSection,
  addTable,
  dateCell,
  dateTimeCell,
  litresCell,
  moneyCell,
  restyle,
  setWorkbookProperties,
  signedLitresCell,
  startSheet,
  type LayoutSheet,
  type WorkbookValue,
} from './workbookLayout';

export const NO_PERIOD_FOR_WORKBOOK = 'Select a claim period before exporting an accountant evidence workbook.';

export interface DocumentWorkbookOptions {
  mode?: WorkbookMode;
  /** The generation time as an ISO text; the context's when not given. */
  generatedAt?: string;
}

type Rec = Record<string, unknown>;

const text = (v: unknown): string => (typeof v === 'string' ? v : typeof v === 'number' && Number.isFinite(v) ? String(v) : '');
const trimmed = (v: unknown): string => text(v).trim();
const num = (v: unknown): number | null => (typeof v === 'number' && Number.isFinite(v) ? v : null);
const list = (v: unknown): unknown[] => (Array.isArray(v) ? v : []);
const recs = (v: unknown): Rec[] => list(v).filter((x): x is Rec => typeof x === 'object' && x !== null && !Array.isArray(x));
const yesNo = (v: unknown): string => (v === true ? 'Yes' : 'No');
const joined = (v: unknown, by = '; '): string => list(v).map(text).filter((x) => x !== '').join(by);
const litres = (value: number | null | undefined): WorkbookValue => ({ number: value, format: 'litres' });
const signedLitres = (value: number | null | undefined): WorkbookValue => ({ number: value, format: 'signedLitres' });
const percent = (stored: unknown): WorkbookValue => ({ number: num(stored) === null ? null : (stored as number) / 100, format: 'percentage' });
const meter = (v: unknown): WorkbookValue => (num(v) === null ? text(v) : { number: v as number, format: 'meter' });
const threeDecimals = (value: number): string => fixedText(value, 3);
const byText = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0);

function periodText(period: ClaimPeriod | undefined): string {
  return period ? periodName(period) : '';
}

/** Litres from two sides compared exactly at three decimals. */
function sameLitres(a: number, b: number): boolean {
  const x = exactNumber(Number(a.toFixed(3)));
  const y = exactNumber(Number(b.toFixed(3)));
  return !!x && !!y && x.units * 10n ** BigInt(y.scale) === y.units * 10n ** BigInt(x.scale);
}

function sumLitres(values: readonly number[]): number {
  const ml = values.reduce((s, v) => s + Math.round(v * 1000), 0);
  return ml / 1000;
}

// ---- What every sheet reads ----

interface Facts {
  ctx: ExportContext;
  doc: DieselDocument;
  period: ClaimPeriod;
  mode: WorkbookMode;
  generatedAt: string;
  summary: ClaimSummary;
  blockers: string[];
  lines: Map<string, ReviewLine>;
  captureRowById: Map<string, Rec>;
  issueBySheetRowId: Map<string, LitreMovement>;
  tankName: (accountOrEntityId: string) => string;
  accountLabel: (accountId: string) => string;
  signoffs: SignoffEvent[];
  currentSignoff: SignoffEvent | null;
  vat201Reviews: Vat201ReviewEvent[];
  currentVat201: Vat201ReviewEvent | null;
  latestVat201: Vat201ReviewEvent | null;
}

function factsOf(ctx: ExportContext, mode: WorkbookMode, generatedAt: string): Facts {
  const doc = ctx.doc;
  const period = ctx.selectedPeriod!;
  const tanks = recs(doc.tanks);
  const accounts = doc.accounts;
  const tankName = (id: string) => {
    const byAccount = tanks.find((t) => t.accountId === id) ?? tanks.find((t) => t.id === id);
    if (byAccount && trimmed(byAccount.name) !== '') return text(byAccount.name);
    const account = accounts.find((a) => a.id === id);
    const byEntity = account ? tanks.find((t) => t.id === account.entityId) : undefined;
    return byEntity && trimmed(byEntity.name) !== '' ? text(byEntity.name) : id;
  };
  const accountLabel = (id: string) => {
    const account = accounts.find((a) => a.id === id);
    return account && trimmed(account.label) !== '' ? account.label : id;
  };
  const review = ctx.claimSummary.eligibilityReview;
  const signoffs = list(doc.eligibilitySignoffEvents).filter(isSignoffEvent).filter((e) => e.periodId === period.id);
  const vat201Reviews = list(doc.vat201ReviewEvents).filter(isVat201ReviewEvent).filter((e) => e.periodId === period.id);
  return {
    ctx,
    doc,
    period,
    mode,
    generatedAt,
    summary: ctx.claimSummary,
    blockers: exportBlockers(ctx),
    lines: new Map(review.lines.map((l) => [l.movement.id, l])),
    captureRowById: new Map(recs(doc.captureRows).map((r) => [text(r.id), r])),
    issueBySheetRowId: new Map(ctx.periodIssues.filter((m) => trimmed(m.sheetRowId) !== '').map((m) => [text(m.sheetRowId), m])),
    tankName,
    accountLabel,
    signoffs,
    currentSignoff: ctx.vat201Review.currentEligibilitySignoff,
    vat201Reviews,
    currentVat201: ctx.vat201Review.currentReview,
    latestVat201: ctx.vat201Review.latestReview,
  };
}

const reviewStamp = (current: boolean, initials: string, at: string) => `${current ? 'Current' : 'Stale'} — ${initials} — ${displayTime(at)}`;

function signoffText(f: Facts): string {
  if (f.currentSignoff) return reviewStamp(true, f.currentSignoff.reviewerInitials, f.currentSignoff.signedOffAt);
  const latest = f.signoffs[f.signoffs.length - 1];
  if (latest) return reviewStamp(f.summary.currentPeriodEligibilitySignedOff, latest.reviewerInitials, latest.signedOffAt);
  return 'Missing';
}

function vat201Text(f: Facts): string {
  const shown = f.currentVat201 ?? f.latestVat201;
  return shown ? reviewStamp(f.currentVat201 !== null, shown.reviewerInitials, shown.reviewedAt) : 'Missing';
}

function ratesText(calc: RateCalculation): string {
  return calc.slices.map((s) => `${periodDatesText(s)}: R ${fixedText(s.rate, 4)} / L${s.error ? ' — REVIEW' : ''}`).join('; ');
}

/** A row of two cells on a fill, the first bold (and coloured when asked). */
function flagRow(at: LayoutSheet, label: string, message: string, fill: string, colour?: string): void {
  const a = at.sheet.getCell(at.row, 1);
  const b = at.sheet.getCell(at.row, 2);
  a.value = label;
  b.value = message;
  a.font = colour ? { bold: true, color: { argb: colour } } : { bold: true };
  const solid: ExcelJS.Fill = { type: 'pattern', pattern: 'solid', fgColor: { argb: fill } };
  a.fill = solid;
  b.fill = solid;
  b.alignment = { wrapText: true, vertical: 'top' };
  at.row += 1;
}

// ---- 1. Cover ----

const CONTENTS: readonly (readonly [string, string])[] = [
  ['Claim Summary', 'Reviewed claim figures and exact litre/control reconciliations.'],
  ['VAT201 Support', 'Period-specific reviewed snapshot, readiness checks, accepted risks and blockers.'],
  ['Purchases', 'Period purchase register, values, destinations and evidence links.'],
  ['Tank Reconciliation', 'Accepted tank-week physical controls and signed variance treatment.'],
  ['Tank Movements', 'Chronological posted/void/reversal register with running tank balance.'],
  ['Weekly Sheets', 'Printed and internal weekly-sheet lifecycle, import and acknowledgement register.'],
  ['Issue Register', 'One row per posted period issue with system and human eligibility allocations.'],
  ['Eligibility History', 'Append-only item review event history and fingerprints.'],
  ['Period Sign-offs', 'Eligibility and VAT201 review history with snapshots and supersession.'],
  ['Exceptions & Risks', 'Period/unscoped exceptions, audit blockers and accepted-risk controls.'],
  ['Evidence Index', 'Local evidence paths, hashes, links, duplicates and provenance.'],
  ['Registers', 'Period-relevant tanks, assets, activities, operators and locations.'],
];

export const DRAFT_TITLE = 'DRAFT — NOT REVIEWED FOR SUBMISSION';
export const FINAL_TITLE = 'Ledvik Diesel Accountant Evidence Workbook';

function coverSheet(book: ExcelJS.Workbook, f: Facts): void {
  const at = startSheet(
    book,
    'Cover',
    f.mode === 'draft' ? DRAFT_TITLE : FINAL_TITLE,
    'Local-only working paper. No data is uploaded or submitted to SARS. Evidence paths refer to this computer and may not work elsewhere.',
  );
  const { doc, period, summary } = f;
  addFieldList(at, [
    ['Business name', doc.business.name],
    ['VAT number', doc.business.vatNumber],
    ['Sector', doc.business.sector],
    ['Selected period', periodText(period)],
    ['Period dates', period ? periodDatesText(period) : ''],
    ['Generated timestamp', dateTimeCell(f.generatedAt)],
    ['Workbook scope', 'Selected claim period; local evidence references only'],
    ['Document schema / workbook version', `${doc.schemaVersion} / ${WORKBOOK_VERSION}`],
    ['Period status', trimmed(period.status) !== '' ? period.status : 'No period selected'],
    ['Eligibility sign-off', signoffText(f)],
    ['VAT201 support review', vat201Text(f)],
    ['Dated refund rates (user-maintained)', ratesText(summary.rateCalculation)],
    ['Claim readiness', summary.claimReadinessStatus],
    ['Export classification', f.mode === 'draft' ? 'DRAFT — NOT FINAL' : 'FINAL REVIEWED WORKING PAPER'],
  ]);
  if (f.blockers.length > 0) {
    addSection(at, 'Prominent blockers and warnings');
    for (const message of f.blockers) flagRow(at, 'BLOCKER', message, FILLS.blocker, 'FF991B1B');
    at.row += 1;
  }
  if (f.ctx.supportRecords.evidence.some((e) => trimmed(e.record.localPath) !== '')) {
    flagRow(at, 'LOCAL PATH WARNING', 'The Evidence Index contains local managed paths. Copying this workbook does not copy the evidence files.', FILLS.warning);
    at.row += 1;
  }
  addSection(at, 'Workbook contents');
  addTable(at, ['Sheet', 'Purpose'], CONTENTS, [24, 90]);
}

// ---- 2. Claim Summary ----

const EXCLUDED_WORKING = new Set(['VAT201 adjustment basis', 'Calculation policy']);

function rateBlock(at: LayoutSheet, calc: RateCalculation): void {
  const rows = datedRateWorkingRows(calc);
  const shown = rows.filter(([field]) => !EXCLUDED_WORKING.has(field));
  const value = (field: string, v: string | number): WorkbookValue => {
    if (typeof v !== 'number') return v;
    if (field.includes('(R/L)')) return { number: v, format: 'rate' };
    if (/refund|rounding/i.test(field)) return { number: v, format: 'money' };
    return litres(v);
  };
  const table = addTable(at, ['Control / field', 'Value'], shown.map(([field, v]) => [field, value(field, v)]), [46, 36]);
  for (let r = table.firstRow; r <= table.lastRow; r += 1) {
    restyle(at.sheet.getCell(r, 1), { alignment: { wrapText: true, vertical: 'top' } });
    at.sheet.getRow(r).height = 32;
  }
  const noteRow = at.row - 1;
  at.sheet.mergeCells(noteRow, 1, noteRow, 5);
  const note = at.sheet.getCell(noteRow, 1);
  note.value = rows.filter(([field]) => EXCLUDED_WORKING.has(field)).map(([field, v]) => `${field}: ${v}`).join('\n');
  note.alignment = { wrapText: true, vertical: 'top' };
  note.font = { size: 10, color: { argb: 'FF52606D' } };
  at.sheet.getRow(noteRow).height = 100;
  at.row = noteRow + 2;
}

function resultRow(at: LayoutSheet, row: number, pass: boolean): void {
  const cell = at.sheet.getCell(row, 5);
  cell.value = pass ? 'PASS' : 'FAIL';
  restyle(cell, { fill: { type: 'pattern', pattern: 'solid', fgColor: { argb: pass ? FILLS.pass : FILLS.blocker } } });
}

/** The three exact controls: calculated side, shared figure, whether they are equal. */
export function reconciliationControls(summary: ClaimSummary): { control: string; calculated: number; shared: number; difference: number; pass: boolean; money: boolean }[] {
  const classified = sumLitres([summary.eligibleIssueLitres, summary.nonEligibleIssueLitres, summary.unresolvedIssueLitres]);
  const controlled = sumLitres([summary.controlledTankIssueLitres, summary.recordedKnownLossLitres, summary.unexplainedShortageLitres]);
  const calc = summary.rateCalculation;
  const sliceRefund = centsNumber(refundCents(calc.slices.map((s) => ({ ml: Math.round(s.eligibleIssueLitres * 1000), rate: s.rate }))));
  const litreRow = (control: string, calculated: number, shared: number) => ({
    control,
    calculated,
    shared,
    difference: Number((calculated - shared).toFixed(3)),
    pass: sameLitres(calculated, shared),
    money: false,
  });
  return [
    litreRow('Classified eligible + classified non-eligible + unresolved = allocated issues', classified, summary.allocatedIssueLitres),
    litreRow('Controlled issues + known losses + shortage = controlled outflow', controlled, summary.totalControlledTankOutflowLitres),
    {
      control: 'Sum of dated eligible allocations × rates = estimated refund',
      calculated: sliceRefund,
      shared: summary.estimatedRefundAmount,
      difference: Number((sliceRefund - summary.estimatedRefundAmount).toFixed(2)),
      pass: Math.round(sliceRefund * 100) === Math.round(summary.estimatedRefundAmount * 100),
      money: true,
    },
  ];
}

function gateBlock(at: LayoutSheet, f: Facts, heading: string): void {
  addSection(at, heading);
  addTable(
    at,
    ['Status', 'Detail'],
    f.blockers.length > 0 ? f.blockers.map((b) => ['BLOCKER', b]) : [['PASS', 'Current final export gate satisfied.']],
    [16, 100],
  );
}

function claimSummarySheet(book: ExcelJS.Workbook, f: Facts): void {
  const at = startSheet(book, 'Claim Summary', 'Claim Summary', 'Headline values come from the shared reviewed claim summary. Draft blockers are repeated below.');
  const c = f.summary;
  addSection(at, 'Claim for the selected period');
  addTable(
    at,
    ['Measure', 'Litres / amount'],
    [
      ['Total litres (allocated issues)', litres(c.allocatedIssueLitres)],
      ['Disallowable litres', litres(c.nonEligibleLitres)],
      ['Allowable litres', litres(c.eligibleIssueLitres)],
      ['Rate at period start (R per litre)', moneyCell(c.refundRate)],
      ['Claim', moneyCell(c.estimatedRefundAmount)],
    ],
    [36, 18],
  );
  addSection(at, 'Supporting figures');
  addFieldList(at, [
    ['Purchased litres', litres(c.totalPurchasedLitres)],
    ['Allocated issues', litres(c.allocatedIssueLitres)],
    ['Controlled-tank issues', litres(c.controlledTankIssueLitres)],
    ['Provisional / system eligible issues', litres(c.provisionalSystemEligibleIssueLitres)],
    ['Automatically classified 100% eligible', litres(c.automaticallyEligibleIssueLitres)],
    ['Automatically classified 0% eligible', litres(c.automaticallyNonEligibleIssueLitres)],
    ['Manually reviewed direct eligible', litres(c.reviewedEligibleIssueLitres)],
    ['Manually reviewed direct non-eligible', litres(c.reviewedNonEligibleIssueLitres)],
    ['Mixed eligible portion', litres(c.reviewedMixedEligibleLitres)],
    ['Mixed non-eligible portion', litres(c.reviewedMixedNonEligibleLitres)],
    ['Classified eligible issues', litres(c.eligibleIssueLitres)],
    ['Classified non-eligible issues', litres(c.nonEligibleIssueLitres)],
    ['Unreviewed litres', litres(c.unreviewedIssueLitres)],
    ['Stale-review litres', litres(c.staleReviewIssueLitres)],
    ['Unresolved / pending litres', litres(c.unresolvedIssueLitres)],
    ['Known losses', litres(c.recordedKnownLossLitres)],
    ['Unexplained shortage (positive excluded control)', litres(c.unexplainedShortageLitres)],
    ['Signed raw variance (physical minus expected)', signedLitres(c.signedTankVarianceLitres)],
    ['Surplus control', litres(c.tankSurplusLitres)],
    ['Controlled-tank outflow', litres(c.totalControlledTankOutflowLitres)],
    ['Total non-eligible', litres(c.nonEligibleLitres)],
    ['Rate at period start', moneyCell(c.refundRate)],
    ['Estimated refund', moneyCell(c.estimatedRefundAmount)],
    ['Claim readiness', c.claimReadinessStatus],
    ['Workbook state', f.mode === 'draft' ? DRAFT_TITLE : 'Final reviewed working paper'],
  ]);
  addSection(at, 'Dated rates and VAT201 adjustment working');
  rateBlock(at, c.rateCalculation);
  addSection(at, 'Exact reconciliation controls');
  const controls = reconciliationControls(c);
  const table = addTable(
    at,
    ['Control', 'Calculated side', 'Shared figure', 'Difference', 'Result'],
    controls.map((r) => {
      const cell = (v: number): WorkbookValue => (r.money ? moneyCell(v) : litres(v));
      return [r.control, cell(r.calculated), cell(r.shared), cell(r.difference), r.pass ? 'PASS' : 'FAIL'];
    }),
    [46, 18, 18, 16, 12],
  );
  controls.forEach((r, i) => resultRow(at, table.firstRow + i, r.pass));
  gateBlock(at, f, f.mode === 'draft' ? 'Draft blockers' : 'Final export gate');
}

// ---- 3. VAT201 Support ----

function vat201Sheet(book: ExcelJS.Workbook, f: Facts): void {
  const finalCurrent = f.mode === 'final' && f.currentVat201 !== null;
  const at = startSheet(
    book,
    'VAT201 Support',
    'VAT201 Support',
    finalCurrent
      ? 'Current period-specific reviewed support snapshot. No SARS field numbers are inferred.'
      : 'DRAFT / NOT FINAL — a current VAT201 support review is absent or stale.',
  );
  const v = f.ctx.vat201Review;
  const r = f.currentVat201 ?? f.latestVat201;
  const s: Partial<ClaimSummarySnapshot> = r?.claimSummarySnapshot ?? {};
  addFieldList(at, [
    ['Review status', VAT201_STATUS_TEXT[v.status].label],
    ['Current review', f.currentVat201 ? 'Yes' : 'No — draft/not final'],
    ['Reviewer', r?.reviewerInitials],
    ['Reviewed at', dateCell(r?.reviewedAt)],
    ['Review note', r?.note],
    ['Review event ID', r?.id],
    ['Eligibility sign-off event ID', r?.eligibilitySignoffEventId],
    ['Review fingerprint', r?.vat201Fingerprint],
    ['Rate at period start in reviewed snapshot', moneyCell(num(r?.refundRate))],
    ['Purchased litres in reviewed snapshot', litres(num(s.totalPurchasedLitres))],
    ['Allocated issue litres in reviewed snapshot', litres(num(s.allocatedIssueLitres))],
    ['Automatically eligible litres in reviewed snapshot', litres(num(s.automaticallyEligibleIssueLitres))],
    ['Automatically non-eligible litres in reviewed snapshot', litres(num(s.automaticallyNonEligibleIssueLitres))],
    ['Manually eligible litres in reviewed snapshot', litres(num(s.manuallyReviewedEligibleIssueLitres))],
    ['Manually non-eligible litres in reviewed snapshot', litres(num(s.manuallyReviewedNonEligibleIssueLitres))],
    ['Classified eligible litres in reviewed snapshot', litres(num(s.reviewedEligibleIssueLitres))],
    ['Classified non-eligible litres in reviewed snapshot', litres(num(s.reviewedNonEligibleIssueLitres))],
    ['Unresolved litres in reviewed snapshot', litres(num(s.unresolvedIssueLitres))],
    ['Known losses in reviewed snapshot', litres(num(s.recordedKnownLossLitres))],
    ['Shortage in reviewed snapshot', litres(num(s.unexplainedShortageLitres))],
    ['Surplus in reviewed snapshot', litres(num(s.tankSurplusLitres))],
    ['Signed variance in reviewed snapshot', signedLitres(num(s.signedTankVarianceLitres))],
    ['Estimated refund in reviewed snapshot', moneyCell(num(s.estimatedRefundAmount))],
  ]);
  const snapshotCalc = s.rateCalculation as Partial<RateCalculation> | undefined;
  if (snapshotCalc && typeof snapshotCalc === 'object' && Array.isArray(snapshotCalc.slices)) {
    addSection(at, 'Dated rate evidence captured by the review');
    rateBlock(at, {
      version: 1,
      complete: snapshotCalc.complete === true,
      estimatedRefundAmount: num(snapshotCalc.estimatedRefundAmount) ?? 0,
      slices: snapshotCalc.slices,
      errors: Array.isArray(snapshotCalc.errors) ? snapshotCalc.errors : [],
      roundingAdjustment: num(snapshotCalc.roundingAdjustment) ?? 0,
      vat201Adjustment: snapshotCalc.vat201Adjustment ?? null,
    });
  }
  addSection(at, 'Readiness checks captured by the review');
  const checks = r?.readinessSnapshot?.checks ?? v.readinessSnapshot.checks;
  addTable(at, ['Check ID', 'Passed', 'Failure severity', 'Detail'], recs(checks).map((c) => [text(c.id), c.passed === true ? 'PASS' : 'FAIL', text(c.failureSeverity), text(c.detail)]), [14, 12, 18, 48]);
  addSection(at, 'Accepted risks');
  addTable(at, ['Audit issue ID', 'Severity', 'Title', 'Reviewer note'], v.acceptedRisks.map((a) => [a.issueId, a.severity, a.title, a.reviewerNote]), [34, 14, 42, 75]);
  addSection(at, 'Unresolved blockers');
  addTable(at, ['Blocker ID', 'Non-bypassable', 'Detail'], v.blockers.map((b) => [b.id, yesNo(b.nonBypassable), b.message]), [30, 18, 100]);
  if (f.blockers.length > 0) gateBlock(at, f, f.mode === 'draft' ? 'Draft blockers' : 'Final export gate');
}

// ---- 4. Purchases ----

const moneyText = (v: unknown): number | null => {
  if (typeof v === 'number') return Number.isFinite(v) ? v : null;
  if (typeof v !== 'string' || v.trim() === '') return null;
  const n = Number(v);
  return Number.isFinite(n) ? n : null;
};

function centsOf(v: unknown): bigint {
  const n = moneyText(v);
  if (n === null) return 0n;
  const exact = exactNumber(n);
  if (!exact) return 0n;
  return exact.scale <= 2 ? exact.units * 10n ** BigInt(2 - exact.scale) : exact.units / 10n ** BigInt(exact.scale - 2);
}

function purchasesSheet(book: ExcelJS.Workbook, f: Facts): void {
  const at = startSheet(
    book,
    'Purchases',
    'Purchases',
    'Captured invoice values remain visible, including reversed purchases. TOTAL excludes fully reversed purchases; CAPTURED TOTAL includes them. Direct-to-asset routes retain their source IDs.',
  );
  const movements = f.doc.movements as unknown as LitreMovement[];
  const assets = recs(f.doc.assets);
  const destinationName = (kind: string, id: string) => {
    if (kind === 'tank') return f.tankName(id);
    const asset = assets.find((a) => a.id === id || a.accountId === id);
    return asset && trimmed(asset.name) !== '' ? text(asset.name) : id;
  };
  const rows: WorkbookValue[][] = [];
  let capturedMl = 0;
  const effective = [0n, 0n, 0n];
  const captured = [0n, 0n, 0n];
  const valueKeys = ['amountExVat', 'vatAmount', 'amountInclVat'] as const;
  for (const p of f.ctx.periodPurchases) {
    const status = purchaseReversalStatus({ id: text(p.id), litresMl: p.litresMl }, movements);
    const direct = p.destinationKind === 'direct_asset';
    const destinations = recs(p.destinations).map((d) => {
      const kind = text(d.kind);
      const id = trimmed(d.entityId) !== '' ? text(d.entityId) : text(d.accountId);
      const l = `${threeDecimals((num(d.litresMl) ?? 0) / 1000)} L`;
      if (kind === 'tank') return `Tank: ${destinationName('tank', id)} (${l})`;
      if (kind === 'direct_asset') return `DIRECT TO ASSET: ${destinationName('asset', id)} (${l})`;
      return `${kind}: ${id} (${l})`;
    });
    const problems: string[] = [];
    if (status !== 'none') problems.push(REVERSAL_STATUS_TEXT[status]);
    if (trimmed(p.date) === '') problems.push('Missing date');
    if (trimmed(p.supplier) === '') problems.push('Missing supplier');
    if (trimmed(p.invoiceNumber) === '') problems.push('Missing invoice');
    if (trimmed(p.sourceDocumentReference) === '' && trimmed(p.evidenceId) === '') problems.push('Missing evidence reference');
    if (destinations.length === 0 && trimmed(p.destinationKind) === '') problems.push('Missing destination');
    const ml = num(p.litresMl) ?? 0;
    capturedMl += ml;
    valueKeys.forEach((k, i) => (captured[i]! += centsOf(p[k])));
    if (status !== 'full') {
      valueKeys.forEach((k, i) => (effective[i]! += centsOf(p[k])));
    }
    rows.push([
      dateCell(text(p.date)),
      text(p.supplier),
      text(p.invoiceNumber),
      litresCell(num(p.litresMl)),
      moneyCell(moneyText(p.amountExVat)),
      moneyCell(moneyText(p.vatAmount)),
      moneyCell(moneyText(p.amountInclVat)),
      direct ? 'DIRECT TO ASSET' : text(p.destinationKind),
      destinations.join('; '),
      trimmed(p.evidenceId) !== '' ? text(p.evidenceId) : text(p.sourceDocumentReference),
      text(p.notes),
      problems.length > 0 ? problems.join('; ') : 'Valid',
      text(p.id),
    ]);
  }
  const totalRow = (label: string, litresValue: WorkbookValue, sums: bigint[], status: string): WorkbookValue[] => [
    '',
    label,
    '',
    litresValue,
    ...sums.map((c) => moneyCell(centsNumber(c))),
    '',
    '',
    '',
    '',
    status,
    '',
  ];
  if (rows.length > 0) {
    rows.push(totalRow('TOTAL', litres(f.summary.totalPurchasedLitres), effective, 'Effective totals: fully reversed purchases excluded'));
    rows.push(totalRow('CAPTURED TOTAL', litresCell(capturedMl), captured, 'Captured invoice totals including reversed purchases'));
  }
  addTable(
    at,
    ['Date', 'Supplier', 'Invoice', 'Litres', 'Value excl VAT', 'VAT', 'Value incl VAT', 'Destination type', 'Destination detail', 'Evidence reference', 'Notes', 'Validation / status', 'Source ID'],
    rows,
    [13, 22, 18, 14, 16, 14, 16, 18, 44, 26, 34, 28, 34],
  );
}

// ---- 5. Tank Reconciliation ----

function tankReconciliationSheet(book: ExcelJS.Workbook, f: Facts): void {
  const at = startSheet(
    book,
    'Tank Reconciliation',
    'Tank Reconciliation',
    'Accepted tank-week controls use the shared claim attribution rule: week-end in the selected period. Signed raw variance remains separate from positive excluded shortage and surplus.',
  );
  const weeks = f.doc.tankWeeks as unknown as TankWeek[];
  const movements = f.doc.movements as unknown as LitreMovement[];
  const sheets = recs(f.doc.sheets);
  const rows = (f.ctx.periodTankWeeks as unknown as TankWeek[]).map((week): WorkbookValue[] => {
    const accepted = typeof week.acceptedClosingMl === 'number' ? week.acceptedClosingMl : null;
    const asReconciled: TankWeek = accepted === null ? week : { ...week, physicalClosingMl: accepted };
    const r = reconcileTankWeek(f.doc.accounts, movements, asReconciled, previousTankWeek(weeks, week));
    const variance = r.varianceMl;
    const adjustments = currentAdjustments(movements, week);
    let status: string;
    if (accepted === null) status = 'Awaiting accepted physical closing';
    else if (r.physicalClosingMl !== accepted || variance !== r.postedVarianceAdjustmentMl || adjustments.length !== (variance === 0 ? 0 : 1)) status = 'Needs correction';
    else status = variance === 0 ? 'Balanced' : (variance ?? 0) < 0 ? 'Shortage recorded' : 'Surplus review';
    const sheet = sheets.find((s) => s.tankAccountId === week.tankAccountId && (s.identity as Rec | undefined)?.isoWeek === week.isoWeek);
    return [
      f.tankName(week.tankAccountId) || text(week.tankEntityId),
      week.isoWeek,
      litresCell(r.openingMl),
      litresCell(r.purchasesMl),
      litresCell(r.transfersInMl),
      litresCell(r.issuesMl),
      litresCell(r.transfersOutMl),
      litresCell(r.recordedLossesMl),
      litresCell(r.expectedClosingMl),
      accepted === null ? null : litresCell(accepted),
      variance === null ? null : signedLitresCell(variance),
      litresCell(variance !== null && variance < 0 ? -variance : 0),
      litresCell(variance !== null && variance > 0 ? variance : 0),
      signedLitresCell(r.postedVarianceAdjustmentMl),
      litresCell(r.finalLedgerClosingMl),
      status,
      sheet ? text((sheet.identity as Rec).sheetId) : '',
      text(week.acceptedBy),
      dateTimeCell(text(week.acceptedAt)),
      text(week.notes),
      week.id,
    ];
  });
  addTable(
    at,
    ['Tank', 'Week', 'Opening', 'Purchases', 'Transfers in', 'Issues', 'Transfers out', 'Known losses', 'Expected closing', 'Accepted physical closing', 'Signed raw variance', 'Shortage excluded', 'Surplus', 'Posted adjustment', 'Final ledger close', 'Status', 'Linked sheet', 'Accepted by', 'Accepted at', 'Acceptance notes', 'Tank-week ID'],
    rows,
    [22, 13, 13, 13, 13, 13, 13, 13, 16, 18, 16, 16, 13, 16, 16, 23, 27, 15, 19, 34, 32],
  );
}

// ---- 6. Tank Movements ----

function tankMovementsSheet(book: ExcelJS.Workbook, f: Facts): void {
  const at = startSheet(
    book,
    'Tank Movements',
    'Tank Movements',
    'Chronological selected-period ledger. Voided originals retain their original balance effect and matching reversals offset it once. Transaction dates determine scope; later reversal timestamps remain visible.',
  );
  const tankAccounts = new Set(f.doc.accounts.filter((a) => a.kind === 'tank').map((a) => a.id));
  const inPeriod = new Set(f.ctx.periodMovements.map((m) => m));
  const ordered = [...(f.doc.movements as unknown as LitreMovement[])].sort(
    (a, b) => byText(text(a.date), text(b.date)) || byText(text(a.createdAt), text(b.createdAt)) || byText(text(a.id), text(b.id)),
  );
  const balances = new Map<string, number>();
  const rows: WorkbookValue[][] = [];
  for (const m of ordered) {
    const ml = num(m.litresMl) ?? 0;
    const touched = [m.sourceAccountId, m.destinationAccountId].filter((id, i, all) => tankAccounts.has(id) && all.indexOf(id) === i);
    if (m.status !== 'draft') {
      if (tankAccounts.has(m.destinationAccountId)) balances.set(m.destinationAccountId, (balances.get(m.destinationAccountId) ?? 0) + ml);
      if (tankAccounts.has(m.sourceAccountId)) balances.set(m.sourceAccountId, (balances.get(m.sourceAccountId) ?? 0) - ml);
    }
    if (!inPeriod.has(m as unknown as Rec)) continue;
    for (const account of touched) {
      const out = account === m.sourceAccountId;
      rows.push([
        dateCell(m.date),
        dateTimeCell(trimmed(m.postedAt) !== '' ? m.postedAt : m.createdAt),
        f.tankName(account),
        m.type,
        f.accountLabel(m.sourceAccountId),
        f.accountLabel(m.destinationAccountId),
        litresCell(out ? 0 : ml),
        litresCell(out ? ml : 0),
        litresCell(balances.get(account) ?? 0),
        text(m.sheetId),
        text(m.purchaseId),
        text(m.tankWeekId),
        m.status,
        text(m.reversesMovementId),
        text(m.voidedByMovementId),
        dateTimeCell(text(m.voidedAt)),
        text(m.memo),
        m.id,
      ]);
    }
  }
  addTable(
    at,
    ['Date', 'Posted / created', 'Tank', 'Type', 'Source', 'Destination', 'Litres in', 'Litres out', 'Running balance', 'Sheet reference', 'Purchase reference', 'Tank-week reference', 'Status', 'Reverses movement', 'Voided by movement', 'Voided at', 'Notes', 'Source ID'],
    rows,
    [13, 19, 22, 16, 24, 24, 13, 13, 16, 27, 28, 28, 12, 30, 30, 19, 34, 34],
  );
}

// ---- 7. Weekly Sheets ----

const REVIEW_STATES = ['suggested', 'preserved', 'confirmed', 'corrected', 'unreadable'] as const;

function runFields(run: Rec): { scope: string; field: string; review: Rec }[] {
  const out: { scope: string; field: string; review: Rec }[] = [];
  for (const row of recs(run.rows)) {
    const fields = (row.fields ?? {}) as Rec;
    for (const [field, review] of Object.entries(fields)) if (review && typeof review === 'object') out.push({ scope: `row ${text(row.printedRowNumber)}`, field, review: review as Rec });
  }
  const close = (run.close ?? {}) as Rec;
  for (const [field, review] of Object.entries((close.fields ?? {}) as Rec)) if (review && typeof review === 'object') out.push({ scope: 'close', field, review: review as Rec });
  return out;
}

function weeklySheetsSheet(book: ExcelJS.Workbook, f: Facts): void {
  const at = startSheet(
    book,
    'Weekly Sheets',
    'Weekly Sheets',
    'Selected-period and explicitly document-wide/unscoped weekly-sheet controls. Import acknowledgements are provenance, not automatic eligibility.',
  );
  const scopedSheets = f.ctx.supportRecords.sheets;
  const scopedEvidence = f.ctx.supportRecords.evidence.map((e) => e.record);
  const periodRuns = f.ctx.periodWeeklyPdfImports;
  const allRuns = recs(f.doc.weeklyPdfImports);
  const tanks = recs(f.doc.tanks);
  const captureRows = recs(f.doc.captureRows);
  const movements = f.doc.movements as unknown as LitreMovement[];
  const tankWeeks = f.doc.tankWeeks as unknown as TankWeek[];
  const rows = scopedSheets.map(({ record: s, label, reason }): WorkbookValue[] => {
    const identity = (s.identity ?? {}) as Rec;
    const ids = [text(s.id), text(identity.sheetId)].filter((x) => x !== '');
    const runs = periodRuns.filter((r) => r.sheetId === s.id).sort((a, b) => byText(text(a.importedAt), text(b.importedAt)));
    const m = runs[runs.length - 1];
    const e = scopedEvidence.find((v) => ids.includes(text(v.sheetId)));
    const close = (s.closeBlock ?? {}) as Rec;
    const tank = tanks.find((t) => t.id === s.tankEntityId || t.accountId === s.tankAccountId);
    const week = tankWeeks.find((w) => w.tankAccountId === s.tankAccountId && w.isoWeek === identity.isoWeek);
    const recognition = (m?.recognition ?? {}) as Rec;
    const summary = (m?.recognitionSummary ?? {}) as Rec;
    const hash = m ? text(m.sha256) : text(e?.sha256);
    const sameHash = m && hash !== '' ? allRuns.filter((r) => r.sha256 === hash).length : 0;
    const ack = (m?.acknowledgement ?? null) as Rec | null;
    const states = m ? runFields(m).map((x) => text(x.review.reviewState)) : [];
    return [
      label,
      reason,
      text(s.id),
      text(identity.sheetId),
      tank ? text(tank.code) : text(identity.tankCode),
      text(identity.isoWeek),
      text(s.status),
      dateTimeCell(text(s.createdAt)),
      dateTimeCell(text(e?.createdAt)),
      dateTimeCell(text(m?.importedAt)),
      num(list(s.pages).length) ?? 0,
      yesNo(close.foremanSignaturePresent),
      litres(num(close.physicalClosingLitres)),
      yesNo(typeof week?.acceptedClosingMl === 'number'),
      captureRows.filter((r) => r.sheetId === s.id && r.voided !== true).length,
      litresCell(movements.filter((mv) => mv.status === 'posted' && ids.includes(text(mv.sheetId))).reduce((sum, mv) => sum + (num(mv.litresMl) ?? 0), 0)),
      text(m?.id),
      e ? text(e.id) : text(m?.evidenceId),
      hash,
      sameHash > 1 ? `Duplicate hash (${sameHash} imports)` : 'No duplicate hash',
      ack ? `${text(ack.reviewer)} — ${text(ack.acknowledgedAt)}` : '',
      trimmed(close.dipAt) !== '' ? `Dip ${text(close.dipAt)}` : '',
      text(m?.recognitionMode),
      m ? `${text(recognition.recognizerId)} ${text(recognition.recognizerVersion)} · ${text(recognition.runtime)} ${text(recognition.runtimeVersion)}` : '',
      text(recognition.modelSha256),
      recs(m?.pageProvenance)
        .map((p) => {
          const alignment = p.alignment as Rec | undefined;
          return `p${text(p.decodedPageNumber)} ${trimmed(alignment?.status) !== '' ? text(alignment!.status) : 'legacy/no alignment'}`;
        })
        .join('; '),
      m
        ? `aligned ${text(summary.pagesAligned)}; occupied ${text(summary.occupiedRows)}; suggested ${text(summary.suggestedFields)}; high ${text(summary.highConfidenceSuggestions)}; review ${text(summary.reviewRequiredFields)}; unreadable ${text(summary.unreadableFields)}`
        : '',
      num(recognition.recognitionDurationMs),
      joined(recognition.warnings),
      m ? REVIEW_STATES.map((state) => `${state} ${states.filter((x) => x === state).length}`).join('; ') : '',
    ];
  });
  addTable(
    at,
    ['Scope', 'Scope reason', 'Internal ID', 'Printed ID', 'Tank', 'Week', 'Status', 'Generated', 'Returned / evidence', 'Imported', 'Page count', 'Signature', 'Dip entered (L)', 'Dip accepted', 'Row count', 'Posted litres', 'Import run', 'Evidence', 'Hash', 'Duplicate / hash status', 'Acknowledgement', 'Notes', 'Recognition mode', 'Recognizer / runtime', 'Model SHA-256', 'Page alignment', 'Recognition summary', 'Recognition ms', 'Recognition warnings', 'Field review states'],
    rows,
    [20, 54, 30, 30, 14, 13, 14, 19, 19, 19, 11, 12, 15, 13, 11, 15, 30, 30, 44, 26, 46, 32, 24, 42, 66, 42, 58, 16, 72, 58],
  );

  addSection(at, 'Printed-row import, void and replacement provenance');
  const sheetIds = new Set(scopedSheets.map((s) => text(s.record.id)));
  const printedOf = new Map(scopedSheets.map((s) => [text(s.record.id), text((s.record.identity as Rec | undefined)?.sheetId)]));
  const scopedRows = captureRows
    .filter((r) => sheetIds.has(text(r.sheetId)))
    .sort((a, b) => byText(text(a.sheetId), text(b.sheetId)) || (num(a.rowNumber) ?? 0) - (num(b.rowNumber) ?? 0) || byText(text(a.id), text(b.id)));
  const rowNumberOf = new Map(captureRows.map((r) => [text(r.id), r.rowNumber]));
  addTable(
    at,
    ['Printed sheet', 'Printed row', 'Row state', 'Void initials', 'Replaces printed row', 'Date', 'Time', 'Asset', 'Litres', 'Meter / odometer', 'Activity', 'Operator', 'Location', 'Import run', 'Posted movement', 'Movement status', 'Capture source ID', 'Notes'],
    scopedRows.map((r): WorkbookValue[] => {
      const empty = ['date', 'time', 'assetCode', 'activityCode', 'operatorCode', 'locationCode'].every((k) => trimmed(r[k]) === '') && !num(r.litres) && num(r.meterReading) === null;
      const posted = f.issueBySheetRowId.get(text(r.id));
      return [
        printedOf.get(text(r.sheetId)) ?? '',
        num(r.rowNumber),
        r.voided === true ? 'VOID' : empty ? 'UNUSED' : 'ACTIVE',
        text(r.voidInitials),
        trimmed(r.replacesRowId) !== '' ? num(rowNumberOf.get(text(r.replacesRowId))) : null,
        dateCell(text(r.date)),
        text(r.time),
        text(r.assetCode),
        litres(num(r.litres)),
        num(r.meterReading),
        text(r.activityCode),
        text(r.operatorCode),
        text(r.locationCode),
        text(r.importRunId),
        posted?.id ?? '',
        posted?.status ?? '',
        text(r.id),
        text(r.notes),
      ];
    }),
    [16, 13, 13, 15, 22, 13, 11, 15, 14, 18, 15, 15, 15, 14, 14, 18, 14, 28],
  );

  addSection(at, 'Per-field local recognition and human-review provenance');
  const fieldRuns = allRuns
    .filter((r) => sheetIds.has(text(r.sheetId)))
    .sort((a, b) => byText(text(a.sheetId), text(b.sheetId)) || byText(text(a.importedAt), text(b.importedAt)));
  const fieldRows: WorkbookValue[][] = [];
  for (const run of fieldRuns) {
    for (const { scope, field, review } of runFields(run)) {
      const source = (review.source ?? {}) as Rec;
      const value = review.acceptedValue;
      fieldRows.push([
        text(run.id),
        text(run.printedSheetId),
        scope,
        field,
        num(source.pageNumber),
        text(source.region),
        text(review.rawSuggestion),
        typeof value === 'boolean' ? yesNo(value) : text(value),
        text(review.confidence),
        text(review.suggestionStatus),
        text(review.reviewState),
        text(review.reviewedBy),
        dateTimeCell(text(review.reviewedAt)),
        num(review.modelConfidence),
        num(review.domainConfidence),
        num(review.combinedConfidence),
        recs(review.alternatives)
          .map((a) => `${text(a.value)} (${Math.round((num(a.confidence) ?? 0) * 100)}% · ${text(a.source)})`)
          .join('; '),
        joined(review.validationWarnings),
        text(review.confidenceExplanation),
        text(review.cropHash),
        text((review as Rec).alignment),
        text(review.recognizerVersion),
        text(review.modelSha256),
        text(review.preprocessingVersion),
      ]);
    }
  }
  addTable(
    at,
    ['Import run', 'Printed sheet', 'Field scope', 'Field', 'Page', 'Source region', 'Raw model text', 'Current value', 'Confidence band', 'Suggestion status', 'Human review state', 'Reviewed by', 'Reviewed at', 'Model confidence', 'Domain confidence', 'Combined confidence', 'Alternatives', 'Validation warnings', 'Confidence explanation', 'Crop SHA-256', 'Alignment', 'Recognizer version', 'Model SHA-256', 'Preprocessing version'],
    fieldRows,
    [34, 30, 16, 24, 9, 52, 32, 24, 16, 24, 20, 18, 19, 18, 18, 18, 70, 70, 52, 66, 20, 26, 66, 34],
  );
}

// ---- 8. Issue Register ----

const ISSUE_HEADERS = ['Date', 'Litres', 'Tank', 'Asset code', 'Asset name', 'Asset type', 'Activity code', 'Activity name', 'Location', 'Operator', 'Meter', 'Sheet', 'System bucket', 'System reasons', 'Human decision', 'Current / stale / pending', 'Current eligible allocation', 'Current non-eligible allocation', 'Unresolved', 'Eligible percentage', 'Reviewer', 'Reviewed at', 'Review note', 'Batch ID', 'Movement / source ID'] as const;

function issueRegisterSheet(book: ExcelJS.Workbook, f: Facts): void {
  const at = startSheet(book, 'Issue Register', 'Issue Register', 'One row per posted selected-period issue. Current classified allocations come from the shared eligibility review engine.');
  const assets = recs(f.doc.assets);
  const activities = recs(f.doc.activities);
  const sheets = recs(f.doc.sheets);
  const report = new Map(f.summary.eligibilityReport.lines.map((l) => [l.movementId, l]));
  const rows = f.ctx.periodIssues.map((m): WorkbookValue[] => {
    const asset = assets.find((a) => a.accountId === m.destinationAccountId);
    const capture = f.captureRowById.get(text(m.sheetRowId));
    const activityCode = trimmed(m.activityCode) !== '' ? text(m.activityCode) : text(capture?.activityCode);
    const activity = activities.find((a) => a.id === m.activityId) ?? activities.find((a) => a.code === activityCode);
    const line = f.lines.get(m.id);
    const assessed = report.get(m.id);
    const shown = line ? (line.currentReview ?? line.latestReview) : null;
    const sheet = sheets.find((s) => s.id === m.sheetId);
    return [
      dateCell(m.date),
      litresCell(m.litresMl),
      f.tankName(m.sourceAccountId),
      text(asset?.code),
      text(asset?.name),
      text(asset?.assetType),
      activityCode,
      text(activity?.name),
      text(capture?.locationCode),
      trimmed(m.operatorCode) !== '' ? text(m.operatorCode) : text(capture?.operatorCode),
      meter(num(m.meterReading) ?? capture?.meterReading),
      sheet ? text((sheet.identity as Rec | undefined)?.sheetId) || text(m.sheetId) : text(m.sheetId),
      assessed ? assessed.bucket : 'pending_review',
      assessed ? assessed.failedTests.join('; ') : '',
      shown?.decision ?? '',
      line ? line.status : 'unreviewed',
      litresCell(line ? line.eligibleMl : 0),
      litresCell(line ? line.nonEligibleMl : 0),
      litresCell(line ? line.unresolvedMl : m.litresMl),
      percent(shown?.eligiblePercentage),
      shown?.reviewerInitials ?? '',
      dateTimeCell(shown?.reviewedAt),
      shown?.note ?? '',
      text(shown?.batchId),
      m.id,
    ];
  });
  if (rows.length > 0) {
    const total: WorkbookValue[] = ISSUE_HEADERS.map(() => null);
    total[1] = litres(f.summary.allocatedIssueLitres);
    total[2] = 'TOTAL';
    total[16] = litres(f.summary.eligibleIssueLitres);
    total[17] = litres(f.summary.nonEligibleIssueLitres);
    total[18] = litres(f.summary.unresolvedIssueLitres);
    total[22] = `Unresolved: ${threeDecimals(f.summary.unresolvedIssueLitres)} L`;
    rows.push(total);
  }
  addTable(at, ISSUE_HEADERS, rows, [13, 13, 20, 14, 24, 16, 17, 24, 16, 14, 13, 16, 18, 28, 20, 22, 16, 18, 14, 16, 13, 19, 28, 14, 14]);
}

// ---- 9. Eligibility History ----

function eligibilityHistorySheet(book: ExcelJS.Workbook, f: Facts): void {
  const at = startSheet(book, 'Eligibility History', 'Eligibility History', 'Append-only item review history for the selected period. Superseded and stale events remain visible.');
  const events = list(f.doc.eligibilityReviewEvents).filter(isReviewEvent).filter((e) => e.periodId === f.period.id);
  const statusOf = (e: ReviewEvent): string => {
    const line = f.lines.get(e.movementId);
    if (line?.currentReview?.id === e.id) return 'Current';
    if (line?.status === 'stale' && line.latestReview?.id === e.id) return 'Stale';
    return 'Superseded';
  };
  addTable(
    at,
    ['Period', 'Movement', 'Event', 'Prior event', 'Source', 'Batch ID', 'Decision', 'Percentage', 'Eligible', 'Non-eligible', 'Unresolved', 'Reviewer', 'Timestamp', 'Reason', 'System bucket', 'Failed checks / reasons', 'Current / stale / superseded', 'Trace', 'Full fingerprint'],
    events.map((e): WorkbookValue[] => [
      e.periodId,
      e.movementId,
      e.id,
      text(e.priorReviewEventId),
      e.source,
      text(e.batchId),
      e.decision,
      percent(e.eligiblePercentage),
      litresCell(e.eligibleMl),
      litresCell(e.nonEligibleMl),
      litresCell(e.unresolvedMl),
      e.reviewerInitials,
      dateTimeCell(e.reviewedAt),
      e.note,
      e.systemBucket,
      e.systemReasons.join('; '),
      statusOf(e),
      e.reviewInputFingerprint.slice(0, 48),
      e.reviewInputFingerprint,
    ]),
    [30, 32, 32, 32, 12, 28, 21, 14, 14, 16, 14, 13, 19, 40, 18, 52, 25, 50, 90],
  );
}

// ---- 10. Period Sign-offs ----

function historyStatus<E extends { id: string }>(events: readonly E[], event: E, current: E | null): string {
  if (current?.id === event.id) return 'Current';
  return events[events.length - 1] === event ? 'Stale' : 'Superseded';
}

function signoffsSheet(book: ExcelJS.Workbook, f: Facts): void {
  const at = startSheet(book, 'Period Sign-offs', 'Period Sign-offs', 'Append-only eligibility sign-off and VAT201 review history for the selected period.');
  addSection(at, 'Eligibility sign-off history');
  addTable(
    at,
    ['Reviewer', 'Date', 'Note', 'Status', 'Automatic eligible', 'Automatic non-eligible', 'Manual eligible', 'Manual non-eligible', 'Classified eligible', 'Classified non-eligible', 'Unresolved', 'Known losses', 'Shortage', 'Signed variance', 'Prior event', 'Accepted-risk count', 'Event ID'],
    f.signoffs.map((e): WorkbookValue[] => {
      const s = e.snapshot as unknown as Rec;
      const ml = (k: string) => num(s[k]) ?? 0;
      const controls = (s.controls ?? {}) as Rec;
      const autoEligible = ml('automaticallyEligibleMl');
      const autoNon = ml('automaticallyNonEligibleMl');
      const manualEligible = ml('reviewedEligibleMl') + ml('reviewedMixedEligibleMl');
      const manualNon = ml('reviewedNonEligibleMl') + ml('reviewedMixedNonEligibleMl');
      return [
        e.reviewerInitials,
        dateTimeCell(e.signedOffAt),
        e.note,
        historyStatus(f.signoffs, e, f.currentSignoff),
        litresCell(autoEligible),
        litresCell(autoNon),
        litresCell(manualEligible),
        litresCell(manualNon),
        litresCell(autoEligible + manualEligible),
        litresCell(autoNon + manualNon),
        litresCell(ml('unresolvedMl')),
        litresCell(num(controls.recordedKnownLossMl)),
        litresCell(num(controls.unexplainedShortageMl)),
        signedLitresCell(num(controls.signedTankVarianceMl)),
        text(e.priorSignoffEventId),
        null,
        e.id,
      ];
    }),
    [14, 19, 42, 16, 17, 19, 17, 19, 17, 19, 14, 14, 14, 16, 32, 18, 34],
  );
  addSection(at, 'VAT201 review history');
  addTable(
    at,
    ['Reviewer', 'Date', 'Note', 'Status', 'Automatic eligible', 'Automatic non-eligible', 'Manual eligible', 'Manual non-eligible', 'Classified eligible', 'Classified non-eligible', 'Unresolved', 'Estimated refund', 'Prior event', 'Eligibility sign-off', 'Accepted-risk count', 'Event ID'],
    f.vat201Reviews.map((e): WorkbookValue[] => {
      const s = e.claimSummarySnapshot;
      return [
        e.reviewerInitials,
        dateTimeCell(e.reviewedAt),
        e.note,
        historyStatus(f.vat201Reviews, e, f.currentVat201),
        litres(num(s.automaticallyEligibleIssueLitres)),
        litres(num(s.automaticallyNonEligibleIssueLitres)),
        litres(num(s.manuallyReviewedEligibleIssueLitres)),
        litres(num(s.manuallyReviewedNonEligibleIssueLitres)),
        litres(num(s.reviewedEligibleIssueLitres)),
        litres(num(s.reviewedNonEligibleIssueLitres)),
        litres(num(s.unresolvedIssueLitres)),
        moneyCell(num(s.estimatedRefundAmount)),
        text(e.priorVat201ReviewEventId),
        e.eligibilitySignoffEventId,
        recs(e.auditSnapshot?.issues).filter((i) => i.status === 'AcceptedRisk').length,
        e.id,
      ];
    }),
    [14, 19, 42, 16, 17, 19, 17, 19, 17, 19, 14, 18, 32, 32, 18, 34],
  );
}

// ---- 11. Exceptions & Risks ----

function exceptionsSheet(book: ExcelJS.Workbook, f: Facts): void {
  const at = startSheet(
    book,
    'Exceptions & Risks',
    'Exceptions & Risks',
    'Selected-period and explicitly document-wide/unscoped exceptions plus generated audit issues. A resolved variance control never reclassifies shortage litres as eligible.',
  );
  const overrides = overridesOf(f.doc.auditOverrides);
  const rows: WorkbookValue[][] = f.ctx.supportRecords.exceptions.map(({ record: e, label, reason }) => {
    const resolutions = recs(e.resolutions);
    const last = resolutions[resolutions.length - 1];
    const related = trimmed(e.relatedMovementId) || trimmed(e.relatedSheetId) || trimmed(e.relatedTankWeekId);
    return [text(e.id), '', text(e.kind), text(e.title), text(e.detail), related, text(e.status), text(last?.by), text(last?.reason), dateTimeCell(text(e.updatedAt)), text(last?.action), label, reason];
  });
  for (const issue of f.ctx.auditIssues) {
    const override = overrides.get(issue.id);
    rows.push([
      issue.id,
      issue.severity,
      issue.category,
      issue.title,
      issue.explanationPlainEnglish,
      `${issue.relatedRecordType}: ${issue.relatedRecordId}`,
      issue.status,
      override?.status ?? '',
      override?.reviewerNote ?? '',
      null,
      issue.suggestedAction,
      'Selected-period audit',
      '',
    ]);
  }
  addTable(
    at,
    ['Exception / audit ID', 'Severity', 'Category', 'Title', 'Explanation', 'Related record', 'Status', 'Reviewer override', 'Accepted-risk / resolution note', 'Updated', 'Action', 'Scope', 'Scope reason'],
    rows,
    [36, 13, 20, 38, 80, 42, 18, 22, 52, 19, 60, 24, 70],
  );
}

// ---- 12. Evidence Index ----

function evidenceSheet(book: ExcelJS.Workbook, f: Facts): void {
  const at = startSheet(
    book,
    'Evidence Index',
    'Evidence Index',
    'Paths are local references and may not work on another machine. The workbook indexes evidence; it does not embed PDF binaries.',
  );
  const hashCount = new Map<string, number>();
  for (const v of recs(f.doc.evidence)) if (trimmed(v.sha256) !== '') hashCount.set(text(v.sha256), (hashCount.get(text(v.sha256)) ?? 0) + 1);
  const runs = recs(f.doc.weeklyPdfImports);
  const rows = f.ctx.supportRecords.evidence.map(({ record: v, label, reason }): WorkbookValue[] => {
    const id = text(v.id);
    const ownRuns = runs.filter((r) => r.evidenceId === id || (trimmed(v.importRunId) !== '' && r.id === v.importRunId)).sort((a, b) => byText(text(a.importedAt), text(b.importedAt)));
    const i = ownRuns[ownRuns.length - 1];
    const path = text(v.localPath);
    const fileName = path.split(/[\\/]/).pop() ?? '';
    const superseded = v.status === 'superseded';
    const status = superseded
      ? `Superseded ${text(v.supersededAt).slice(0, 10)} — ${trimmed(v.supersededReason) !== '' ? text(v.supersededReason) : 'corrected'}${trimmed(v.supersededByEvidenceId) !== '' ? ` (replaced by ${text(v.supersededByEvidenceId)})` : ''}`
      : 'Active';
    const hash = trimmed(v.sha256) !== '' ? text(v.sha256) : text(i?.sha256);
    const sameHash = hash !== '' ? (hashCount.get(hash) ?? 0) : 0;
    const duplicate = sameHash > 1 ? `Duplicate hash (${sameHash})` : list(v.qualityWarnings).includes('duplicate_page') ? 'Duplicate page warning' : 'No duplicate indicated';
    const ack = (i?.acknowledgement ?? null) as Rec | null;
    let identity: string;
    if (v.identitySource === 'pdf_decoded') identity = 'Identity read from the PDF (QR verified)';
    else if (v.identitySource === 'unverified') identity = 'Identity unverified — user-asserted';
    else if (trimmed(v.sheetId) !== '' && (trimmed(v.isoWeek) !== '' || trimmed(i?.printedSheetId) !== '')) {
      const pages = recs(i?.pageProvenance);
      identity =
        pages.length > 0
          ? pages.map((p) => `file ${text(p.filePageNumber)}→form ${text(p.decodedPageNumber)} (${text(p.identitySource)}, ${text(p.renderDpi)} DPI, ${text(p.rotationDegrees)}°)`).join('; ')
          : 'Linked identity recorded (legacy import without page map)';
    } else identity = 'No linked weekly identity';
    return [
      id,
      text(v.kind),
      status,
      trimmed(v.originalFilename) !== '' ? text(v.originalFilename) : fileName,
      fileName,
      path,
      f.ctx.periodPurchases.filter((p) => p.evidenceId === id).map((p) => text(p.id)).join('; '),
      text(v.sheetId),
      i ? text(i.id) : text(v.importRunId),
      list(v.pageNumbers).length > 0 ? joined(v.pageNumbers, ', ') : text(v.pageNumber),
      num(v.sizeBytes) ?? num(i?.sizeBytes),
      hash,
      dateTimeCell(text(v.createdAt)),
      dateTimeCell(text(i?.importedAt)),
      null,
      path !== '' ? 'Managed local reference' : 'No managed file path',
      duplicate,
      ack ? `${text(ack.statement)} ${text(ack.reviewer)} — ${text(ack.acknowledgedAt)}` : '',
      identity,
      text(v.notes),
      label,
      reason,
    ];
  });
  addTable(
    at,
    ['Evidence ID', 'Type', 'Record status', 'Original filename', 'Managed filename', 'Managed local path', 'Linked purchase', 'Linked sheet', 'Linked import', 'Pages', 'Size bytes', 'SHA-256', 'Recorded at', 'Imported at', 'Original path retained', 'Immutable-copy status', 'Duplicate status', 'Acknowledgement / provenance', 'Identity verification', 'Notes', 'Scope', 'Scope reason'],
    rows,
    [34, 18, 30, 32, 32, 70, 32, 32, 32, 12, 14, 66, 19, 19, 24, 25, 25, 80, 34, 44, 24, 74],
  );
}

// ---- 13. Registers ----

function registersSheet(book: ExcelJS.Workbook, f: Facts): void {
  const at = startSheet(
    book,
    'Registers',
    'Registers',
    'Compact setup registers limited to records used by the selected-period movements, purchases, sheets or tank-week controls.',
  );
  const accounts = new Set<string>();
  for (const m of f.ctx.periodMovements) {
    accounts.add(text(m.sourceAccountId));
    accounts.add(text(m.destinationAccountId));
  }
  for (const p of f.ctx.periodPurchases) for (const d of recs(p.destinations)) accounts.add(text(d.accountId ?? d.entityId));
  const tankEntities = new Set<string>([
    ...f.ctx.periodTankWeeks.map((w) => text(w.tankEntityId)),
    ...f.ctx.supportRecords.sheets.map((s) => text(s.record.tankEntityId)),
  ]);
  const tanks = recs(f.doc.tanks).filter((t) => tankEntities.has(text(t.id)) || accounts.has(text(t.accountId)) || accounts.has(text(t.id)));
  const assets = recs(f.doc.assets).filter((a) => accounts.has(text(a.accountId)));
  const activityCodes = new Set<string>();
  const operatorCodes = new Set<string>();
  const locationCodes = new Set<string>(tanks.map((t) => text(t.location)));
  for (const m of f.ctx.periodIssues) {
    activityCodes.add(text(m.activityCode));
    operatorCodes.add(text(m.operatorCode));
    const row = f.captureRowById.get(text(m.sheetRowId));
    if (row) {
      activityCodes.add(text(row.activityCode));
      operatorCodes.add(text(row.operatorCode));
      locationCodes.add(text(row.locationCode));
    }
  }
  const activityIds = new Set(f.ctx.periodIssues.map((m) => text(m.activityId)));
  const used = (codes: Set<string>, r: Rec) => trimmed(r.code) !== '' && codes.has(text(r.code));
  addSection(at, 'Tanks');
  addTable(at, ['ID', 'Code', 'Name', 'Location', 'Capacity (L)', 'Account ID', 'Active'], tanks.map((t) => [text(t.id), text(t.code), text(t.name), text(t.location), litres(num(t.capacityLitres)), text(t.accountId), yesNo(t.active !== false)]), [30, 14, 26, 28, 16, 28, 10]);
  addSection(at, 'Assets');
  addTable(at, ['ID', 'Code', 'Name', 'Type', 'Default use', 'Account ID', 'Active'], assets.map((a) => [text(a.id), text(a.code), text(a.name), text(a.assetType), text(a.defaultUsage), text(a.accountId), yesNo(a.active !== false)]), [30, 14, 26, 18, 24, 28, 10]);
  addSection(at, 'Activities');
  addTable(
    at,
    ['ID', 'Code', 'Name', 'Default eligibility treatment', 'Active'],
    recs(f.doc.activities)
      .filter((a) => used(activityCodes, a) || activityIds.has(text(a.id)))
      .map((a) => [text(a.id), text(a.code), text(a.name), activityLabels[resolvedTreatment(a)], yesNo(a.active !== false)]),
    [30, 14, 30, 34, 10],
  );
  const codeTable = (heading: string, records: Rec[], codes: Set<string>) => {
    addSection(at, heading);
    addTable(at, ['ID', 'Code', 'Name', 'Active'], records.filter((r) => used(codes, r)).map((r) => [text(r.id), text(r.code), text(r.name), yesNo(r.active !== false)]), [30, 14, 30, 10]);
  };
  codeTable('Operators', recs(f.doc.operators), operatorCodes);
  codeTable('Locations', recs(f.doc.locations), locationCodes);
}

// ---- The workbook ----

/** The facts a workbook was built on, as "<version>:<canonical JSON>". */
export function documentWorkbookInputFingerprint(ctx: ExportContext, mode: WorkbookMode): string {
  const periodId = ctx.selectedPeriod?.id;
  const ofPeriod = (events: unknown[]) => events.filter((e) => (e as { periodId?: unknown } | null)?.periodId === periodId);
  const { generatedAt: _omitted, ...summary } = ctx.claimSummary;
  return `${WORKBOOK_VERSION}:${canonicalJson({
    mode,
    schemaVersion: ctx.doc.schemaVersion,
    business: ctx.doc.business,
    period: ctx.selectedPeriod ?? null,
    summary,
    purchases: ctx.periodPurchases,
    movements: ctx.periodMovements,
    tankWeeks: ctx.periodTankWeeks,
    weeklyPdfImports: ctx.periodWeeklyPdfImports,
    evidence: ctx.supportRecords.evidence.map((e) => e.record),
    sheets: ctx.supportRecords.sheets.map((s) => s.record),
    exceptions: ctx.supportRecords.exceptions.map((e) => e.record),
    eligibilityReviewEvents: ofPeriod(list(ctx.doc.eligibilityReviewEvents)),
    eligibilitySignoffEvents: ofPeriod(list(ctx.doc.eligibilitySignoffEvents)),
    vat201ReviewEvents: ofPeriod(list(ctx.doc.vat201ReviewEvents)),
  })}`;
}

/** The final gate's first message, or null when a build of this mode may go ahead. */
export function workbookRefusal(ctx: ExportContext, mode: WorkbookMode): string | null {
  if (mode === 'final') {
    const blockers = exportBlockers(ctx);
    if (blockers.length > 0) return blockers[0]!;
  }
  return ctx.selectedPeriod ? null : NO_PERIOD_FOR_WORKBOOK;
}

/** The thirteen sheets of the period's workbook; a final build refuses while the gate is shut. */
export function buildDocumentWorkbook(ctx: ExportContext, options: DocumentWorkbookOptions = {}): ExcelJS.Workbook {
  const mode = options.mode ?? 'final';
  const refusal = workbookRefusal(ctx, mode);
  if (refusal) throw new Error(refusal);
  const generatedAt = options.generatedAt ?? ctx.generatedAt;
  const f = factsOf(ctx, mode, generatedAt);
  const book = new ExcelJS.Workbook();
  setWorkbookProperties(book, generatedAt, periodText(f.period));
  coverSheet(book, f);
  claimSummarySheet(book, f);
  vat201Sheet(book, f);
  purchasesSheet(book, f);
  tankReconciliationSheet(book, f);
  tankMovementsSheet(book, f);
  weeklySheetsSheet(book, f);
  issueRegisterSheet(book, f);
  eligibilityHistorySheet(book, f);
  signoffsSheet(book, f);
  exceptionsSheet(book, f);
  evidenceSheet(book, f);
  registersSheet(book, f);
  return book;
}

/** The workbook's file bytes, every entry stamped with the generation time. */
export async function buildDocumentWorkbookBytes(ctx: ExportContext, options: DocumentWorkbookOptions = {}): Promise<Uint8Array> {
  const book = buildDocumentWorkbook(ctx, options);
  return packDocumentWorkbook(book, options.generatedAt ?? ctx.generatedAt);
}

// ---- The export ----

export interface WorkbookExportOptions {
  mode?: WorkbookMode;
  /** The native save (bytes, suggested name) → the saved path or null on cancel; none in a plain browser. */
  saveNative?: ((bytes: Uint8Array, suggestedName: string) => Promise<string | null>) | null;
  /** The page's download, for a plain browser. */
  download?: (bytes: Uint8Array, fileName: string, type: string) => void;
  now?: () => Date;
}

export interface WorkbookExportResult {
  filename: string;
  mode: WorkbookMode;
  generatedAt: string;
  workbookInputFingerprint: string;
  cancelled?: true;
  savedPath?: string | null;
}

/** Builds the period's workbook and saves it: natively when the desktop program offers it, else as a download. */
export async function exportDocumentExcelWorkbook(ctx: ExportContext, options: WorkbookExportOptions = {}): Promise<WorkbookExportResult> {
  const mode = options.mode ?? 'final';
  const refusal = workbookRefusal(ctx, mode);
  if (refusal) throw new Error(refusal);
  const generatedAt = (options.now ?? (() => new Date()))().toISOString();
  const period = ctx.selectedPeriod!;
  const filename = documentWorkbookFilename({ businessName: ctx.doc.business.name, period, mode });
  const workbookInputFingerprint = documentWorkbookInputFingerprint(ctx, mode);
  const bytes = await buildDocumentWorkbookBytes(ctx, { mode, generatedAt });
  const base = { filename, mode, generatedAt, workbookInputFingerprint };
  if (options.saveNative) {
    const savedPath = await options.saveNative(bytes, filename);
    return savedPath === null ? { ...base, cancelled: true } : { ...base, savedPath };
  }
  if (bytes.byteLength === 0) throw new Error(NO_WORKBOOK_DATA);
  if (!options.download) throw new Error(WORKBOOK_FAILED);
  options.download(bytes, filename, WORKBOOK_MIME_TYPE);
  return { ...base, savedPath: null };
}

/** The event a successful export records. */
export function workbookExportEvent(ctx: ExportContext, result: WorkbookExportResult): ClaimSupportExportEvent {
  const c = ctx.claimSummary;
  const snapshot = claimSummarySnapshot(c);
  const periodId = ctx.selectedPeriod?.id ?? '';
  return {
    id: exportEventId(result.generatedAt, periodId),
    periodId,
    mode: result.mode,
    exportedAt: result.generatedAt,
    eligibilitySignoffEventId: ctx.vat201Review.currentEligibilitySignoff?.id ?? null,
    vat201ReviewEventId: ctx.vat201Review.currentReview?.id ?? null,
    summarySnapshot: {
      totalPurchasedLitres: c.totalPurchasedLitres,
      allocatedIssueLitres: c.allocatedIssueLitres,
      automaticallyEligibleIssueLitres: c.automaticallyEligibleIssueLitres,
      automaticallyNonEligibleIssueLitres: c.automaticallyNonEligibleIssueLitres,
      manuallyReviewedEligibleIssueLitres: snapshot.manuallyReviewedEligibleIssueLitres,
      manuallyReviewedNonEligibleIssueLitres: snapshot.manuallyReviewedNonEligibleIssueLitres,
      reviewedEligibleIssueLitres: c.eligibleIssueLitres,
      reviewedNonEligibleIssueLitres: c.nonEligibleIssueLitres,
      unresolvedIssueLitres: c.unresolvedIssueLitres,
      recordedKnownLossLitres: c.recordedKnownLossLitres,
      unexplainedShortageLitres: c.unexplainedShortageLitres,
      signedTankVarianceLitres: c.signedTankVarianceLitres,
      totalControlledTankOutflowLitres: c.totalControlledTankOutflowLitres,
      refundRate: c.refundRate,
      estimatedRefundAmount: c.estimatedRefundAmount,
      rateCalculation: c.rateCalculation,
    },
    filename: result.filename,
    workbookInputFingerprint: result.workbookInputFingerprint,
  };
}

// ---- From the exports page ----

export interface WorkbookExportRun extends WorkbookExportOptions {
  doc: DieselDocument;
  mode: WorkbookMode;
  updateDoc: (change: (latest: DieselDocument) => DieselDocument) => void;
}

export type WorkbookExportOutcome = { ok: true; message: string; recorded: boolean } | { ok: false; message: string };

/**
 * One export as the exports page runs it: built, saved, and only then its
 * event appended by one document update; a cancel or a failure records nothing.
 */
export async function runWorkbookExport({ doc, mode, updateDoc, now = () => new Date(), ...save }: WorkbookExportRun): Promise<WorkbookExportOutcome> {
  try {
    const ctx = buildExportContext(doc, now());
    const result = await exportDocumentExcelWorkbook(ctx, { ...save, mode, now });
    if (result.cancelled) return { ok: true, message: WORKBOOK_CANCELLED, recorded: false };
    const event = workbookExportEvent(ctx, result);
    updateDoc((latest) => recordWorkbookExport(latest, event));
    return { ok: true, message: workbookExportedText(result.filename, result.savedPath ?? null, mode, ctx.selectedPeriod?.status ?? null), recorded: true };
  } catch (error) {
    const message = error instanceof Error ? error.message : '';
    return { ok: false, message: message.trim() !== '' ? message : WORKBOOK_FAILED };
  }
}
