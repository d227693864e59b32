// Rows the deferred tax schedule gains on its own: as soon as the computation
// has a line for one of these link groups, the group gets a measured row of its
// own, and a row that was added this way follows the lines' derived amounts
// until the user edits it.

import { newId, readAmount } from '../document/amounts';
import type { AdjustmentLine, ScheduleRow } from '../document/document';
import { classifyLinkKey, linkGroupOf } from '../computation/catalogue';
import { nilBalance, type ItemKind } from './deferredMeasure';

type Derivation = 'none' | 'pair' | 'doubtful debts';

const autoPullTable: readonly { key: string; description: string; itemKind: ItemKind; derivation: Derivation }[] = [
  { key: 'fixed_assets', description: 'Property, plant and equipment', itemKind: 'asset', derivation: 'none' },
  { key: 'prepaid_expenses', description: 'Prepaid expenses', itemKind: 'asset', derivation: 'none' },
  { key: 'donations_carried_forward', description: 'Donations carried forward', itemKind: 'asset', derivation: 'none' },
  { key: 'capital_development', description: 'Capital development', itemKind: 'asset', derivation: 'none' },
  { key: 'leases', description: 'Leases (IFRS 16)', itemKind: 'liability', derivation: 'none' },
  { key: 'impairments', description: 'Impairment of assets', itemKind: 'asset', derivation: 'none' },
  { key: 'fair_value', description: 'Fair value adjustments', itemKind: 'asset', derivation: 'none' },
  { key: 'biological_assets', description: 'Biological assets and produce', itemKind: 'asset', derivation: 'none' },
  { key: 'leave_pay', description: 'Provision for leave pay', itemKind: 'liability', derivation: 'pair' },
  { key: 'provisions', description: 'Provisions and accruals', itemKind: 'liability', derivation: 'pair' },
  { key: 'income_in_advance', description: 'Income received in advance', itemKind: 'liability', derivation: 'pair' },
  { key: 'consumable_stores', description: 'Consumable stores on hand', itemKind: 'asset', derivation: 'pair' },
  { key: 'doubtful_debts', description: 'Doubtful debts allowance (section 11(j))', itemKind: 'liability', derivation: 'doubtful debts' },
  { key: 'future_expenditure', description: 'Section 24C future expenditure allowance', itemKind: 'asset', derivation: 'pair' },
];

const measuredKeys = ['openingCarryingAmount', 'openingTaxBase', 'closingCarryingAmount', 'closingTaxBase'] as const;
type Derived = Partial<Record<(typeof measuredKeys)[number], number>>;

const str = (v: unknown) => (typeof v === 'string' ? v : '');

function lineText(line: AdjustmentLine): string {
  const d = str(line.description).toLowerCase();
  if (d.includes('previous year') || d.includes('current year')) return d;
  return (str(line.optionLabel) !== '' ? str(line.optionLabel) : str(line.description)).toLowerCase();
}

function derive(derivation: Derivation, lines: readonly AdjustmentLine[]): Derived {
  const out: Derived = {};
  if (derivation === 'none') return out;
  const sum = (test: (text: string) => boolean) => lines.filter((l) => test(lineText(l))).reduce((s, l) => s + Math.abs(readAmount(l.amount)), 0);
  if (derivation === 'pair') {
    const opening = sum((t) => t.includes('previous year'));
    const closing = sum((t) => t.includes('current year'));
    if (opening > nilBalance) Object.assign(out, { openingCarryingAmount: opening, openingTaxBase: 0 });
    if (closing > nilBalance) Object.assign(out, { closingCarryingAmount: closing, closingTaxBase: 0 });
    return out;
  }
  for (const [side, year] of [['opening', 'previous year'], ['closing', 'current year']] as const) {
    const ca = sum((t) => t.includes(year) && t.includes('provision'));
    const tb = sum((t) => t.includes(year) && !t.includes('provision'));
    if (ca > nilBalance || tb > nilBalance) Object.assign(out, { [`${side}CarryingAmount`]: ca, [`${side}TaxBase`]: tb });
  }
  return out;
}

const qualifies = (line: AdjustmentLine | undefined, key: string) =>
  line !== undefined && classifyLinkKey(line) === key && (line.isCustom === true || Math.abs(readAmount(line.amount)) > nilBalance);

/** The schedule with auto-pulled rows added or refreshed, or undefined when nothing had to change. */
export function autoPullScheduleRows(
  oldLines: readonly AdjustmentLine[],
  newLines: readonly AdjustmentLine[],
  schedule: readonly ScheduleRow[],
): ScheduleRow[] | undefined {
  const next = [...schedule];
  let changed = false;
  for (const entry of autoPullTable) {
    const lines = newLines.filter((l) => classifyLinkKey(l) === entry.key);
    const index = next.findIndex((r) => r.autoPulled === true && r.deferredLinkKey === entry.key);
    if (index >= 0) {
      if (entry.derivation === 'none') continue;
      const row = next[index]!;
      const refreshed: ScheduleRow = { ...row, itemKind: entry.itemKind };
      for (const k of measuredKeys) delete refreshed[k];
      Object.assign(refreshed, derive(entry.derivation, lines));
      const differs = row.itemKind !== refreshed.itemKind || measuredKeys.some((k) => row[k] !== refreshed[k]);
      if (differs) {
        next[index] = refreshed;
        changed = true;
      }
      continue;
    }
    const fresh = newLines.some((l) => qualifies(l, entry.key) && !qualifies(oldLines.find((o) => o.id === l.id), entry.key));
    if (!fresh) continue;
    const covered = next.some(
      (r) =>
        r.deferredLinkKey === entry.key ||
        classifyLinkKey({ description: r.description }) === entry.key ||
        (typeof r.deferredLinkKey === 'string' && r.deferredLinkKey !== '' && linkGroupOf(r.deferredLinkKey, newLines).key === entry.key),
    );
    if (covered) continue;
    next.push({
      id: newId(),
      description: entry.description,
      deferredLinkKey: entry.key,
      inputMode: 'measured',
      itemKind: entry.itemKind,
      openingBalance: 0,
      autoPulled: true,
      ...derive(entry.derivation, lines),
    });
    changed = true;
  }
  return changed ? next : undefined;
}
