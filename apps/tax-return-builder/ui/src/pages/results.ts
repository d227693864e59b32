// The texts of the results pages: the reconciliation's tie-out line and
// item types, the journals' dashes for zero sides, and the disclosure status.

import { wholeRand } from '../controls/amountRules';
import { roundCents } from '../document/rounding';
import type { TaxDisclosure } from '../disclosure/disclosure';
import { reconciliationAgrees, type CompiledReconciliation, type ReconItem } from '../disclosure/reconciliation';

export const preparerReasons = ['PY assessed loss correction', 'PY current tax correction', 'prior period error', 'Other'] as const;

export const agreesLine = 'Reconciliation agrees to total tax expense';

/** The tie-out line of the reconciliation items, and whether it agrees. */
export function tieOut(recon: CompiledReconciliation): { agrees: boolean; text: string } {
  if (reconciliationAgrees(recon.reconDifference)) return { agrees: true, text: agreesLine };
  return { agrees: false, text: `Reconciliation open by ${wholeRand(recon.reconDifference)}— review the items below` };
}

export const reconItemType = (item: ReconItem) => (item.preparerEntered ? 'Preparer' : item.standard ? 'Standard' : 'Generated review item');

export const percentText = (value: number) => `${roundCents(value).toFixed(2)}%`;

/** A journal's debit or credit: a dash for zero. */
export const journalSide = (value: number) => (Math.abs(value) < 0.005 ? '—' : wholeRand(value));

export function disclosureStatus(disclosure: TaxDisclosure): { agrees: boolean; text: string } {
  return disclosure.agreesToReconciliation
    ? { agrees: true, text: 'Disclosure total tax expense agrees to the reconciliation.' }
    : { agrees: false, text: `Disclosure does not agree to reconciliation (difference ${wholeRand(disclosure.reconDifference)}).` };
}

/** The line under a preparer item that closes the difference left open, the amount as the page shows its figures. */
export function closingStatement(item: Pick<ReconItem, 'closesDifference'> | undefined): string | undefined {
  if (item?.closesDifference === undefined) return undefined;
  return `This item equals the open reconciliation difference of ${wholeRand(item.closesDifference)}. It closes the recon; it does not explain the cause.`;
}
