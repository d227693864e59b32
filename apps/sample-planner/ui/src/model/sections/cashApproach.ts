// How a cash-and-bank section selects its receipts and payments: every
// material entry, alone or beside monetary-unit sampling of the rest. The
// choice sets the method form's method (method/methodDraft); here is what
// the dialog says of the threshold.

import { randAmountText } from '@ledvik/ui-shared/decimal';

export type { CashApproach } from '../method/methodDraft';

/** "R " and the performance materiality, or the words when none is set. */
export function cashThresholdText(performanceMateriality: string | null | undefined): string {
  const text = (performanceMateriality ?? '').trim();
  return text === '' ? "the engagement's performance materiality" : randAmountText(text);
}
