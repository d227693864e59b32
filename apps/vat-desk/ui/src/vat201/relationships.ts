// The arithmetic between a return's boxes: whether the totals tie, which
// blank boxes the totals settle (for display only, never stored), and the
// Box 1 figure captured excluding VAT.

import { amountsAgree, roundToCents } from './amounts';
import { boxField, boxValue, type Vat201BoxCode, type Vat201BoxField, type Vat201Values } from './boxes';

export type RelationshipId = 'output' | 'input' | 'net';
export type RelationshipStatus = 'ties' | 'breaks' | 'indeterminate';

export interface RelationshipResult {
  id: RelationshipId;
  description: string;
  totalBox: Vat201BoxCode;
  components: readonly Vat201BoxCode[];
  status: RelationshipStatus;
  /** The total box less the computed total, rounded to cents; null when indeterminate. */
  difference: number | null;
  blankComponents: Vat201BoxCode[];
}

export interface DerivedBoxValue {
  code: Vat201BoxCode;
  field: Vat201BoxField;
  value: number;
  rule: 'residual-zero' | 'single-blank';
  evidence: string;
  relationshipId: RelationshipId;
}

export interface BoxFinding {
  id: 'box1-vat-exclusive';
  message: string;
  suggestedBox1: number;
}

export interface BoxRelationships {
  relationships: RelationshipResult[];
  derived: DerivedBoxValue[];
  findings: BoxFinding[];
}

const relationships: readonly { id: RelationshipId; description: string; totalBox: Vat201BoxCode; components: readonly Vat201BoxCode[] }[] = [
  { id: 'output', description: 'Output tax boxes 4, 4A, 9, 11 and 12 add up to Box 13.', totalBox: '13', components: ['4', '4A', '9', '11', '12'] },
  {
    id: 'input',
    description: 'Input tax boxes 14, 14A, 15, 15A, 16, 17 and 18 add up to Box 19.',
    totalBox: '19',
    components: ['14', '14A', '15', '15A', '16', '17', '18'],
  },
  { id: 'net', description: 'Box 13 less Box 19 equals Box 20.', totalBox: '20', components: ['13', '19'] },
];

export const vatRate = 0.15;

export const box1VatExclusiveMessage =
  'Box 1 appears to have been captured excluding VAT. SARS Field 1 is the VAT-inclusive consideration; Box 4 is the 15/115 fraction of that inclusive figure. Box 4 being exactly 15% of Box 1 is what happens when the exclusive figure is entered in Field 1.';

function finite(value: number | null): value is number {
  return typeof value === 'number' && Number.isFinite(value);
}

function evaluate(values: Vat201Values, r: (typeof relationships)[number]): RelationshipResult {
  const amounts = r.components.map((code) => boxValue(values, code));
  const blankComponents = r.components.filter((_, i) => !finite(amounts[i]!));
  const total = boxValue(values, r.totalBox);
  const base = { id: r.id, description: r.description, totalBox: r.totalBox, components: r.components, blankComponents };
  if (!finite(total) || (r.id === 'net' && blankComponents.length > 0)) return { ...base, status: 'indeterminate', difference: null };
  const computed =
    r.id === 'net' ? amounts[0]! - amounts[1]! : amounts.reduce<number>((sum, amount) => sum + (finite(amount) ? amount : 0), 0);
  const difference = roundToCents(total - computed);
  return { ...base, status: amountsAgree(difference, 0) ? 'ties' : 'breaks', difference };
}

function derive(result: RelationshipResult): DerivedBoxValue[] {
  if (result.id === 'net' || result.difference === null || result.blankComponents.length === 0) return [];
  const made = (code: Vat201BoxCode, value: number, rule: DerivedBoxValue['rule'], evidence: string): DerivedBoxValue => ({
    code,
    field: boxField(code)!,
    value,
    rule,
    evidence,
    relationshipId: result.id,
  });
  if (amountsAgree(result.difference, 0)) {
    const evidence = `Box ${result.totalBox} is fully accounted for by the boxes that were read, so this is nil.`;
    return result.blankComponents.map((code) => made(code, 0, 'residual-zero', evidence));
  }
  if (result.blankComponents.length === 1) {
    const evidence = `This is the only box left in Box ${result.totalBox}, so it must be the difference.`;
    return [made(result.blankComponents[0]!, result.difference, 'single-blank', evidence)];
  }
  return [];
}

function box1Findings(values: Vat201Values): BoxFinding[] {
  const box1 = boxValue(values, '1');
  const box4 = boxValue(values, '4');
  if (!finite(box1) || !finite(box4) || box1 === 0) return [];
  if (amountsAgree(box4, roundToCents((box1 * vatRate) / 1.15))) return [];
  if (!amountsAgree(box4, roundToCents(box1 * vatRate))) return [];
  return [{ id: 'box1-vat-exclusive', message: box1VatExclusiveMessage, suggestedBox1: roundToCents(box1 + box4) }];
}

/** The three relationships, the values they derive for display and the Box 1 finding. */
export function checkBoxRelationships(values: Vat201Values): BoxRelationships {
  const results = relationships.map((r) => evaluate(values, r));
  return { relationships: results, derived: results.flatMap(derive), findings: box1Findings(values) };
}
