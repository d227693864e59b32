// The paired workbook of 5,000 selected items and 50,000 underlying lines, as
// the page builds it, against exceljs writing the same cell values to the
// same sheets with no styles, frame or checks; and a single workbook of
// 100,000 import issues, its rows past the first two kept out of exceljs,
// against the same workbook with every row in exceljs. Run with
// `npx vitest bench --run apps/sample-planner/ui/src/model/handoff/workbook.bench.ts`.
//
// With BENCH_STREAMED=<issues>, also the package of a pair whose sides share
// an import of that many issues, each unique, as a ledger's are (the page's
// export at 300,000 postings has 150,000), its large parts deflated in three
// worker threads that do what the page's deflate worker does: its issue sheet
// handed over whole once its rows are written ("before"), against the same
// sheet given a piece at a time as its rows are written ("after"). Five rounds
// of each, alternated in one run; medians printed.
import { Worker as ThreadWorker } from 'node:worker_threads';
import { createRequire } from 'node:module';
import ExcelJS from 'exceljs';
import { bench, describe, vi } from 'vitest';
import { sideModelFixture } from './fixture';
import { withEveryRowInLibrary } from './listRows';
import type { SideModel } from './sideModel';
import { buildPairedWorkbook, buildSelectionWorkbook, sidePrefix, workbookBytes, type PairedSide } from './workbook';
import { DeflateWorkers, workbookPackageBytes } from './workbookPackage';

const itemsPerSide = 2_500;
const linesPerItem = 10;

function bigSide(runId: string): SideModel {
  const base = sideModelFixture();
  const template = base.selectedItems[1];
  const line = base.underlyingLines[1];
  const selectedItems = Array.from({ length: itemsPerSide }, (_, i) => ({
    ...template,
    selectionOrder: i + 1,
    sampleReference: `${runId}-${String(i + 1).padStart(3, '0')}`,
    selectedItemId: `${runId}-U${i}`,
    populationItemId: `U${i}`,
    amount: '10.00',
    underlyingLineCount: linesPerItem,
    source: { ...template.source, rowNumber: i + 5, sourceRowId: `row-${i}` },
  }));
  const underlyingLines = selectedItems.flatMap((item, i) =>
    Array.from({ length: linesPerItem }, (_, k) => ({
      ...line,
      selectedItemId: item.selectedItemId,
      populationItemId: item.populationItemId,
      lineId: `row-${i}-${k}`,
      amount: '1.00',
      source: { ...line.source, rowNumber: i * linesPerItem + k + 5, sourceRowId: `row-${i}-${k}` },
    })),
  );
  const overall = { ...base.populationSummary[0], selectedItems: itemsPerSide, selectedAmount: (itemsPerSide * 10).toFixed(2) };
  return {
    ...base,
    selectionMemo: { ...base.selectionMemo, runId },
    populationSummary: [overall],
    selectedItems,
    underlyingLines,
  };
}

const sides: PairedSide[] = [
  { side: 'Debits', model: bigSide('RD') },
  { side: 'Credits', model: bigSide('RC') },
];

async function unstyled(): Promise<Uint8Array> {
  const workbook = new ExcelJS.Workbook();
  for (const side of sides) {
    const prefix = sidePrefix(side);
    const items = workbook.addWorksheet(`${prefix}Selected Items`);
    for (const item of side.model.selectedItems) {
      items.addRow([
        item.sampleReference,
        item.transactionDate,
        item.reference,
        item.description,
        item.account,
        Number(item.amount),
        item.currency,
        item.selectionMethod,
        item.stratum,
        item.categories.join('; '),
        item.selectionReasons.join('; '),
        item.manualReason,
        ...Array.from({ length: 11 }, () => null),
        item.selectionOrder,
        item.selectedItemId,
        item.populationItemId,
        item.source.workbookName,
        item.source.worksheetName,
        item.source.rowNumber,
        item.source.sourceRowId,
        item.underlyingLineCount,
      ]);
    }
    const lines = workbook.addWorksheet(`${prefix}Underlying Lines`);
    for (const line of side.model.underlyingLines) {
      lines.addRow([
        line.selectedItemId,
        line.populationItemId,
        line.lineId,
        Number(line.amount),
        line.currency,
        line.transactionDate,
        line.account,
        line.reference,
        line.description,
        line.categories.join('; '),
        line.overlappingRuleIds.join('; '),
        line.reasons.join('; '),
        line.source.workbookName,
        line.source.worksheetName,
        line.source.rowNumber,
        line.source.sourceRowId,
        line.source.workbookFingerprint,
        line.source.continuationRows.join(', '),
      ]);
    }
  }
  return workbookBytes(workbook);
}

describe('paired workbook, 5,000 items and 50,000 lines', () => {
  bench('built by the page', async () => {
    await workbookBytes(buildPairedWorkbook({ pairId: 'PAIR', sides, skipped: [] }));
  }, { iterations: 3, warmupIterations: 1 });
  bench('exceljs, same cells unstyled', async () => {
    await unstyled();
  }, { iterations: 3, warmupIterations: 1 });
});

const issueSide = sideModelFixture({
  mappingAndImportIssues: Array.from({ length: 100_000 }, (_, i) => ({
    issueId: `row-${i + 2}-issue-1`,
    severity: i % 7 === 0 ? 'Warning' : 'Information',
    issueType: 'Duplicate reference',
    sourceHeading: null,
    mappedField: 'reference',
    userDecision: null,
    resolutionStatus: 'Included',
    message: `Reference REF-${i % 997} appears on more than one posting.`,
    source: { workbookName: 'ledger.xlsx', worksheetName: 'GL', rowNumber: i + 2, sourceRowId: `row-${i + 2}` },
  })),
});

describe('single workbook, 100,000 import issues', () => {
  bench('rows past the first two kept out of exceljs', async () => {
    await workbookBytes(buildSelectionWorkbook(issueSide));
  }, { iterations: 3, warmupIterations: 1 });
  bench('every row in exceljs', async () => {
    await workbookBytes(withEveryRowInLibrary(() => buildSelectionWorkbook(issueSide)));
  }, { iterations: 3, warmupIterations: 1 });
});

const streamedIssues = Number(process.env.BENCH_STREAMED ?? 0);

// The page's deflate worker as a worker thread: a whole part, or a part a piece at a time.
const threadCode = `
const { parentPort } = require('node:worker_threads');
const { Deflate, deflateRaw } = require(${JSON.stringify(createRequire(import.meta.url).resolve('pako/lib/deflate'))});
const table = new Uint32Array(256);
for (let n = 0; n < 256; n++) { let c = n; for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1; table[n] = c >>> 0; }
const crc32 = (b, before) => { let c = before ^ 0xffffffff; for (let i = 0; i < b.length; i++) c = table[(c ^ b[i]) & 0xff] ^ (c >>> 8); return (c ^ 0xffffffff) >>> 0; };
const coming = new Map();
parentPort.on('message', (m) => {
  if (m.piece === undefined) {
    const data = deflateRaw(m.bytes, { level: -1 });
    parentPort.postMessage({ id: m.id, crc: crc32(m.bytes, 0), size: m.bytes.length, data }, [data.buffer]);
    return;
  }
  let part = coming.get(m.id);
  if (!part) coming.set(m.id, (part = { deflate: new Deflate({ raw: true, level: -1 }), crc: 0, size: 0 }));
  if (m.piece.length > 0) { part.crc = crc32(m.piece, part.crc); part.size += m.piece.length; part.deflate.push(m.piece, false); }
  if (!m.last) return;
  coming.delete(m.id);
  part.deflate.push(new Uint8Array(0), true);
  parentPort.postMessage({ id: m.id, crc: part.crc, size: part.size, data: part.deflate.result }, [part.deflate.result.buffer]);
});`;

/** A worker thread seen as the page sees a worker. */
class PageWorker extends EventTarget {
  private readonly thread = new ThreadWorker(threadCode, { eval: true });

  constructor() {
    super();
    this.thread.on('message', (data) => this.dispatchEvent(new MessageEvent('message', { data })));
    this.thread.unref();
  }

  postMessage(message: unknown, transfer: ArrayBuffer[] = []): void {
    this.thread.postMessage(message, transfer);
  }
}

function ledgerIssues(count: number): SideModel['mappingAndImportIssues'] {
  return Array.from({ length: count }, (_, i) => ({
    issueId: `${'a05ce195'.repeat(8)}-issue-${i + 1}`,
    issueType: 'Duplicate document reference',
    mappedField: 'document_number',
    message: `Document reference 'cn${i + 1}' occurs on multiple source rows.`,
    resolutionStatus: 'Review',
    severity: 'Review',
    source: { continuationRows: [], rowNumber: i + 2, sourceRowId: `${'5e1f'.repeat(16)}:General Ledger:${i + 2}`, workbookFingerprint: '5e1f'.repeat(16), workbookName: 'cleaned-gl.interchange.json', worksheetName: 'General Ledger' },
    sourceHeading: null,
    userDecision: null,
  }));
}

describe.runIf(streamedIssues > 0)(`paired package, ${streamedIssues} shared import issues, large parts in worker threads`, () => {
  bench('issue sheet handed over whole, and a piece at a time, alternated', async () => {
    const issues = ledgerIssues(streamedIssues);
    const pair = () => buildPairedWorkbook({ pairId: 'PAIR', sides: [{ side: 'Debits', model: { ...sideModelFixture(), mappingAndImportIssues: issues } }, { side: 'Credits', model: { ...sideModelFixture({ selectionMemo: { ...sideModelFixture().selectionMemo, runId: 'RC' } }), mappingAndImportIssues: issues } }], skipped: [] });
    const pools = { before: new DeflateWorkers(() => new PageWorker() as unknown as Worker, 3), after: new DeflateWorkers(() => new PageWorker() as unknown as Worker, 3, true) };
    const times: Record<'before' | 'after', number[]> = { before: [], after: [] };
    let bytes: Record<'before' | 'after', Uint8Array | null> = { before: null, after: null };
    // One writing time for every package, so that the two can be compared byte for byte.
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2026-03-05T07:08:09Z'));
    for (let round = 0; round < 6; round++) {
      for (const which of ['before', 'after'] as const) {
        const workbook = pair();
        const start = performance.now();
        bytes[which] = await workbookPackageBytes(workbook, pools[which]);
        // The first round starts the workers and is not counted.
        if (round > 0) times[which].push(performance.now() - start);
      }
      if (!Buffer.from(bytes.before!).equals(Buffer.from(bytes.after!))) throw new Error('The two packages differ.');
    }
    vi.useRealTimers();
    bytes = { before: null, after: null };
    const median = (ms: number[]) => [...ms].sort((a, b) => a - b)[Math.floor(ms.length / 2)];
    for (const which of ['before', 'after'] as const) console.log(`${which} median ${median(times[which]).toFixed(0)} ms [${times[which].map((t) => t.toFixed(0)).join(', ')}]`);
  }, { iterations: 1, warmupIterations: 0, time: 0, warmupTime: 0 });
});
