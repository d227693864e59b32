// The built-in asset classes: one table drives the useful-life limits, code
// prefixes, residual expectations, tax treatments offered and display order.
// Any other class name is a custom class kept from an import.

import { plainAmount, refuse, succeed, type Outcome } from './money';

export const taxTreatmentLabels = [
  'Section 11(e) wear-and-tear',
  'Section 12B farming (50/30/20)',
  'Section 12B solar PV under 1MW (100%)',
  'Section 13quin commercial buildings (5% p.a.)',
  'Para 12 First Schedule farming (100%)',
  'Section 11(g) leasehold improvements',
  'Section 12C manufacturing plant',
] as const;

export type TreatmentKey = 1 | 2 | 3 | 4 | 5 | 6 | 7;
export type TaxTreatmentLabel = (typeof taxTreatmentLabels)[number];

export const supersededLeaseholdLabel = 'Section 11(f) leasehold improvements';
export const section12cLabel = taxTreatmentLabels[6];

export function treatmentLabel(key: TreatmentKey): TaxTreatmentLabel {
  return taxTreatmentLabels[key - 1]!;
}

/** Whether a stored treatment is one of the seven current labels. */
export function isCurrentTreatment(label: unknown): label is TaxTreatmentLabel {
  return typeof label === 'string' && (taxTreatmentLabels as readonly string[]).includes(label);
}

export const landClass = 'Land';
export const wipClass = 'WIP / Capital Work in Progress';
export const otherPpeClass = 'Other PPE';
export const farmingEquipmentClass = 'Farming equipment';
export const leaseholdClass = 'Leasehold Improvements';

export interface AssetClassFacts {
  name: string;
  prefix: string;
  /** Inclusive useful-life range in years; null for a class that does not depreciate. */
  life: { min: number; max: number } | null;
  residualExpected: boolean;
  section11eDefault: number;
  treatments: readonly TreatmentKey[];
}

const row = (
  name: string,
  prefix: string,
  life: [number, number] | null,
  residualExpected: boolean,
  section11eDefault: number,
  treatments: TreatmentKey[],
): AssetClassFacts => ({
  name,
  prefix,
  life: life && { min: life[0], max: life[1] },
  residualExpected,
  section11eDefault,
  treatments,
});

/** The built-in classes in table order. */
export const assetClassTable: readonly AssetClassFacts[] = [
  row('Computer', 'COMP', [3, 5], false, 3, [1]),
  row('Machinery', 'MACH', [3, 25], true, 6, [1, 7, 3]),
  row('Motor vehicles', 'VEHI', [4, 7], true, 5, [1]),
  row('Furniture & fittings', 'FURN', [6, 10], false, 6, [1]),
  row('Office equipment', 'OFFI', [3, 7], false, 5, [1]),
  row(farmingEquipmentClass, 'FARM', [4, 10], true, 6, [1, 2, 3, 5]),
  row(landClass, 'LAND', null, false, 5, []),
  row('Buildings', 'BLDG', [20, 50], false, 20, [4, 5]),
  row('Irrigation & water infrastructure', 'IRRI', [10, 20], false, 10, [1, 5, 2]),
  row(leaseholdClass, 'LHI', [5, 40], false, 5, [6]),
  row(wipClass, 'CWIP', null, false, 5, []),
  // Marked as expecting a residual value, though R0.00 is not refused for it.
  row(otherPpeClass, 'OPPE', [1, 100], true, 5, [1, 2, 3, 4, 5, 6, 7]),
  row('Small tools & loose equipment', 'TOOL', [1, 10], false, 3, [1]),
  row('Security systems', 'SECU', [2, 10], false, 5, [1, 5]),
  row('Shopfitting & signage', 'SHOP', [2, 15], false, 6, [1]),
  row('Kitchen & catering equipment', 'KITC', [2, 15], false, 6, [1]),
  row('Medical & laboratory equipment', 'MEDI', [2, 15], false, 6, [1]),
  row('Solar & renewable energy plant', 'SOLR', [10, 30], false, 20, [1, 3]),
  row('Manufacturing plant', 'MANU', [3, 25], false, 10, [1, 7]),
];

/** The prefix of codes of a class not in the table. */
export const customClassPrefix = 'UNKN';

/** Classes that refuse a residual value of R0.00. */
const residualRequired = new Set(['Machinery', 'Motor vehicles', farmingEquipmentClass]);

/** Classes whose choice sets no default tax treatment. */
const explicitTaxChoice = new Set([otherPpeClass, farmingEquipmentClass, 'Irrigation & water infrastructure']);

export const classDisplayOrder: readonly string[] = [
  landClass,
  'Buildings',
  leaseholdClass,
  wipClass,
  'Computer',
  'Machinery',
  'Motor vehicles',
  'Furniture & fittings',
  'Office equipment',
  'Small tools & loose equipment',
  'Security systems',
  'Shopfitting & signage',
  'Kitchen & catering equipment',
  'Medical & laboratory equipment',
  'Solar & renewable energy plant',
  'Manufacturing plant',
  otherPpeClass,
  farmingEquipmentClass,
  'Irrigation & water infrastructure',
];

const byName = new Map(assetClassTable.map((c) => [c.name, c]));

export function assetClassFacts(className: string): AssetClassFacts | undefined {
  return byName.get(className);
}

export function isBuiltInClass(className: string): boolean {
  return byName.has(className);
}

export function classCodePrefix(className: string): string {
  return byName.get(className)?.prefix ?? customClassPrefix;
}

/** Land and the work-in-progress class neither depreciate nor attract allowances; every other name does. */
export function assetClassDepreciates(className: string): boolean {
  return className !== landClass && className !== wipClass;
}

export function assetClassHasTaxAllowance(className: string): boolean {
  return assetClassDepreciates(className);
}

export function isFarmingOnlyClass(className: string): boolean {
  return className === farmingEquipmentClass;
}

/** The classes a register offers, in display order; the work-in-progress class kept. */
export function classesForEntity(isFarmingEntity: boolean): string[] {
  return classDisplayOrder.filter((c) => isFarmingEntity || !isFarmingOnlyClass(c));
}

/** The classes an asset may be captured in: as for the entity, without the work-in-progress class. */
export function capturableClasses(isFarmingEntity: boolean): string[] {
  return classesForEntity(isFarmingEntity).filter((c) => c !== wipClass);
}

/** Built-in classes in display order, then the other names in the order given. */
export function orderClasses(names: Iterable<string>): string[] {
  const seen = new Set<string>();
  const unique: string[] = [];
  for (const n of names) if (!seen.has(n)) (seen.add(n), unique.push(n));
  const builtIn = classDisplayOrder.filter((c) => seen.has(c));
  return [...builtIn, ...unique.filter((n) => !byName.has(n))];
}

export function defaultTaxPeriod(className: string): number {
  return byName.get(className)?.section11eDefault ?? 5;
}

export interface TaxOption {
  key: TreatmentKey;
  label: TaxTreatmentLabel;
  /** The Section 11(e) write-off period offered; null where the treatment has none. */
  defaultPeriod: number | null;
  allowOverride: boolean;
}

const farmingTreatments: readonly TreatmentKey[] = [2, 5];
const allTreatments: readonly TreatmentKey[] = [1, 2, 3, 4, 5, 6, 7];

/** The treatments offered for a class, in offering order; a custom class is offered all seven. */
export function taxOptionsForClass(className: string, isFarmingEntity: boolean): TaxOption[] {
  const keys = byName.get(className)?.treatments ?? allTreatments;
  return keys
    .filter((k) => isFarmingEntity || !farmingTreatments.includes(k))
    .map((key) => ({
      key,
      label: treatmentLabel(key),
      defaultPeriod: key === 1 ? defaultTaxPeriod(className) : null,
      allowOverride: key === 1,
    }));
}

export function classNeedsExplicitTaxChoice(className: string): boolean {
  return explicitTaxChoice.has(className) || !byName.has(className);
}

/** The treatment a class choice sets: its first offer, or none for a class that needs an explicit choice. */
export function defaultTreatmentForClass(className: string, isFarmingEntity: boolean): TaxTreatmentLabel | null {
  if (classNeedsExplicitTaxChoice(className)) return null;
  return taxOptionsForClass(className, isFarmingEntity)[0]?.label ?? null;
}

const unknownClass = (className: string) => `Unknown asset class: ${className}`;

export function validateUsefulLife(className: string, years: number): Outcome<void> {
  const facts = byName.get(className);
  if (!facts) return refuse(unknownClass(className));
  if (!facts.life) return refuse(`${className} does not depreciate and has no useful life.`);
  if (!(years >= facts.life.min && years <= facts.life.max)) {
    return refuse(`Useful life for ${className} must be between ${facts.life.min} and ${facts.life.max} years.`);
  }
  return succeed(undefined);
}

export function validateResidualValue(className: string, residual: number | undefined): Outcome<void> {
  const value = residual ?? 0;
  if (value < 0) return refuse('Residual value cannot be negative.');
  if (!byName.has(className)) return refuse(unknownClass(className));
  if (residualRequired.has(className) && !(value > 0)) {
    return refuse(`${className} requires a residual value greater than R0.00.`);
  }
  return succeed(undefined);
}

export function validateResidualAgainstCost(residual: number, base: number): Outcome<void> {
  if (residual >= base) {
    return refuse(`Residual value (R${plainAmount(residual)}) cannot equal or exceed cost (R${plainAmount(base)}).`);
  }
  return succeed(undefined);
}

export function validateLeaseTerm(className: string, years: unknown): Outcome<void> {
  if (className !== leaseholdClass) return succeed(undefined);
  if (typeof years !== 'number' || !Number.isInteger(years) || years <= 0) {
    return refuse('Lease term (years) is required for Leasehold Improvements and must be a positive whole number.');
  }
  return succeed(undefined);
}

export function rejectWipClassForCapture(className: string): Outcome<void> {
  if (className === wipClass) {
    return refuse(
      'WIP / Capital Work in Progress cannot be selected for a manually added asset. Select the intended final asset class and mark the asset as work in progress.',
    );
  }
  return succeed(undefined);
}
