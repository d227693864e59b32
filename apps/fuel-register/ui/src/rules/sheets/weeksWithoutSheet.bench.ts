// The weeks still without a sheet over ten years with five tanks and 2,600
// sheets, against its baseline in the same run: indexing the sheets by tank
// and week alone.
// Run with `npx vitest bench --run apps/fuel-register/ui/src/rules/sheets/weeksWithoutSheet.bench.ts`.
import { bench, describe } from 'vitest';
import { newClaimDocument, type DieselDocument } from '../../document/claimDocument';
import { isoWeekOf, weeksBetween } from './isoWeek';
import { createWeeklySheet, weeksWithoutSheet } from './weeklySheet';

const START = '2017-01-02';
const END = '2026-12-27';

function tenYears(): DieselDocument {
  const doc = newClaimDocument(new Date('2027-01-02T08:00:00.000Z'));
  doc.tanks = Array.from({ length: 5 }, (_, t) => ({ id: `tank-${t}`, code: `TA${t + 1}`, active: true }));
  const weeks = weeksBetween(START, END);
  const sheets = [];
  // 2,600 sheets: every tank's weeks, every week but each tenth, until the count is reached.
  for (let w = 0; w < weeks.length && sheets.length < 2600; w++) {
    for (let t = 0; t < 5 && sheets.length < 2600; t++) {
      if ((w + t) % 10 === 0) continue;
      sheets.push(createWeeklySheet(`s-${w}-${t}`, 'BOER', `TA${t + 1}`, `tank-${t}`, `acc-${t}`, weeks[w], 20, '2026-01-01T00:00:00.000Z'));
    }
  }
  doc.sheets = sheets as unknown as DieselDocument['sheets'];
  return doc;
}

const doc = tenYears();

describe('weeks without a sheet, ten years, five tanks, 2,600 sheets', () => {
  bench('weeksWithoutSheet', () => {
    weeksWithoutSheet(doc, START, END);
  });
  bench('baseline: index the sheets by tank and week', () => {
    const index = new Set<string>();
    for (const s of doc.sheets as unknown as { tankEntityId: string; identity: { isoWeek: string } }[]) {
      index.add(`${s.tankEntityId}\u0000${s.identity.isoWeek}`);
    }
  });
  bench('isoWeekOf one date (for scale)', () => {
    isoWeekOf('2026-07-06');
  });
});
