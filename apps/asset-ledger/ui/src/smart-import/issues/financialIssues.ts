// The financial consistency of each row's cost, accumulated depreciation,
// book value and residual value, and the sheet issues those findings make.

import { formatRandShort } from '../disposals';
import { fullyDepreciatedCheck, nearlyNoValueLeft } from '../lives';
import { isZeroValueRow } from '../rows';
import type { ScanRow } from '../scan';
import {
  classOf,
  excludeRowsFix,
  isCompletionRow,
  isNum,
  issue,
  nonDepreciatingClass,
  reviewEligible,
  reviewRowsFix,
  smartRow,
  type IssueContext,
  type IssueGroup,
  type IssueSeverity,
  type SuggestedFix,
} from './model';

export type FindingKind =
  | 'zero_cost'
  | 'missing_purchase_date'
  | 'negative_acc_dep'
  | 'acc_dep_above_cost'
  | 'residual_above_cost'
  | 'book_value_above_cost'
  | 'book_value_below_residual'
  | 'cost_accdep_nbv_mismatch';

export type MissingDateKind = 'non_depreciating' | 'fully_depreciated' | 'depreciating';

export interface FinancialFinding {
  kind: FindingKind;
  severity: IssueSeverity;
  message: string;
  missingDate?: MissingDateKind;
}

export type SignConvention = 'positive' | 'all_negative' | 'mixed';

export const allNegativeMessage = 'Accumulated depreciation appears as negative amounts in this register. We have read them as positive amounts. Nothing was changed in your file.';
export const mixedSignMessage = 'Accumulated depreciation has a mix of positive and negative values in this register. We have not changed any signs — please review.';

/** How a sheet writes its accumulated depreciation. */
export function signConvention(rows: readonly ScanRow[]): SignConvention {
  const values = rows.map((r) => r.values.accDepreciationAtTakeOn).filter((v): v is number => isNum(v) && v !== 0);
  const negative = values.some((v) => v < 0);
  const positive = values.some((v) => v > 0);
  return negative && positive ? 'mixed' : negative ? 'all_negative' : 'positive';
}

export interface FinancialColumns {
  accumulatedDepreciation: boolean;
  carryingAmount: boolean;
  residualValue: boolean;
}

/** The findings of one row; an all-negative accumulated depreciation is read as positive. */
export function financialFindings(r: ScanRow, convention: SignConvention, columns: FinancialColumns): FinancialFinding[] {
  const v = r.values;
  const cost = v.cost;
  const acc = isNum(v.accDepreciationAtTakeOn) && convention === 'all_negative' ? Math.abs(v.accDepreciationAtTakeOn) : v.accDepreciationAtTakeOn;
  const book = v.carryingAmount;
  const residual = v.residualValue;
  const t = Math.max(1, isNum(cost) ? 0.005 * Math.abs(cost) : 0);
  const out: FinancialFinding[] = [];
  if (isNum(cost) && cost === 0) {
    out.push({ kind: 'zero_cost', severity: 'medium', message: 'This asset has a zero cost. It will import with no depreciable value. Confirm this is intended, for example a donated or fully written-off asset.' });
  }
  if ((v.purchaseDate ?? '') === '') {
    const fully =
      (isNum(cost) && isNum(acc) && Math.abs(cost - acc) <= t) || (isNum(book) && (Math.abs(book) <= t || (isNum(residual) && Math.abs(book - residual) <= t)));
    if (nonDepreciatingClass(r)) {
      out.push({ kind: 'missing_purchase_date', missingDate: 'non_depreciating', severity: 'info', message: 'No purchase date found. This class is not depreciated, so a missing date does not block take-on — add one when known.' });
    } else if (fully) {
      out.push({ kind: 'missing_purchase_date', missingDate: 'fully_depreciated', severity: 'info', message: 'No purchase date found. This asset appears fully depreciated, so a missing date is acceptable for take-on.' });
    } else {
      out.push({ kind: 'missing_purchase_date', missingDate: 'depreciating', severity: 'medium', message: 'No purchase date found for this asset. A purchase date is required to calculate depreciation.' });
    }
  }
  if (convention === 'mixed' && isNum(acc) && acc < 0) {
    out.push({ kind: 'negative_acc_dep', severity: 'high', message: 'This asset shows negative accumulated depreciation, which is unusual. Please review.' });
  }
  if (isNum(cost)) {
    if (columns.accumulatedDepreciation && isNum(acc) && acc - cost > t) {
      out.push({ kind: 'acc_dep_above_cost', severity: 'high', message: 'Accumulated depreciation exceeds cost. Depreciation should normally stop at cost less residual.' });
    }
    if (columns.residualValue && isNum(residual) && residual - cost > t) {
      out.push({ kind: 'residual_above_cost', severity: 'high', message: 'Residual value is higher than cost. Please check the residual value or cost mapping.' });
    }
    if (columns.carryingAmount && isNum(book) && book - cost > t) {
      out.push({ kind: 'book_value_above_cost', severity: 'high', message: 'The book value is higher than cost. This can happen with revaluations, but please confirm.' });
    }
  }
  if (columns.carryingAmount && columns.residualValue && isNum(book) && isNum(residual) && residual - book > t) {
    out.push({ kind: 'book_value_below_residual', severity: 'medium', message: 'The book value is below the residual value. Depreciation may have gone past the residual floor.' });
  }
  if (columns.carryingAmount && columns.accumulatedDepreciation && isNum(cost) && isNum(acc) && isNum(book)) {
    const expected = cost - acc;
    const difference = Math.abs(expected - book);
    if (difference > t) {
      out.push({
        kind: 'cost_accdep_nbv_mismatch',
        severity: 'high',
        message: `Cost minus accumulated depreciation (${formatRandShort(expected)}) does not equal the book value shown (${formatRandShort(book)}). Difference: ${formatRandShort(difference)}. Please check which figures are correct.`,
      });
    }
  }
  return out;
}

const severityRank: Record<IssueSeverity, number> = { high: 0, medium: 1, low: 2, info: 3 };
export const severityOrder = (s: IssueSeverity): number => severityRank[s];

const basisFixes = (): Omit<SuggestedFix, 'id'>[] => [
  {
    label: 'Use cost and accumulated depreciation',
    description: 'Ledvik derives carrying value = cost − accumulated depreciation for these rows.',
    action: 'apply_financial_basis',
    financialBasis: 'cost_and_acc_dep',
    resultHint: 'Accepted — rows stay export eligible with derived carrying values.',
  },
  {
    label: 'Use cost and source carrying value',
    description: 'Ledvik derives accumulated depreciation = cost − carrying value for these rows.',
    action: 'apply_financial_basis',
    financialBasis: 'cost_and_carrying',
    resultHint: 'Accepted — rows stay export eligible with derived accumulated depreciation.',
  },
  reviewRowsFix(),
  excludeRowsFix('Remove these rows from the clean class sheets. The decision is recorded.'),
];

const integrityKinds = new Set<FindingKind>(['book_value_above_cost', 'acc_dep_above_cost', 'residual_above_cost', 'book_value_below_residual', 'negative_acc_dep']);

/** "Computer: 2, Unclassified: 1", classes in order of first appearance. */
export function byClassText(rows: readonly ScanRow[]): string {
  const counts = new Map<string, number>();
  for (const r of rows) {
    const c = classOf(r) ?? 'Unclassified';
    counts.set(c, (counts.get(c) ?? 0) + 1);
  }
  return [...counts].map(([c, n]) => `${c}: ${n}`).join(', ');
}

const zeroValue = (r: ScanRow, carryingMapped: boolean): boolean =>
  r.rowType === 'zero_value_non_asset' || isZeroValueRow(r.values, { carryingAmountMapped: carryingMapped });

export function financialIssues(ctx: IssueContext, bySheet: ReadonlyMap<string, readonly ScanRow[]>): IssueGroup[] {
  const out: IssueGroup[] = [];
  for (const sheet of ctx.sheets) {
    const m = ctx.mappingOf(sheet);
    const columns: FinancialColumns = {
      accumulatedDepreciation: m?.columns.accumulatedDepreciation !== undefined,
      carryingAmount: m?.columns.carryingAmount !== undefined,
      residualValue: m?.columns.residualValue !== undefined,
    };
    const rows = (bySheet.get(sheet) ?? []).filter((r) => reviewEligible(ctx, r) && !zeroValue(r, columns.carryingAmount));
    if (rows.length === 0) continue;
    const convention = signConvention(rows);
    const findings = rows.map((r) => ({
      r,
      f: financialFindings(r, convention, columns).filter((x) => !(x.kind === 'missing_purchase_date' && isCompletionRow(r))),
    }));
    const with_ = (pred: (f: FinancialFinding) => boolean) => findings.filter((x) => x.f.some(pred));
    const mismatched = with_((f) => f.kind === 'cost_accdep_nbv_mismatch');
    if (mismatched.length > 0) {
      out.push(
        issue({
          id: `${sheet}-financial-reconciliation`,
          issueType: 'financial_reconciliation',
          severity: 'high',
          issueLevel: 'advisory',
          title: `${sheet} - Book value does not reconcile`,
          description: mismatched[0]!.f.find((f) => f.kind === 'cost_accdep_nbv_mismatch')!.message,
          recommendedTreatment: 'Optional: choose which financial figures Ledvik should rely on. If untouched, the source-mapped figures still import and the warning remains recorded.',
          sheetName: sheet,
          affectedRowIds: mismatched.map((x) => x.r.id),
          suggestedFixes: basisFixes(),
        }),
      );
    }
    const reconciled = new Set(mismatched.map((x) => x.r.id));
    const integrity = with_((f) => integrityKinds.has(f.kind)).filter((x) => !reconciled.has(x.r.id));
    if (integrity.length > 0) {
      const all = integrity.flatMap((x) => x.f.filter((f) => integrityKinds.has(f.kind)));
      const severity = all.map((f) => f.severity).sort((a, b) => severityRank[a] - severityRank[b])[0]!;
      out.push(
        issue({
          id: `${sheet}-financial-integrity`,
          issueType: 'financial_integrity',
          severity,
          issueLevel: 'advisory',
          title: `${sheet} - Financial values need review`,
          description: all[0]!.message,
          recommendedTreatment: 'Choose a financial treatment, review individual rows, or exclude them.',
          sheetName: sheet,
          affectedRowIds: integrity.map((x) => x.r.id),
          suggestedFixes: basisFixes(),
        }),
      );
    }
    const zeroCost = with_((f) => f.kind === 'zero_cost');
    if (zeroCost.length > 0) {
      out.push(
        issue({
          id: `${sheet}-zero-cost`,
          issueType: 'financial_integrity',
          severity: 'medium',
          issueLevel: 'advisory',
          title: `${sheet} - Zero-cost assets`,
          description: zeroCost[0]!.f.find((f) => f.kind === 'zero_cost')!.message,
          recommendedTreatment: 'Review whether these are real assets, or exclude them from active import.',
          sheetName: sheet,
          affectedRowIds: zeroCost.map((x) => x.r.id),
          suggestedFixes: [reviewRowsFix(), excludeRowsFix('Remove these zero-cost rows from the clean class sheets.')],
        }),
      );
    }
    out.push(...missingDateIssues(sheet, findings));
    if (convention !== 'positive') {
      const all = convention === 'all_negative';
      out.push(
        issue({
          id: all ? `${sheet}-accdep-sign-convention` : `${sheet}-accdep-mixed-sign`,
          issueType: 'accdep_sign_convention',
          severity: all ? 'info' : 'medium',
          issueLevel: all ? 'informational' : 'advisory',
          title: all ? `${sheet} - Accumulated depreciation shown as negative` : `${sheet} - Mixed-sign accumulated depreciation`,
          description: all ? allNegativeMessage : mixedSignMessage,
          sheetName: sheet,
          affectedRowIds: [],
        }),
      );
    }
  }
  return out;
}

/** Fully depreciated, or all but fully, in the sense of the take-on checks. */
const nearlyDone = (r: ScanRow): boolean => {
  const s = smartRow(r);
  return fullyDepreciatedCheck(s).fullyDepreciated || nearlyNoValueLeft(s);
};

function missingDateIssues(sheet: string, findings: readonly { r: ScanRow; f: readonly FinancialFinding[] }[]): IssueGroup[] {
  const missing = findings.filter((x) => x.f.some((f) => f.kind === 'missing_purchase_date')).map((x) => x.r);
  const land = missing.filter(nonDepreciatingClass);
  const done = missing.filter((r) => !nonDepreciatingClass(r) && nearlyDone(r));
  const rest = missing.filter((r) => !nonDepreciatingClass(r) && !nearlyDone(r));
  const out: IssueGroup[] = [];
  if (land.length > 0) {
    out.push(
      issue({
        id: `${sheet}-missing-purchase-date-non-depreciating`,
        issueType: 'missing_purchase_dates',
        severity: 'info',
        issueLevel: 'informational',
        title: `${sheet} - Missing dates on land / non-depreciating assets`,
        description: `These rows are land or another class that is not depreciated, so a missing purchase date does not block take-on. Add a date later if you have one. By class: ${byClassText(land)}.`,
        sheetName: sheet,
        affectedRowIds: land.map((r) => r.id),
        suggestedFixes: [reviewRowsFix()],
      }),
    );
  }
  if (done.length > 0) {
    out.push(
      issue({
        id: `${sheet}-missing-purchase-date-fully-depreciated`,
        issueType: 'missing_purchase_dates',
        severity: 'info',
        issueLevel: 'informational',
        title: `${sheet} - Missing dates on fully depreciated assets`,
        description: `These assets appear fully (or all but fully) depreciated, so a missing purchase date is less critical — no meaningful future depreciation remains. You can still add dates later in the register. By class: ${byClassText(done)}.`,
        sheetName: sheet,
        affectedRowIds: done.map((r) => r.id),
        suggestedFixes: [reviewRowsFix()],
      }),
    );
  }
  if (rest.length > 0) {
    const fixes: Omit<SuggestedFix, 'id'>[] = [
      {
        label: 'Include without purchase dates — pause depreciation and flag Register Health',
        description: 'Import these assets without inventing dates. Future book depreciation stays paused and Register Health remains red until corrected.',
        action: 'include_missing_date_pause',
        resultHint: 'Accepted — assets will import with depreciation paused and a red Register Health warning.',
      },
    ];
    if (rest.every((r) => isNum(r.values.usefulLife) && r.values.usefulLife > 0)) {
      fixes.push({
        label: 'Use confirmed remaining useful life',
        description: 'Confirm that the displayed useful-life values are remaining life at take-on. Depreciation will run prospectively from take-on and Register Health remains amber.',
        action: 'use_confirmed_remaining_life',
        resultHint: 'Accepted — confirmed remaining useful life will be applied prospectively from take-on.',
      });
    }
    fixes.push({ label: 'Move all to Anomaly List', description: 'Keep the rows traceable outside active class sheets.', action: 'move_all_to_anomalies' }, reviewRowsFix());
    out.push(
      issue({
        id: `${sheet}-missing-purchase-date`,
        issueType: 'missing_purchase_dates',
        severity: 'medium',
        issueLevel: 'blocking',
        title: `${sheet} - Missing purchase dates`,
        description: `These assets still carry depreciable value, but Ledvik cannot determine how much useful life has elapsed without a purchase date. Include them only with depreciation paused and a red Register Health warning, add dates, or move them to Anomalies. By class: ${byClassText(rest)}.`,
        sheetName: sheet,
        affectedRowIds: rest.map((r) => r.id),
        suggestedFixes: fixes,
      }),
    );
  }
  return out;
}
