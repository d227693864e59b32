// Counts on screen name one or many as a reader says them ("1 week", "3 weeks"),
// never the "week(s)" shorthand.
import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';

const pages = [
  'rules/workflow/periodWorkflow.ts',
  'rules/workflow/setupGuidance.ts',
  'rules/refunds/readiness.ts',
  'rules/close/periodClose.ts',
  'pages/eligibility/EligibilityPage.tsx',
  'pages/close/ClosePage.tsx',
  'pages/vat201/Vat201Page.tsx',
  'pages/dashboard/DashboardPage.tsx',
  'services/intake/geometry.ts',
];

/** A word with "(s)" after it, as prose has it (code such as `isPosted(s)` is camel case or follows no space). */
const shorthand = /[ ("'`>][a-z]+\(s\)/g;

describe('counts on the fuel screens', () => {
  it.each(pages)('%s writes no "(s)" count', (page) => {
    const source = readFileSync(new URL(`../${page}`, import.meta.url), 'utf8');
    expect(source.match(shorthand) ?? []).toEqual([]);
  });
});
