// Tying difference rows to the adjustment catalogue: the deferred tax link
// groups a row classifies into, group membership, the picking of an item
// into a row and the expected-sign check of a row's amount.

import { isPresent, newId, readAmount } from '../document/amounts';
import type { AdjustmentLine } from '../document/document';
import { adjustmentCatalogue, manualChoice, type AdjustmentCatalogueItem } from './catalogueItems';

export { adjustmentCatalogue, manualChoice, type AdjustmentCatalogueItem } from './catalogueItems';

/** Within this of zero an amount is nil. */
export const nil = 0.01;

export interface DeferredLinkGroup {
  key: string;
  label: string;
  terms: readonly string[];
}

/** The fifteen deferred tax link groups; the first whose term a row's text contains wins. */
export const deferredLinkGroups: readonly DeferredLinkGroup[] = [
  { key: 'fixed_assets', label: 'Fixed Assets', terms: ['fixed asset', 'fixed assets', 'wear', 'tear', 'depreciation', 'recoupment', 'scrapping', 'asset written off', 'assets written off', 'amortisation', 'farming machinery', 'exempt grant funded asset', 'capital allowance', '11(o)', 'solar pv'] },
  { key: 'leave_pay', label: 'Provision for leave pay', terms: ['leave pay'] },
  { key: 'consumable_stores', label: 'Consumable stores', terms: ['consumable', 'consumables'] },
  { key: 'capital_development', label: 'Capital development', terms: ['capital development', 'farming development'] },
  { key: 'assessed_loss', label: 'Assessed loss', terms: ['assessed loss'] },
  { key: 'donations_carried_forward', label: 'Donations carried forward', terms: ['donations carried forward', 'donation carried forward'] },
  { key: 'prepaid_expenses', label: 'Prepaid expenses', terms: ['prepaid expenses', 'prepaid expense', 'prepayment'] },
  { key: 'doubtful_debts', label: 'Doubtful debts allowance', terms: ['doubtful debt', 'doubtful debts'] },
  { key: 'future_expenditure', label: 'Future expenditure allowance (s24C)', terms: ['24c', 'future expenditure'] },
  { key: 'leases', label: 'Leases (IFRS 16)', terms: ['ifrs 16', 'right-of-use', 'right of use', 'lease liabilit', 'lease payment', 'lease interest', 'leases'] },
  { key: 'provisions', label: 'Provisions and accruals', terms: ['provisions and accruals', 'provision'] },
  { key: 'income_in_advance', label: 'Income received in advance', terms: ['income received in advance', 'income in advance'] },
  { key: 'impairments', label: 'Impairments', terms: ['impairment'] },
  { key: 'biological_assets', label: 'Biological assets and produce', terms: ['livestock', 'biological', 'harvested produce', 'plantation', 'game livestock'] },
  { key: 'fair_value', label: 'Fair value adjustments', terms: ['fair value'] },
];

/** The link key that breaks a row out of every group. */
export const noLinkGroup = '__none__';

const groupByKey = new Map(deferredLinkGroups.map((g) => [g.key, g]));

const textOf = (value: unknown): string => (typeof value === 'string' ? value : '');

/** A row or a catalogue item, as far as classification reads it. */
export type Classifiable = Record<string, unknown>;

/** The deferred tax link group of a row or a catalogue item, or empty text for none. */
export function classifyLinkKey(row: Classifiable): string {
  const stored = 'deferredLinkKey' in row ? row.deferredLinkKey : 'deferred_link_key' in row ? row.deferred_link_key : undefined;
  if (stored === noLinkGroup) return '';
  if (typeof stored === 'string' && groupByKey.has(stored)) return stored;
  const text = ['description', 'optionLabel', 'label', 'subcategory', 'group']
    .map((k) => textOf(row[k]))
    .filter((t) => t !== '')
    .join(' ')
    .toLowerCase();
  if (text === '') return '';
  for (const g of deferredLinkGroups) if (g.terms.some((t) => text.includes(t))) return g.key;
  return '';
}

export interface LinkGroupMembership<R> {
  anchor: R | null;
  members: R[];
  key: string;
  label: string;
}

/** The rows of a link group, found by the group's key or by the identifier of one of its rows. */
export function linkGroupOf<R extends { id: string } & Classifiable>(keyOrRowId: string, rows: readonly R[]): LinkGroupMembership<R> {
  const byKey = groupByKey.get(keyOrRowId);
  if (byKey) {
    const members = rows.filter((r) => classifyLinkKey(r) === byKey.key);
    return { anchor: members[0] ?? null, members, key: byKey.key, label: byKey.label };
  }
  const row = rows.find((r) => r.id === keyOrRowId);
  if (!row) return { anchor: null, members: [], key: '', label: '' };
  const key = classifyLinkKey(row);
  if (key === '') return { anchor: row, members: [row], key: '', label: '' };
  return { anchor: row, members: rows.filter((r) => classifyLinkKey(r) === key), key, label: groupByKey.get(key)!.label };
}

export type DifferenceTable = 'permanent' | 'temporary';

/** The catalogue items a table offers, in picker order. */
export function catalogueItemsOf(table: DifferenceTable): AdjustmentCatalogueItem[] {
  const group = table === 'permanent' ? 'Permanent' : 'Temporary';
  return adjustmentCatalogue.filter((item) => item.group === group);
}

export interface PickerOption {
  value: string;
  label: string;
  group: string;
  keywords: string;
}

/** The picker's options of a table: its items under their subcategories, then the manual choice. */
export function pickerOptions(table: DifferenceTable): PickerOption[] {
  const items = catalogueItemsOf(table);
  const headings: string[] = [];
  for (const item of items) {
    const heading = item.subcategory.trim() === '' ? 'General' : item.subcategory;
    if (!headings.includes(heading)) headings.push(heading);
  }
  const options = headings.flatMap((heading) =>
    items
      .filter((item) => (item.subcategory.trim() === '' ? 'General' : item.subcategory) === heading)
      .map((item) => ({ value: item.label, label: item.label, group: heading, keywords: item.act_reference })),
  );
  return [...options, { value: manualChoice.value, label: manualChoice.label, group: manualChoice.group, keywords: '' }];
}

export interface CatalogueMatch {
  item: AdjustmentCatalogueItem | null;
  isManual: boolean;
}

/** The catalogue item a row belongs to, and whether the row is a manual item. */
export function matchCatalogueItem(row: Pick<AdjustmentLine, 'description' | 'optionLabel'>, items: readonly AdjustmentCatalogueItem[]): CatalogueMatch {
  const optionLabel = textOf(row.optionLabel);
  const description = textOf(row.description);
  const item =
    items.find((i) => (optionLabel !== '' ? i.label === optionLabel : i.label === description)) ??
    items.find(
      (i) =>
        i.calc_output_type === 'current_and_previous_year_movement' &&
        (i.generated_calc_lines.includes(description) || i.generated_calc_lines.includes(optionLabel)),
    ) ??
    null;
  const isManual = optionLabel === manualChoice.value || (optionLabel === '' && description.trim() !== '' && item === null);
  return { item, isManual };
}

/** What picking gives: new fields for the row, or the rows that replace it. */
export type PickResult = { kind: 'fields'; fields: Partial<AdjustmentLine> } | { kind: 'rows'; rows: AdjustmentLine[] };

function copiedFields(item: AdjustmentCatalogueItem): Partial<AdjustmentLine> {
  return {
    optionLabel: item.label,
    actReference: item.act_reference,
    treatment: item.treatment,
    notes: item.notes,
    reason: item.reason,
    direction: item.direction,
    deferredLinkKey: classifyLinkKey(item as unknown as Classifiable),
    isCustom: true,
  };
}

function expandIntoPair(rows: readonly AdjustmentLine[], rowId: string, item: AdjustmentCatalogueItem): AdjustmentLine[] | null {
  const lines = item.generated_calc_lines;
  if (lines.length < 2) return null;
  const index = rows.findIndex((r) => r.id === rowId);
  if (index < 0) return null;
  const row = rows[index]!;
  if (lines.includes(row.description) || lines.includes(row.optionLabel)) return null;
  const shared = {
    ...copiedFields(item),
    calcOutputType: item.calc_output_type,
    generatedCalcLines: [...lines],
    movementGroupId: row.movementGroupId !== '' && row.movementGroupId !== undefined ? row.movementGroupId : newId(),
  };
  const first: AdjustmentLine = { ...row, ...shared, description: lines[0]!, generatedIndex: 0 };
  const second: AdjustmentLine = { ...row, ...shared, id: newId(), description: lines[1]!, generatedIndex: 1, amount: 0 };
  return [...rows.slice(0, index), first, second, ...rows.slice(index + 1)];
}

/**
 * Picks a catalogue item (or the manual choice) into the row of a table:
 * the row's new fields, or the table's rows with the row replaced by a
 * movement pair.
 */
export function pickCatalogueItem(
  rows: readonly AdjustmentLine[],
  rowId: string,
  choice: AdjustmentCatalogueItem | typeof manualChoice.value,
  table: DifferenceTable,
): PickResult {
  if (choice === manualChoice.value) {
    return {
      kind: 'fields',
      fields: { optionLabel: manualChoice.value, actReference: '', treatment: '', notes: '', reason: '', direction: '', isCustom: true },
    };
  }
  if (table === 'temporary' && choice.calc_output_type === 'current_and_previous_year_movement') {
    const expanded = expandIntoPair(rows, rowId, choice);
    if (expanded) return { kind: 'rows', rows: expanded };
    return { kind: 'fields', fields: copiedFields(choice) };
  }
  return { kind: 'fields', fields: { ...copiedFields(choice), description: choice.label } };
}

export interface SignCheckedRow {
  description?: unknown;
  optionLabel?: unknown;
  direction?: unknown;
  amount?: unknown;
  calculatedAmount?: unknown;
}

type Sign = 1 | -1;
interface SignRule {
  matches: (text: string) => boolean;
  expected: Sign;
  message: string;
}

const has = (text: string, ...terms: string[]) => terms.some((t) => text.includes(t));
const prior = (text: string) => text.includes('previous year');
const current = (text: string) => text.includes('current year');
const treatmentMismatch = 'Please review: the sign does not match the selected tax treatment.';

const signRules: readonly SignRule[] = [
  { matches: (t) => has(t, 'fines and penalties'), expected: 1, message: 'Please review: fines and penalties are usually added back, so a negative value is unusual.' },
  { matches: (t) => has(t, 'eti received'), expected: -1, message: 'Please review: ETI received is usually deducted from taxable income if included in accounting profit, so a positive value is unusual.' },
  { matches: (t) => has(t, 'fixed asset depreciation', 'fixed assets - depreciation'), expected: 1, message: 'Please review: accounting depreciation is usually added back, so a negative value is unusual.' },
  { matches: (t) => has(t, 'depreciation', 'amortisation', 'amortization') && !has(t, 'tax depreciation', 'wear'), expected: 1, message: 'Please review: accounting depreciation/amortisation is usually added back, so a negative value is unusual.' },
  { matches: (t) => has(t, 'general wear and tear', 'wear & tear', 'wear and tear'), expected: -1, message: 'Please review: wear-and-tear allowances are usually deductions, so a positive value is unusual.' },
  { matches: (t) => has(t, 'impairment'), expected: 1, message: 'Please review: accounting impairments are usually added back, so a negative value is unusual. If this reverses a previously added-back impairment, a negative value is expected and this warning can be noted.' },
  { matches: (t) => has(t, 'recoupment'), expected: 1, message: 'Please review: recoupments are usually added back, so a negative value is unusual.' },
  { matches: (t) => has(t, 'scrapping allowance'), expected: -1, message: 'Please review: scrapping allowances are usually deductions, so a positive value is unusual.' },
  { matches: (t) => has(t, 'farming machinery', 'solar pv', 'capital development - limited', 'capital development - unlimited'), expected: -1, message: 'Please review: tax allowances of this type are usually deductions, so a positive value is unusual.' },
  { matches: (t) => has(t, 'provisions and accruals') && prior(t), expected: -1, message: 'Please review: prior-year provisions are usually deducted/reversed, so a positive value is unusual.' },
  { matches: (t) => has(t, 'provisions and accruals') && current(t), expected: 1, message: 'Please review: current-year provisions are usually added back until incurred for tax, so a negative value is unusual.' },
  { matches: (t) => has(t, 'income received in advance') && prior(t), expected: -1, message: 'Please review: prior-year income received in advance is usually reversed, so a positive value is unusual.' },
  { matches: (t) => has(t, 'income received in advance') && current(t), expected: 1, message: 'Please review: current-year income taxed on receipt is usually added back, so a negative value is unusual.' },
  { matches: (t) => has(t, 'provisions and accruals'), expected: 1, message: 'Please review: accounting provisions are usually added back until incurred for tax, so a negative value is unusual. If this reverses a prior-year provision already added back, a negative value is expected and this warning can be noted.' },
  { matches: (t) => has(t, 'income received in advance'), expected: 1, message: 'Please review: income taxed on receipt is usually added back when deferred in the accounts, so a negative value is unusual. If this reverses a prior-year add-back now earned in the accounts, a negative value is expected and this warning can be noted.' },
  { matches: (t) => has(t, 'provision for leave pay - previous year'), expected: -1, message: 'Please review: prior-year leave pay provisions are usually deducted/reversed, so a positive value is unusual.' },
  { matches: (t) => has(t, 'provision for leave pay - current year') || t === 'provision for leave pay', expected: 1, message: 'Please review: current-year leave pay provisions are usually added back, so a negative value is unusual.' },
  { matches: (t) => has(t, 'consumable') && prior(t), expected: 1, message: 'Please review: prior-year consumable stores are usually added back/reversed, so a negative value is unusual.' },
  { matches: (t) => has(t, 'consumable') && current(t), expected: -1, message: 'Please review: current-year consumable stores are usually deducted, so a positive value is unusual.' },
  { matches: (t) => has(t, 'doubtful debts provision') && current(t), expected: 1, message: 'Please review: the current-year doubtful debts provision is added back, so a negative value is unusual.' },
  { matches: (t) => has(t, 'doubtful debts provision') && prior(t), expected: -1, message: 'Please review: the prior-year doubtful debts provision is reversed, so a positive value is unusual.' },
  { matches: (t) => has(t, 'doubtful debts') && prior(t), expected: 1, message: 'Please review: the prior-year doubtful debts allowance is added back in full, so a negative value is unusual.' },
  { matches: (t) => has(t, 'doubtful debts') && current(t), expected: -1, message: 'Please review: the current-year doubtful debts allowance is a deduction, so a positive value is unusual.' },
  { matches: (t) => has(t, '24c') && prior(t), expected: 1, message: 'Please review: the prior-year section 24C allowance is added back in full, so a negative value is unusual.' },
  { matches: (t) => has(t, '24c') && current(t), expected: -1, message: 'Please review: the current-year section 24C allowance is a deduction, so a positive value is unusual.' },
  { matches: (t) => has(t, 'sars interest and penalties'), expected: 1, message: 'Please review: SARS interest and penalties are not deductible and are usually added back, so a negative value is unusual.' },
];

/** The warning for an amount running the wrong way for the row's item, or empty text. */
export function expectedSignWarning(row: SignCheckedRow): string {
  const amount = isPresent(row.calculatedAmount) ? readAmount(row.calculatedAmount) : readAmount(row.amount);
  if (Math.abs(amount) <= nil) return '';
  const description = textOf(row.description);
  const optionLabel = textOf(row.optionLabel);
  const lowerDescription = description.toLowerCase();
  const text = (
    prior(lowerDescription) || current(lowerDescription) ? description : optionLabel !== '' ? optionLabel : description
  ).toLowerCase();
  const sign: Sign = amount > 0 ? 1 : -1;
  const rule = signRules.find((r) => r.matches(text));
  if (rule) return sign === rule.expected ? '' : rule.message;
  const direction = textOf(row.direction).toLowerCase();
  if (direction.includes('add-back') && direction.includes('deduction')) return '';
  if (direction.includes('add-back')) return sign === 1 ? '' : treatmentMismatch;
  if (direction.includes('deduction')) return sign === -1 ? '' : treatmentMismatch;
  return '';
}
