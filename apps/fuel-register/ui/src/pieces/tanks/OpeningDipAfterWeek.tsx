// The word on a week that opens without its tank's opening dip, because
// the dip is dated after the week: on the weekly sheets list and the week's
// check-in, so a stock that appears later as a surplus is not a surprise.

import type { DieselDocument } from '../../document/claimDocument';
import { openingDipAfter, openingDipAfterText } from '../../rules/tanks/tanks';

interface WeekOfTank {
  tankAccountId?: unknown;
  weekEnd?: unknown;
  identity?: { tankCode?: unknown } | null;
}

export function OpeningDipAfterWeek({ doc, sheet }: { doc: DieselDocument; sheet: WeekOfTank }) {
  if (typeof sheet.tankAccountId !== 'string' || typeof sheet.weekEnd !== 'string') return null;
  const opening = openingDipAfter(doc, sheet.tankAccountId, sheet.weekEnd);
  if (!opening) return null;
  const code = typeof sheet.identity?.tankCode === 'string' ? sheet.identity.tankCode : sheet.tankAccountId;
  return <p className="opening-dip-after-week">{openingDipAfterText(opening, code)}</p>;
}
