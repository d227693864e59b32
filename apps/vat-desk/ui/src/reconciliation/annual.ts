// The financial year of one client: which period records the year holds
// and which it lacks, the year's VAT201 totals (a blank box never counts as
// nil unless the formula reads it so or a preparer confirmed it), the four
// comparisons with the annual financial records, and the one status of the
// annual working paper with its reasons and open steps. Only the annual
// record is stored; everything here is recomputed from the client.

import { centTolerance, roundToCents } from '../vat201/amounts';
import { boxField, vat201Boxes, type Vat201BoxField, type Vat201Values } from '../vat201/boxes';
import { vat201ReviewItems } from '../period_import/periodImport';
import {
  emptyAnnualReconciliation,
  localUser,
  nowStamp,
  type AnnualReconciliation,
  type AnnualReconcilingItem,
  type BlankBoxConfirmation,
  type FinancialStatementInputs,
  type VatClient,
  type VatPeriod,
} from '../document/document';
import { biMonthlyPeriodCodes, financialYearMonths } from '../periods/periods';
import { isMaterial, reconcilePeriod, warningAmount, type PeriodReconciliation } from './period';

/** The twelve month codes of the financial year, oldest first. */
export const financialYearPeriodCodes = financialYearMonths;
export { biMonthlyPeriodCodes };

/** The return's own totals: never confirmable as nil. */
export const returnTotalBoxes: readonly string[] = ['13', '19', '20', '38'];

const finite = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);
const blankText = (v: unknown) => typeof v !== 'string' || v.trim() === '';
const unique = <T>(list: readonly T[]): T[] => [...new Set(list)];
const sorted = (codes: Iterable<string>): string[] => [...codes].sort();

// ---- Scope and coverage -------------------------------------------------------------------------

export interface AnnualCoverage {
  expectedPeriodCodes: string[];
  expectedPeriods: number;
  importedPeriodCodes: string[];
  importedPeriods: number;
  missingPeriodCodes: string[];
  duplicatePeriodCodes: string[];
  unexpectedPeriodCodes: string[];
  excludedPeriodCodes: string[];
  periodsWithReviewItems: string[];
  periodsWithReviewItemDetails: string[];
  reconciledPeriodCodes: string[];
  incompletePeriodCodes: string[];
  startedIncompletePeriodCodes: string[];
  customScope: boolean;
}

export interface AnnualPeriodRow {
  period: VatPeriod;
  computed: PeriodReconciliation;
}

export interface AnnualScope {
  effectivePeriods: VatPeriod[];
  periodRows: AnnualPeriodRow[];
  coverage: AnnualCoverage;
}

const openStatuses: readonly string[] = ['Review required', 'Component mismatch', 'Unexplained difference'];

/** The period records of the financial year and what the year has, lacks and must review. */
export function computeAnnualScope(client: VatClient): AnnualScope {
  const window = financialYearPeriodCodes(client.financialYear, client.financialYearEndMonth);
  const inWindow = new Set(window);
  const cycle =
    client.periodType === 'monthly' ? window : client.periodType === 'bi-monthly' ? biMonthlyPeriodCodes(client.financialYear, client.financialYearEndMonth) : [];
  const custom = client.periodType === 'custom';

  const inYear = client.periods.filter((p) => inWindow.has(p.periodCode));
  const excludedPeriodCodes = sorted(new Set(client.periods.filter((p) => !inWindow.has(p.periodCode)).map((p) => p.periodCode)));
  const byCode = new Map<string, VatPeriod[]>();
  for (const p of inYear) byCode.set(p.periodCode, [...(byCode.get(p.periodCode) ?? []), p]);

  const expectedPeriodCodes = custom ? sorted(byCode.keys()) : [...cycle];
  const duplicatePeriodCodes = sorted([...byCode].filter(([, list]) => list.length > 1).map(([code]) => code));
  const inCycle = new Set(cycle);
  const unexpectedPeriodCodes = custom ? [] : sorted([...byCode.keys()].filter((code) => !inCycle.has(code)));

  const periodRows: AnnualPeriodRow[] = inYear
    .filter((p) => byCode.get(p.periodCode)!.length === 1)
    .map((period) => ({ period, computed: reconcilePeriod(period, client.vatNumber) }));
  const effectivePeriods = periodRows.filter((r) => r.period.vat201Imported).map((r) => r.period);

  const importedPeriodCodes = sorted([...byCode].filter(([, list]) => list.some((p) => p.vat201Imported)).map(([code]) => code));
  const imported = new Set(importedPeriodCodes);
  const missingPeriodCodes = expectedPeriodCodes.filter((code) => !imported.has(code));

  const periodsWithReviewItems: string[] = [];
  const periodsWithReviewItemDetails: string[] = [];
  for (const { period, computed } of periodRows) {
    const open = vat201ReviewItems(period).filter((i) => !i.resolved && !i.accepted);
    if (!openStatuses.includes(computed.derivedStatus) && open.length === 0) continue;
    periodsWithReviewItems.push(period.periodCode);
    const labels = unique(open.map((i) => (i.boxCode === null ? 'source warning' : `Box ${i.boxCode}`)));
    periodsWithReviewItemDetails.push(labels.length === 0 ? period.periodCode : `${period.periodCode} (${labels.join(', ')})`);
  }
  const rowCodes = (keep: (r: AnnualPeriodRow) => boolean) => periodRows.filter(keep).map((r) => r.period.periodCode);
  const incomplete = (r: AnnualPeriodRow) => r.computed.derivedStatus === 'Incomplete';

  return {
    effectivePeriods,
    periodRows,
    coverage: {
      expectedPeriodCodes,
      expectedPeriods: expectedPeriodCodes.length,
      importedPeriodCodes,
      importedPeriods: importedPeriodCodes.length,
      missingPeriodCodes,
      duplicatePeriodCodes,
      unexpectedPeriodCodes,
      excludedPeriodCodes,
      periodsWithReviewItems,
      periodsWithReviewItemDetails,
      reconciledPeriodCodes: rowCodes((r) => r.computed.derivedStatus === 'Reconciled' || r.computed.derivedStatus === 'Reconciled with accepted items'),
      incompletePeriodCodes: rowCodes(incomplete),
      startedIncompletePeriodCodes: rowCodes((r) => incomplete(r) && r.computed.hasBooksEntered),
      customScope: custom,
    },
  };
}

// ---- Totals ------------------------------------------------------------------------------------

/** Period code → the box codes confirmed blank as nil (upper case; the return's totals left out). */
export function confirmedNilBoxes(client: VatClient): Map<string, Set<string>> {
  const confirmed = new Map<string, Set<string>>();
  for (const c of annualRecordOf(client).blankBoxConfirmations) {
    if (typeof c.periodCode !== 'string' || !Array.isArray(c.boxCodes)) continue;
    const set = confirmed.get(c.periodCode) ?? new Set<string>();
    for (const code of c.boxCodes) {
      if (typeof code !== 'string') continue;
      const upper = code.toUpperCase();
      if (!returnTotalBoxes.includes(upper)) set.add(upper);
    }
    confirmed.set(c.periodCode, set);
  }
  return confirmed;
}

export interface AnnualPart {
  code: string;
  field: Vat201BoxField;
  multiplier: 1 | -1;
  /** The formula reads a blank box as zero. */
  blankAsZero: boolean;
}

export interface AnnualTotal {
  value: number | null;
  source: 'direct' | 'calculated';
  boxCodes: string[];
  missingValuePeriodCodes: string[];
  confirmedNilPeriodCodes: string[];
}

/** The parts added over the effective periods; blank unless every period has every box it needs. */
export function sumAnnualBoxes(
  periods: readonly VatPeriod[],
  parts: readonly AnnualPart[],
  source: AnnualTotal['source'],
  confirmedNil: ReadonlyMap<string, ReadonlySet<string>>,
): AnnualTotal {
  let total = 0;
  const missingValuePeriodCodes: string[] = [];
  const confirmedNilPeriodCodes: string[] = [];
  for (const period of periods) {
    let sum = 0;
    let missing = false;
    let usedNil = false;
    for (const part of parts) {
      const value: unknown = period.vat201[part.field as keyof Vat201Values];
      if (finite(value)) {
        sum += value * part.multiplier;
        continue;
      }
      if (part.blankAsZero) continue;
      if (confirmedNil.get(period.periodCode)?.has(part.code)) {
        usedNil = true;
        continue;
      }
      missing = true;
      break;
    }
    if (missing) {
      missingValuePeriodCodes.push(period.periodCode);
      continue;
    }
    total += roundToCents(sum);
    if (usedNil) confirmedNilPeriodCodes.push(period.periodCode);
  }
  return {
    value: periods.length > 0 && missingValuePeriodCodes.length === 0 ? roundToCents(total) : null,
    source,
    boxCodes: parts.map((p) => p.code),
    missingValuePeriodCodes,
    confirmedNilPeriodCodes,
  };
}

/** "1", "-4", "1A(0)", "-4A(0)": a box code with an optional minus and the blank-reads-as-zero mark. */
function part(spec: string): AnnualPart {
  const m = /^(-?)(\w+?)(\(0\))?$/.exec(spec)!;
  const code = m[2]!;
  return { code, field: boxField(code)!, multiplier: m[1] === '-' ? -1 : 1, blankAsZero: m[3] !== undefined };
}

export const annualTotalDefinitions = [
  { key: 'standardRateOrdinaryInclusive', parts: ['1'] },
  { key: 'standardRateCapitalInclusive', parts: ['1A'] },
  { key: 'standardRateInclusiveTotal', parts: ['1', '1A(0)'] },
  { key: 'standardRateOrdinaryExclusive', parts: ['1', '-4'] },
  { key: 'standardRateCapitalExclusive', parts: ['1A', '-4A'] },
  { key: 'standardRateExclusiveTotal', parts: ['1', '-4', '1A(0)', '-4A(0)'] },
  { key: 'zeroRatedExcludingExports', parts: ['2'] },
  { key: 'zeroRatedExports', parts: ['2A'] },
  { key: 'zeroRatedTotal', parts: ['2', '2A'] },
  { key: 'exemptAndNonSupplies', parts: ['3'] },
  { key: 'declaredSalesAndNonSuppliesBasis', parts: ['1', '-4', '1A(0)', '-4A(0)', '2', '2A', '3'] },
  { key: 'outputVat', parts: ['13'] },
  { key: 'capitalInputDomestic', parts: ['14'] },
  { key: 'capitalInputImported', parts: ['14A'] },
  { key: 'capitalInputTotal', parts: ['14', '14A'] },
  { key: 'nonCapitalInputDomestic', parts: ['15'] },
  { key: 'nonCapitalInputImported', parts: ['15A'] },
  { key: 'nonCapitalInputTotal', parts: ['15', '15A'] },
  { key: 'inputAdjustments', parts: ['16', '17', '18'] },
  { key: 'totalInputVat', parts: ['19'] },
  { key: 'payableRefundableBeforeDiesel', parts: ['20'] },
  { key: 'dieselRefundAmount', parts: ['25'] },
  { key: 'payableRefundableAfterDiesel', parts: ['38'] },
] as const;

export type AnnualTotalKey = (typeof annualTotalDefinitions)[number]['key'];
export type AnnualTotals = Record<AnnualTotalKey, AnnualTotal>;

/** The 23 annual totals over the effective periods of the year. */
export function computeAnnualTotals(client: VatClient): AnnualTotals {
  const { effectivePeriods } = computeAnnualScope(client);
  return totalsOver(effectivePeriods, confirmedNilBoxes(client));
}

function totalsOver(periods: readonly VatPeriod[], confirmed: ReadonlyMap<string, ReadonlySet<string>>): AnnualTotals {
  const totals = {} as Record<string, AnnualTotal>;
  for (const d of annualTotalDefinitions) {
    totals[d.key] = sumAnnualBoxes(periods, d.parts.map(part), d.parts.length === 1 ? 'direct' : 'calculated', confirmed);
  }
  return totals as AnnualTotals;
}

// ---- Blank boxes -------------------------------------------------------------------------------

export interface BlankBoxBlocker {
  periodCode: string;
  boxCodes: string[];
}

/** The boxes the totals need, in the return's order, less the return's own totals. */
function neededBoxes(totals: AnnualTotals): string[] {
  const used = new Set(Object.values(totals).flatMap((t) => t.boxCodes));
  return vat201Boxes.map((b) => b.code as string).filter((code) => used.has(code) && !returnTotalBoxes.includes(code));
}

/** Per effective period, the needed boxes that are blank and not confirmed as nil. */
export function findBlankBoxBlockers(client: VatClient, totals: AnnualTotals): BlankBoxBlocker[] {
  const needed = neededBoxes(totals);
  const confirmed = confirmedNilBoxes(client);
  const blockers: BlankBoxBlocker[] = [];
  for (const period of computeAnnualScope(client).effectivePeriods) {
    const boxCodes = needed.filter((code) => !finite(period.vat201[boxField(code)!]) && !confirmed.get(period.periodCode)?.has(code));
    if (boxCodes.length > 0) blockers.push({ periodCode: period.periodCode, boxCodes });
  }
  return blockers;
}

export interface BlankBoxSummary {
  blockers: BlankBoxBlocker[];
  unavailableTotals: number;
  blocksRevenueComparison: boolean;
}

export function summariseBlankBoxBlockers(client: VatClient, totals: AnnualTotals): BlankBoxSummary {
  return {
    blockers: findBlankBoxBlockers(client, totals),
    unavailableTotals: Object.values(totals).filter((t) => t.value === null).length,
    blocksRevenueComparison: totals.declaredSalesAndNonSuppliesBasis.value === null,
  };
}

export const blankBoxMessages = {
  confirmedBy: 'Enter who is confirming the blank boxes.',
  evidence: 'Enter what was inspected to confirm the boxes are blank.',
} as const;

export function validateBlankBoxConfirmation(confirmedBy: string, evidence: string): string[] {
  const messages: string[] = [];
  if (confirmedBy.trim() === '') messages.push(blankBoxMessages.confirmedBy);
  if (evidence.trim() === '') messages.push(blankBoxMessages.evidence);
  return messages;
}

export function makeBlankBoxConfirmations(
  blockers: readonly BlankBoxBlocker[],
  confirmedBy: string,
  evidence: string,
  timestamp: string,
): BlankBoxConfirmation[] {
  return blockers
    .filter((b) => b.boxCodes.length > 0)
    .map((b) => ({
      id: `blank-box-${b.periodCode}-${timestamp}`,
      periodCode: b.periodCode,
      boxCodes: [...b.boxCodes],
      evidenceReference: evidence.trim(),
      confirmedBy: confirmedBy.trim(),
      confirmedAt: timestamp,
    }));
}

// ---- Comparisons and items ----------------------------------------------------------------------

export interface AnnualComparison {
  vat201Amount: number | null;
  financialStatementAmount: number | null;
  reconcilingItemsTotal: number | null;
  unexplained: number | null;
}

/** VAT201 less annual figure less items, rounded; blank unless both sides are present. */
export function compareAnnual(vat201Amount: number | null, annualFigure: number | null, itemsTotal: number | null): AnnualComparison {
  return {
    vat201Amount,
    financialStatementAmount: annualFigure,
    reconcilingItemsTotal: itemsTotal,
    unexplained: vat201Amount === null || annualFigure === null ? null : roundToCents(vat201Amount - annualFigure - (itemsTotal ?? 0)),
  };
}

export type ComparisonKey = 'revenueOrSalesComparison' | 'standardRatedSalesComparison' | 'outputVatComparison' | 'inputVatComparison';

const comparisons = [
  {
    key: 'revenueOrSalesComparison',
    total: 'declaredSalesAndNonSuppliesBasis',
    input: 'revenueOrSales',
    component: 'sales',
    name: 'overall revenue or sales',
    incomplete: 'Complete the overall revenue or sales comparison using the declared VAT201 sales and non-supplies basis.',
  },
  {
    key: 'standardRatedSalesComparison',
    total: 'standardRateExclusiveTotal',
    input: 'standardRatedSales',
    component: 'standard_rated_sales',
    name: 'standard-rated sales',
    incomplete: 'Complete the standard-rated sales comparison using Boxes 1 and 1A less Boxes 4 and 4A and the financial-statement comparator.',
  },
  { key: 'outputVatComparison', total: 'outputVat', input: 'outputVatPerBooks', component: 'output_vat', name: 'output VAT', incomplete: 'Complete the annual output VAT comparison.' },
  { key: 'inputVatComparison', total: 'totalInputVat', input: 'inputVatPerBooks', component: 'input_vat', name: 'input VAT', incomplete: 'Complete the annual input VAT comparison.' },
] as const satisfies readonly {
  key: ComparisonKey;
  total: AnnualTotalKey;
  input: keyof FinancialStatementInputs;
  component: AnnualReconcilingItem['component'];
  name: string;
  incomplete: string;
}[];

function itemsTotal(items: readonly AnnualReconcilingItem[], component: string): number {
  return roundToCents(items.filter((i) => i.component === component && finite(i.amount)).reduce((s, i) => s + i.amount, 0));
}

export const annualItemProblemTexts = {
  amount: 'needs a non-zero signed amount',
  description: 'needs a description',
  reason: 'needs a reason',
  owner: 'needs a preparer or action owner',
  evidence: 'needs an evidence reference before acceptance',
} as const;

/** What the item still lacks, as short texts. */
export function annualItemProblems(item: AnnualReconcilingItem): string[] {
  const problems: string[] = [];
  if (!finite(item.amount) || item.amount === 0) problems.push(annualItemProblemTexts.amount);
  if (blankText(item.description)) problems.push(annualItemProblemTexts.description);
  if (blankText(item.reason)) problems.push(annualItemProblemTexts.reason);
  if (blankText(item.actionBy)) problems.push(annualItemProblemTexts.owner);
  if (item.resolved && blankText(item.evidenceReference)) problems.push(annualItemProblemTexts.evidence);
  return problems;
}

const neededInputs = [
  { field: 'revenueOrSales', step: 'Enter financial-statement revenue or sales.' },
  { field: 'standardRatedSales', step: 'Enter standard-rated sales per financial statements.' },
  { field: 'outputVatPerBooks', step: 'Enter output VAT per books for the year.' },
  { field: 'inputVatPerBooks', step: 'Enter input VAT per books for the year.' },
] as const;

const negativeBooksMessage = (side: 'output' | 'input') =>
  `Annual ${side} VAT per books cannot be negative. Record a signed annual reconciling item with a reason instead.`;

/** The annual inputs and items that cannot stand, as messages. */
export function annualInputProblems(record: AnnualReconciliation): string[] {
  const messages: string[] = [];
  const inputs = record.financialStatementInputs as Record<string, unknown>;
  for (const [key, value] of Object.entries(inputs)) {
    if (value !== null && value !== undefined && !finite(value)) messages.push(`${key} must be a finite number or blank.`);
  }
  const output = inputs.outputVatPerBooks;
  const input = inputs.inputVatPerBooks;
  if (finite(output) && output < 0) messages.push(negativeBooksMessage('output'));
  if (finite(input) && input < 0) messages.push(negativeBooksMessage('input'));
  for (const item of record.reconcilingItems) {
    for (const problem of annualItemProblems(item)) messages.push(`Annual reconciling item ${item.id} ${problem}.`);
  }
  return unique(messages);
}

// ---- The evaluation ----------------------------------------------------------------------------

export type AnnualStatus = 'Review required' | 'In progress' | 'Complete';

export interface AnnualEvaluation {
  coverage: AnnualCoverage;
  totals: AnnualTotals;
  revenueOrSalesComparison: AnnualComparison;
  standardRatedSalesComparison: AnnualComparison;
  outputVatComparison: AnnualComparison;
  inputVatComparison: AnnualComparison;
  status: AnnualStatus;
  statusReasons: string[];
  remainingSteps: string[];
  unresolvedAnnualItems: number;
}

export const completeReason = 'All current annual completion criteria are satisfied.';

const listed = (codes: readonly string[]) => codes.join(', ');

/** The annual working paper's status, with the reasons for review and the steps still open. */
export function evaluateAnnualReconciliation(client: VatClient): AnnualEvaluation {
  const record = annualRecordOf(client);
  const scope = computeAnnualScope(client);
  const coverage = scope.coverage;
  const totals = totalsOver(scope.effectivePeriods, confirmedNilBoxes(client));
  const inputs = record.financialStatementInputs;
  const finiteInput = (field: keyof FinancialStatementInputs) => (finite(inputs[field]) ? inputs[field] : null);
  const compared = Object.fromEntries(
    comparisons.map((c) => [c.key, compareAnnual(totals[c.total].value, finiteInput(c.input), itemsTotal(record.reconcilingItems, c.component))]),
  ) as Record<ComparisonKey, AnnualComparison>;
  const scopeConfirmed = record.periodScopeConfirmed && record.periodScopeNote.trim() !== '';
  const unresolvedAnnualItems = record.reconcilingItems.filter((i) => !i.resolved).length;

  const reasons: string[] = [];
  if (coverage.duplicatePeriodCodes.length > 0) reasons.push(`Duplicate period records require review: ${listed(coverage.duplicatePeriodCodes)}.`);
  if (coverage.unexpectedPeriodCodes.length > 0) {
    reasons.push(
      `In-year period codes outside the configured ${client.periodType} cycle require review: ${listed(coverage.unexpectedPeriodCodes)}. They remain included so active VAT201 values are not silently omitted.`,
    );
  }
  if (coverage.periodsWithReviewItems.length > 0) {
    reasons.push(
      `Monthly source warnings remain in ${coverage.periodsWithReviewItemDetails.join('; ')}. Open the monthly working paper, then correct each value or accept the warning. An accepted warning releases the annual paper.`,
    );
  }
  reasons.push(...annualInputProblems(record));
  if (unresolvedAnnualItems > 0) reasons.push(`${unresolvedAnnualItems} annual reconciling item(s) still require acceptance.`);
  if (coverage.importedPeriods > 0) {
    const unavailable = [
      [totals.outputVat, 'annual output VAT (Box 13)'],
      [totals.totalInputVat, 'annual input VAT (Box 19)'],
      [totals.payableRefundableBeforeDiesel, 'annual VAT payable/refundable (Box 20)'],
    ] as const;
    for (const [total, name] of unavailable) {
      if (total.value === null) reasons.push(`${name} is unavailable because an imported return is missing its direct source value.`);
    }
  }
  for (const c of comparisons) {
    const u = compared[c.key].unexplained;
    if (isMaterial(u)) reasons.push(`The ${c.name} comparison has an unexplained balance of ${warningAmount(u!)}.`);
  }

  const steps: string[] = [];
  if (coverage.importedPeriods === 0) steps.push('Import at least one VAT201 for this financial year.');
  if (coverage.missingPeriodCodes.length > 0 && !scopeConfirmed) {
    steps.push(`Import the missing periods (${listed(coverage.missingPeriodCodes)}) or confirm the partial-year scope with a note.`);
  }
  if (coverage.customScope && !scopeConfirmed) steps.push('Confirm the custom period scope and explain it before completion.');
  const legacy = client.legacyMigrationEvidence;
  if (legacy?.scopeReviewRequired === true && !scopeConfirmed) {
    const quarantined = Array.isArray(legacy.quarantinedPeriods) ? legacy.quarantinedPeriods.length : 0;
    steps.push(`Review the V1 migration scope, including ${quarantined} quarantined legacy period(s), and document the current annual scope.`);
  }
  if (coverage.startedIncompletePeriodCodes.length > 0) steps.push(`Finish the monthly books work already started for ${listed(coverage.startedIncompletePeriodCodes)}.`);
  for (const n of neededInputs) if (finiteInput(n.field) === null && !present(inputs[n.field])) steps.push(n.step);
  for (const c of comparisons) if (compared[c.key].unexplained === null) steps.push(c.incomplete);
  if (record.preparationComplete) {
    if (blankText(record.preparedBy)) steps.push('Enter the preparer name before the annual working paper can be complete.');
    if (blankText(record.preparedAt) || Number.isNaN(Date.parse(record.preparedAt!))) {
      steps.push('Record a valid preparation timestamp before the annual working paper can be complete.');
    }
  } else {
    steps.push('Mark the annual working paper as prepared.');
  }

  const reviewReasons = unique(reasons);
  const completionSteps = unique(steps);
  const status: AnnualStatus = reviewReasons.length > 0 ? 'Review required' : completionSteps.length > 0 ? 'In progress' : 'Complete';
  return {
    coverage,
    totals,
    ...compared,
    status,
    statusReasons: status === 'Complete' ? [completeReason] : status === 'Review required' ? reviewReasons : completionSteps,
    remainingSteps: status === 'Complete' ? [] : unique([...reviewReasons, ...completionSteps]),
    unresolvedAnnualItems,
  };
}

/** A stored input that is not a number still counts as entered (it is reported as a problem instead). */
function present(value: unknown): boolean {
  return value !== null && value !== undefined;
}

/** How many of the four comparisons leave a material balance. */
export function countMaterialComparisons(evaluation: AnnualEvaluation): number {
  return comparisons.filter((c) => isMaterial(evaluation[c.key].unexplained)).length;
}

export const annualItemGroups = [
  { key: 'income', label: 'Income', detail: 'Explains overall sales, standard-rated sales or output VAT.', components: ['sales', 'standard_rated_sales', 'output_vat'], newComponent: 'sales' },
  { key: 'expense', label: 'Expense / purchases', detail: 'Explains input VAT on goods and services bought.', components: ['input_vat'], newComponent: 'input_vat' },
  { key: 'other', label: 'Other', detail: 'Recorded for the file. Settles none of the four comparisons.', components: ['other'], newComponent: 'other' },
] as const;

export interface AnnualItemGroup {
  key: (typeof annualItemGroups)[number]['key'];
  label: string;
  detail: string;
  items: AnnualReconcilingItem[];
  total: number;
}

/** The items in the group of their component, each group with its rounded total. */
export function groupAnnualReconcilingItems(items: readonly AnnualReconcilingItem[]): AnnualItemGroup[] {
  return annualItemGroups.map((g) => {
    const inGroup = items.filter((i) => (g.components as readonly string[]).includes(i.component));
    return {
      key: g.key,
      label: g.label,
      detail: g.detail,
      items: inGroup,
      total: roundToCents(inGroup.filter((i) => finite(i.amount)).reduce((s, i) => s + i.amount, 0)),
    };
  });
}

/** The amount that brings the item's comparison to nil, or null when there is nothing material to clear. */
export function suggestClearingAmount(item: AnnualReconcilingItem, evaluation: AnnualEvaluation): number | null {
  const comparison = comparisons.find((c) => c.component === item.component);
  if (comparison === undefined) return null;
  const u = evaluation[comparison.key].unexplained;
  if (u === null || !isMaterial(u) || !finite(item.amount)) return null;
  const suggestion = roundToCents(item.amount + u);
  return Math.abs(suggestion) > centTolerance ? suggestion : null;
}

// ---- The stored record -------------------------------------------------------------------------

function newAnnualItemId(): string {
  const source = (globalThis as { crypto?: { randomUUID?: () => string } }).crypto;
  if (source && typeof source.randomUUID === 'function') return source.randomUUID();
  const hex = Math.floor(Math.random() * 0x100000000)
    .toString(16)
    .padStart(8, '0');
  return `vat-annual-${Date.now()}-${hex}`;
}

/** A new annual reconciling item: the defaults, overlaid with what is given. */
export function newAnnualReconcilingItem(partial: Partial<AnnualReconcilingItem> = {}): AnnualReconcilingItem {
  const now = nowStamp();
  return {
    id: newAnnualItemId(),
    category: 'other',
    component: 'other',
    side: 'both',
    description: '',
    amount: 0,
    reason: '',
    note: '',
    evidenceReference: '',
    resolved: false,
    resolvedAt: null,
    actionBy: localUser,
    createdAt: now,
    updatedAt: now,
    ...partial,
  };
}

/** The record of a client that has none yet, stamped with `updatedAt` (blank when none). */
export function defaultAnnualReconciliation(updatedAt: string | null | undefined): AnnualReconciliation {
  return emptyAnnualReconciliation(typeof updatedAt === 'string' && updatedAt !== '' ? updatedAt : null);
}

/** The client's record, or the default one stamped with the client's `updatedAt`. */
export function annualRecordOf(client: Pick<VatClient, 'annualReconciliation' | 'updatedAt'>): AnnualReconciliation {
  const stored = client.annualReconciliation as AnnualReconciliation | undefined | null;
  return stored ?? defaultAnnualReconciliation(client.updatedAt);
}

/** The record with its preparation withdrawn; the scope confirmation too when the year's coverage changed. */
export function reopenAnnualPreparation(record: AnnualReconciliation, scopeChanged: boolean, timestamp?: string): AnnualReconciliation {
  return {
    ...record,
    preparationComplete: false,
    preparedAt: null,
    periodScopeConfirmed: scopeChanged ? false : record.periodScopeConfirmed,
    updatedAt: timestamp ?? nowStamp(),
  };
}

export function reopenClientAnnualPreparation(client: VatClient, scopeChanged: boolean, timestamp?: string): VatClient {
  return { ...client, annualReconciliation: reopenAnnualPreparation(annualRecordOf(client), scopeChanged, timestamp) };
}

export { normaliseAnnualReconciliation } from '../document/read';
