// Counts on screen name one or many as a reader says them ("1 year", "2 years"),
// never the "year(s)" shorthand.
import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';

import { monthsActionLabel } from './lives';

const pages = ['model/health.ts', 'model/estimateChange.ts', 'smart-import/lives.ts', 'smart-import/cards/cards.ts'];

/** A word with "(s)" after it, as prose has it (code such as `classOf(s)` is camel case or follows no space). */
const shorthand = /[ ("'`>][a-z]+\(s\)/g;

describe('counts on the asset screens', () => {
  it.each(pages)('%s writes no "(s)" count', (page) => {
    const source = readFileSync(new URL(`../${page}`, import.meta.url), 'utf8');
    expect(source.match(shorthand) ?? []).toEqual([]);
  });

  it.each([
    [12, 1, 'Convert 12 months to 1 year'],
    [60, 5, 'Convert 60 months to 5 years'],
    [30, 2.5, 'Convert 30 months to 2.5 years'],
  ])('%i months as %s years reads "%s"', (months, years, label) => {
    expect(monthsActionLabel(months, years)).toBe(label);
  });
});
