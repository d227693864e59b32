// compileOutput and the review register over a workbook of 300 difference
// rows and 100 deferred tax schedule rows, against JSON.parse of the same
// document's text in the same run. Each is timed once (after one warm-up
// call) and the printed lines are the figures, with the ratio to the parse.
// Run with `npx vitest bench --run apps/tax-return-builder/ui/src/review/compiledOutput.bench.ts`.
import { bench, describe } from 'vitest';
import { adjustmentCatalogue } from '../computation/catalogue';
import { createDefaultDocument, defaultRow } from '../document/defaults';
import type { AdjustmentLine, ScheduleRow, TaxWorkbookDocument } from '../document/document';
import { compileOutput } from './compiledOutput';
import { buildReviewRegister, collectReviewItems } from './register';

const linkKeys = [...new Set(adjustmentCatalogue.map((i) => i.deferred_link_key).filter((k): k is string => typeof k === 'string' && k !== ''))];

function workbook(): TaxWorkbookDocument {
  const d = createDefaultDocument();
  const row = (i: number, group: string, key: string): AdjustmentLine => ({
    ...defaultRow(`Difference ${i}`, group, key),
    id: `row-${i}`,
    amount: ((i * 7919) % 200_000) - 50_000 + 0.37,
  });
  const permanent = Array.from({ length: 150 }, (_, i) => row(i, 'Permanent differences', ''));
  const temporary = Array.from({ length: 150 }, (_, i) => row(150 + i, 'Temporary differences', linkKeys[i % Math.max(1, linkKeys.length)] ?? ''));
  const schedule: ScheduleRow[] = Array.from({ length: 100 }, (_, i) => ({
    id: `dt-${i}`,
    description: `Schedule row ${i}`,
    deferredLinkKey: linkKeys[i % Math.max(1, linkKeys.length)] ?? '',
    inputMode: 'measured',
    ...(i % 10 === 9 ? {} : { itemKind: i % 2 === 0 ? 'asset' : 'liability' }),
    openingCarryingAmount: 100_000 + i * 1000,
    openingTaxBase: 90_000 + i * 900,
    closingCarryingAmount: 120_000 + i * 1100,
    ...(i % 25 === 24 ? {} : { closingTaxBase: 80_000 + i * 800 }),
  }));
  return {
    ...d,
    taxRate: 27,
    currentTax: { ...d.currentTax, accountingProfit: 2_500_000, permanentDifferences: permanent, temporaryDifferences: temporary },
    deferredTax: {
      ...d.deferredTax,
      schedule,
      priorYearReview: schedule.map((r, i) => ({ id: `py-${i}`, item: r.description, priorPerSchedule: i * 10, priorPerFS: i * 10 + (i % 3) })),
    },
    reviewAcceptances: [],
  };
}

const text = JSON.stringify(workbook());

function once(label: string, run: () => unknown): number {
  run();
  const start = performance.now();
  run();
  const ms = performance.now() - start;
  console.log(`${label}: ${ms.toFixed(2)} ms`);
  return ms;
}

describe(`workbook of 300 rows and 100 schedule rows (${(text.length / 1024).toFixed(0)} KiB)`, () => {
  const parse = once('JSON.parse of the document', () => JSON.parse(text));
  const document = JSON.parse(text) as TaxWorkbookDocument;
  let items = 0;
  const compile = once('compileOutput and the review register', () => {
    const output = compileOutput(document);
    const register = buildReviewRegister(collectReviewItems(document, output), document.reviewAcceptances);
    items = register.items.length;
  });
  console.log(`review items: ${items}; ratio to JSON.parse: ${(compile / parse).toFixed(1)}`);

  bench('compileOutput and the review register', () => {
    buildReviewRegister(collectReviewItems(document, compileOutput(document)), document.reviewAcceptances);
  }, { iterations: 1, warmupIterations: 0 });
  bench('JSON.parse of the document', () => {
    JSON.parse(text);
  }, { iterations: 1, warmupIterations: 0 });
});
