// The import hands the window back while it reads: the cross-row checks
// (totals, duplicates) of a large file pause between steps instead of
// running over every row at once, and the reader is paced by the time it has
// worked, not by the screen's frames.

import { describe, expect, it } from 'vitest';
import { crossRowStep, readerPace, readerSliceMs, stageCsv, stageWorkbook } from './reading';
import { book, csv, fixtureContext, runToEnd, sheet } from './gridFixtures';

const heading = ['Code', 'Description', 'Asset Class', 'Purchase Date', 'Cost', 'Useful Life'];
// Rows in pairs of duplicates, so that every pass of the checks has work.
const line = (i: number) => [`A${Math.floor(i / 2)}`, `Desk ${Math.floor(i / 2)}`, 'Furniture & fittings', '2024-03-15', String(1000 + (i >> 1)), '5'];
const count = 5 * crossRowStep;

describe('the cross-row checks of a large import', () => {
  it.each([
    ['a CSV', () => stageCsv(csv([heading, ...Array.from({ length: count }, (_, i) => line(i))]), [], fixtureContext)],
    ['a workbook', () => stageWorkbook(book(sheet('Assets', [heading, ...Array.from({ length: count }, (_, i) => line(i))])), [], fixtureContext)],
  ])('of %s pause between their steps once every row is read, and still mark every duplicate', (_, stage) => {
    const { result, progress } = runToEnd(stage());
    const afterReading = progress.length - 1 - progress.findIndex((p) => p.total > 0 && p.checked === p.total);
    // Once the rows are staged (each row's own checks and key hashes with it): the suspects' keys, their counts and their marks, each pausing every crossRowStep rows.
    expect(afterReading).toBeGreaterThanOrEqual((3 * count) / crossRowStep);
    expect(result.rows).toHaveLength(count);
    expect(result.rows.filter((r) => r.errors.some((e) => e.field === 'duplicate'))).toHaveLength(count);
  });
});

describe('the reader pace', () => {
  it('hands the window back once the slice is used up, and only then', async () => {
    let clock = 1000;
    let handedBack = 0;
    const pace = readerPace(() => clock);
    // The first step waits one task, whatever the clock says.
    const first = pace().then(() => (handedBack += 1));
    expect(handedBack).toBe(0);
    await first;
    expect(handedBack).toBe(1);
    const steps: Array<[number, boolean]> = [
      [readerSliceMs - 1, false],
      [1, true],
      [0, false],
      [readerSliceMs + 5, true],
    ];
    for (const [advance, waits] of steps) {
      clock += advance;
      let settled = false;
      const step = pace().then(() => (settled = true));
      for (let k = 0; k < 10; k++) await Promise.resolve();
      // Within the slice the step settles at once; past it, only after a task.
      expect(settled, `after ${advance} ms`).toBe(!waits);
      await step;
    }
  });
});
