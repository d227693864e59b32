// The transparent risk rules the user adds on the method screen: the rule
// form, its kinds and their fields, and the rule each form makes. The screen
// checks only what it must to build a rule; the engine checks dates and
// thresholds when the plan is saved or built.

import type { JsonObject } from '../../records';
import { canonicalDecimalText } from '@ledvik/ui-shared/decimal';
import { commaList, nowText, readWholeNumber } from './entry';

export type RuleKind =
  | 'individually_significant'
  | 'period_end_window'
  | 'weekend'
  | 'exact_set'
  | 'keywords'
  | 'duplicate_rows'
  | 'duplicate_references'
  | 'unusual_sign'
  | 'blank_description'
  | 'round_amount'
  | 'custom_column'
  | 'date_comparison'
  | 'reversal_pair'
  | 'rare_counterparty';

/** The "Rule type" list, in order. */
export const ruleKinds: readonly { value: RuleKind; label: string }[] = [
  { value: 'individually_significant', label: 'Individually significant threshold' },
  { value: 'period_end_window', label: 'Period-end window' },
  { value: 'weekend', label: 'Weekend posting' },
  { value: 'exact_set', label: 'Exact value set' },
  { value: 'keywords', label: 'Keywords' },
  { value: 'duplicate_rows', label: 'Probable duplicate rows' },
  { value: 'duplicate_references', label: 'Duplicate document references' },
  { value: 'unusual_sign', label: 'Unusual sign' },
  { value: 'blank_description', label: 'Blank/short description' },
  { value: 'round_amount', label: 'Round amount' },
  { value: 'custom_column', label: 'Custom risk column' },
  { value: 'date_comparison', label: 'Date comparison' },
  { value: 'reversal_pair', label: 'Reversal pair' },
  { value: 'rare_counterparty', label: 'Rare counterparty' },
];

export const dateFields = [
  { value: 'transaction', label: 'Transaction' },
  { value: 'posting', label: 'Posting' },
  { value: 'document', label: 'Document' },
] as const;

export const exactFields = [
  { value: 'preparer', label: 'Preparer' },
  { value: 'account_code', label: 'Account code' },
  { value: 'account_name', label: 'Account name' },
  { value: 'counterparty', label: 'Counterparty' },
  { value: 'counterparty_code', label: 'Counterparty code' },
  { value: 'source_type', label: 'Source type' },
  { value: 'journal_number', label: 'Journal number' },
] as const;

export const customPredicates = [
  { value: 'equals', label: 'Equals' },
  { value: 'contains', label: 'Contains' },
  { value: 'in_set', label: 'In set' },
  { value: 'is_blank', label: 'Is blank' },
  { value: 'is_not_blank', label: 'Is not blank' },
] as const;

export const behaviors = [
  { value: 'risk_targeted', label: 'Risk-targeted selection' },
  { value: 'flag_only', label: 'Flag only' },
] as const;

export const expectedSigns = [
  { value: 'debit', label: 'Debit' },
  { value: 'credit', label: 'Credit' },
] as const;

export const dateComparisons = [
  { value: 'before', label: 'Before' },
  { value: 'after', label: 'After' },
] as const;

export const counterpartyFields = [
  { value: 'name', label: 'Name' },
  { value: 'code', label: 'Code' },
] as const;

export const keywordFieldNames = ['description', 'counterparty', 'source_type'] as const;

/** The kinds whose comparison may be case-sensitive. */
export const caseSensitiveKinds: ReadonlySet<string> = new Set(['exact_set', 'keywords', 'custom_column', 'rare_counterparty']);

/** The rule form, every box as typed. */
export interface RuleForm {
  kind: string;
  ruleId: string;
  name: string;
  purpose: string;
  active: boolean;
  points: string;
  priority: string;
  selectionBehavior: 'risk_targeted' | 'flag_only';
  /** The kind's main value: threshold, exact values, minimum length, multiple or predicate value(s). */
  parameter: string;
  /** The minimum absolute amount of a round-amount rule. */
  secondaryParameter: string;
  dateField: string;
  exactField: string;
  keywordFields: string;
  keywords: string;
  caseSensitive: boolean;
  expectedSign: 'debit' | 'credit';
  includeZero: boolean;
  customColumn: string;
  customPredicate: string;
  dateComparison: 'before' | 'after';
  boundary: string;
  fromDate: string;
  toDate: string;
  requireSameAccount: boolean;
  requireSameDocumentReference: boolean;
  counterpartyField: 'name' | 'code';
  maximumPopulationOccurrences: string;
  changedBy: string;
}

export function defaultRuleForm(changedBy = ''): RuleForm {
  return {
    kind: 'individually_significant',
    ruleId: '',
    name: '',
    purpose: '',
    active: true,
    points: '10',
    priority: '1',
    selectionBehavior: 'risk_targeted',
    parameter: '',
    secondaryParameter: '',
    dateField: 'transaction',
    exactField: 'preparer',
    keywordFields: 'description',
    keywords: '',
    caseSensitive: false,
    expectedSign: 'debit',
    includeZero: false,
    customColumn: '',
    customPredicate: 'equals',
    dateComparison: 'before',
    boundary: '',
    fromDate: '',
    toDate: '',
    requireSameAccount: true,
    requireSameDocumentReference: false,
    counterpartyField: 'name',
    maximumPopulationOccurrences: '1',
    changedBy,
  };
}

/** What a rule takes from the section. */
export interface RuleFacts {
  /** The section's specific materiality; blank when it has none. */
  specificMateriality: string;
  /** The engagement's preparer; blank when none is recorded. */
  preparer: string;
}

function required(value: string, message: string): string {
  const trimmed = value.trim();
  if (trimmed === '') throw new Error(message);
  return trimmed;
}

function definition(form: RuleForm, facts: RuleFacts): JsonObject {
  const kind = form.kind;
  switch (kind) {
    case 'individually_significant': {
      const threshold = form.parameter.trim() === '' ? canonicalDecimalText(facts.specificMateriality) : form.parameter.trim();
      return { kind, absoluteThreshold: required(threshold, 'Absolute threshold is required.') };
    }
    case 'period_end_window':
      return {
        kind,
        dateField: form.dateField,
        from: required(form.fromDate, 'Window start is required.'),
        to: required(form.toDate, 'Window end is required.'),
      };
    case 'weekend':
      return { kind, dateField: form.dateField };
    case 'exact_set': {
      const values = commaList(form.parameter);
      if (values.length === 0) throw new Error('Exact-match values are required.');
      return { kind, field: form.exactField, values, caseSensitive: form.caseSensitive };
    }
    case 'keywords': {
      const fields = commaList(form.keywordFields);
      const known: readonly string[] = keywordFieldNames;
      if (fields.length === 0 || fields.some((field) => !known.includes(field))) {
        throw new Error('Keyword fields must contain one or more of description, counterparty, source_type.');
      }
      const keywords = commaList(form.keywords);
      if (keywords.length === 0) throw new Error('At least one keyword is required.');
      return { kind, fields, keywords, caseSensitive: form.caseSensitive };
    }
    case 'duplicate_rows':
    case 'duplicate_references':
      return { kind };
    case 'unusual_sign':
      return { kind, expectedSign: form.expectedSign, includeZero: form.includeZero };
    case 'blank_description':
      return { kind, minimumTrimmedLength: readWholeNumber(form.parameter, 'Minimum description length') };
    case 'round_amount':
      return {
        kind,
        multiple: required(form.parameter, 'Round-amount multiple is required.'),
        minimumAbsolute: form.secondaryParameter.trim() === '' ? null : form.secondaryParameter.trim(),
      };
    case 'custom_column': {
      const column = required(form.customColumn, 'Custom risk column name is required.');
      const predicate = form.customPredicate;
      if (predicate === 'is_blank' || predicate === 'is_not_blank') return { kind, column, predicate: { predicate } };
      if (predicate === 'in_set') {
        const values = commaList(form.parameter);
        if (values.length === 0) throw new Error('Custom in-set predicate values are required.');
        return { kind, column, predicate: { predicate, values, caseSensitive: form.caseSensitive } };
      }
      const value = required(form.parameter, 'Custom predicate value is required.');
      return { kind, column, predicate: { predicate, value, caseSensitive: form.caseSensitive } };
    }
    case 'date_comparison':
      return {
        kind,
        dateField: form.dateField,
        comparison: form.dateComparison,
        boundary: required(form.boundary, 'Comparison boundary is required.'),
      };
    case 'reversal_pair':
      return {
        kind,
        dateField: form.dateField,
        from: required(form.fromDate, 'Reversal window start is required.'),
        to: required(form.toDate, 'Reversal window end is required.'),
        requireSameAccount: form.requireSameAccount,
        requireSameDocumentReference: form.requireSameDocumentReference,
      };
    case 'rare_counterparty':
      return {
        kind,
        field: form.counterpartyField,
        maximumPopulationOccurrences: readWholeNumber(form.maximumPopulationOccurrences, 'Maximum counterparty occurrences'),
        caseSensitive: form.caseSensitive,
      };
    default:
      throw new Error(`Unsupported risk-rule kind '${kind}'.`);
  }
}

/** The rule the form makes, {control, definition}; throws the refusal to show. */
export function ruleFromForm(form: RuleForm, facts: RuleFacts, now: Date = new Date()): JsonObject {
  if (form.ruleId.trim() === '' || form.name.trim() === '' || form.purpose.trim() === '') {
    throw new Error('Rule ID, name and purpose are required.');
  }
  const control = {
    ruleId: form.ruleId.trim(),
    version: '1',
    name: form.name.trim(),
    purpose: form.purpose.trim(),
    active: form.active,
    points: readWholeNumber(form.points, 'Rule points'),
    priority: readWholeNumber(form.priority, 'Rule priority'),
    selectionBehavior: form.selectionBehavior,
    changedBy: form.changedBy.trim() !== '' ? form.changedBy.trim() : facts.preparer,
    changedAt: nowText(now),
  };
  return { control, definition: definition(form, facts) };
}

/** The rule form after a rule is added: the defaults, keeping who changed it (or the preparer). */
export function ruleFormAfterAdd(form: RuleForm, facts: RuleFacts): RuleForm {
  return defaultRuleForm(form.changedBy.trim() !== '' ? form.changedBy : facts.preparer);
}

/** "risk_targeted" as "Risk targeted": underscores as spaces, the first letter a capital. */
export function behaviorText(value: string): string {
  const spaced = value.replace(/_/g, ' ');
  return spaced.charAt(0).toUpperCase() + spaced.slice(1);
}
