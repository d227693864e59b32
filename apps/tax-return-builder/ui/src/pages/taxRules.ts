// The tax rules panel: the statutory rate and the section 20 limits, a
// change away from a default applied only under the preparer's
// declaration, and the prior-year rate.

import { defaultLossPercentage, defaultLossThreshold, defaultTaxRate } from '../computation/compile';
import { readAmount } from '../document/amounts';
import { commaGrouped } from '../controls/amountRules';
import type { TaxRules, TaxWorkbookDocument } from '../document/document';

export type RuleField = 'taxRate' | 'assessedLossFixedThreshold' | 'assessedLossPercentageLimit';

export interface RuleFieldSpec {
  field: RuleField;
  label: string;
  kind: 'plain' | 'money';
  defaultValue: number;
  defaultText: string;
  check: (value: number) => string | null;
}

export const rateMessage = 'Enter a rate between 1% and 100%. The previous value has not changed.';
export const thresholdMessage = 'Enter a threshold of R0 or more. The previous value has not changed.';
export const priorRateMessage = 'Enter a rate between 1% and 100%, or leave blank when the rate has not changed.';
export const declarationMissing = 'Tick the declaration to apply the change, or cancel to keep the default.';
export const declarationLabel =
  'I declare that I have satisfied myself that this value reflects the legislation applicable to this taxpayer and year of assessment, and I accept responsibility for reviewing the resulting computation before sign-off.';
export const declarationParagraph =
  'You are changing a statutory computation rule. The defaults — a 27% tax rate, a R1,000,000 fixed threshold and 80% of taxable income — reflect the standard company tax rate and the section 20(1) assessed-loss limitation applicable to companies for years of assessment ending on or after 31 March 2023. Ledvik will apply the value you enter to every computation in this workbook. A value that does not reflect the legislation applicable to this taxpayer and year of assessment will produce an incorrect tax computation.';

const rateCheck = (value: number) => (value <= 0 || value > 100 ? rateMessage : null);

export const ruleFields: readonly RuleFieldSpec[] = [
  { field: 'taxRate', label: 'Tax rate (%)', kind: 'plain', defaultValue: defaultTaxRate, defaultText: '27%', check: rateCheck },
  {
    field: 'assessedLossFixedThreshold',
    label: 'Section 20 fixed threshold (R)',
    kind: 'money',
    defaultValue: defaultLossThreshold,
    defaultText: 'R1,000,000',
    check: (value) => (value < 0 ? thresholdMessage : null),
  },
  {
    field: 'assessedLossPercentageLimit',
    label: 'Section 20 limit (% of taxable income)',
    kind: 'plain',
    defaultValue: defaultLossPercentage,
    defaultText: '80%',
    check: rateCheck,
  },
];

/** The value a rule field shows: the document's, or the default where none is stored. */
export function ruleValue(document: TaxWorkbookDocument, spec: RuleFieldSpec): number {
  const stored = spec.field === 'taxRate' ? document.taxRate : document.taxRules?.[spec.field];
  return stored === undefined || stored === null || stored === '' ? spec.defaultValue : readAmount(stored);
}

export const defaultLine = (spec: RuleFieldSpec, value: number) =>
  `Default: ${spec.defaultText}${value !== spec.defaultValue ? ' — non-default value in effect' : ''}`;

const commaRand = (value: number) => `R${value < 0 ? '-' : ''}${commaGrouped(Math.abs(value))}`;
const shown = (spec: RuleFieldSpec, value: number) => (spec.kind === 'money' ? commaRand(value) : `${String(value)}%`);

export const declarationTitle = (spec: RuleFieldSpec) => `Change ${spec.label} away from the default?`;
export const newValueLine = (spec: RuleFieldSpec, value: number) => `New value: ${shown(spec, value)} (default ${spec.defaultText}).`;

/** What committing a rule field does: nothing, apply at once, or ask for the declaration. */
export type RuleCommit = { kind: 'none' } | { kind: 'apply' } | { kind: 'declare' };

export function ruleCommit(document: TaxWorkbookDocument, spec: RuleFieldSpec, value: number): RuleCommit {
  if (value === ruleValue(document, spec)) return { kind: 'none' };
  return value === spec.defaultValue ? { kind: 'apply' } : { kind: 'declare' };
}

/** The document with a rule value applied; a declared section 20 value carries the declaration and today's UTC date. */
export function withRuleValue(document: TaxWorkbookDocument, spec: RuleFieldSpec, value: number, declaredOn?: Date): TaxWorkbookDocument {
  if (spec.field === 'taxRate') return { ...document, taxRate: value };
  const rules: TaxRules = { ...(document.taxRules ?? {}), [spec.field]: value };
  if (declaredOn) {
    rules.declarationAccepted = true;
    rules.declarationAcceptedAt = declaredOn.toISOString().slice(0, 10);
  }
  return { ...document, taxRules: rules };
}

export const priorRateCheck = (value: number) => (value === 0 || (value > 0 && value <= 100) ? null : priorRateMessage);

/** The prior-year rate after a commit: 0 stored as null; unchanged when the same. */
export function withPriorYearRate(document: TaxWorkbookDocument, value: number): TaxWorkbookDocument | null {
  const next = value === 0 ? null : value;
  const stored = document.priorYearTaxRate;
  const current = stored === undefined || stored === null || stored === '' ? null : readAmount(stored);
  if (current === next || (current === 0 && next === null)) return null;
  return { ...document, priorYearTaxRate: next };
}

export function priorRateLine(document: TaxWorkbookDocument): string {
  const prior = document.priorYearTaxRate;
  const set = prior !== undefined && prior !== null && prior !== '' && readAmount(prior) !== 0;
  const differs = set && readAmount(prior) !== readAmount(document.taxRate);
  return `Rate your opening deferred balances were measured at. Leave blank when unchanged${differs ? ' — rate-change remeasurement in effect' : ''}`;
}
