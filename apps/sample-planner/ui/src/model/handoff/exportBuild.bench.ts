// The hand-off of a pair whose import raised 30,000 issues (each side's
// packet and workbook list them all), after an earlier hand-off of the same
// inputs was built: written again at its own time from the kept one ("after"),
// against a fresh build of the same inputs at that time, which is what every
// save and export did before one was kept ("before": buildHandoff given no
// earlier hand-off). The side models are built once, before either, as the
// stage has them by then. The two alternate, five rounds each, in one run;
// the medians are printed. Run with
// `npx vitest bench --run apps/sample-planner/ui/src/model/handoff/exportBuild.bench.ts`.
//
// With BENCH_LEDGER=<issues>, instead the writers of a pair whose import
// raised that many issues with a ledger's texts (each row's long id, its own
// document reference), from its side models on: the workbook built, written
// and laid out with workers that deflate nothing (so the time is the page's
// own thread's), and the packet's bytes, each timed; five rounds, medians
// printed. With BENCH_BEFORE=<a folder holding another copy of this folder's
// modules>, that copy's writers too, alternated with these in one run, the
// bytes of both compared first (every part deflated). Under `--cpu-prof` it
// shows where the writers spend their time.
import { bench, describe, vi } from 'vitest';
import { buildHandoff, EarlierHandoff, SideModels } from './exportBuild';
import { finalisedPpeProject, finalisedPpeSnapshot, withImportIssues } from './fixture';
import { buildSamplePacket, samplePacketPieces } from './packet';
import { buildPairedWorkbook } from './workbook';
import { DeflateWorkers, writeWorkbookPackage } from './workbookPackage';

const issues = 30_000;
const ledgerIssues = Number(process.env.BENCH_LEDGER ?? 0);

const side = (which: 'debits' | 'credits', runId: string, count = issues) => ({
  ...withImportIssues(finalisedPpeSnapshot({ side: which, runId }), count),
  pairId: 'PAIR-1',
  populationDefinition: { accountCodes: ['1200'], signScope: which },
});

const project = finalisedPpeProject();
const evidence = [side('debits', 'R1'), side('credits', 'R2')];
const models = new SideModels();
const earlier = new EarlierHandoff();
let tick = 0;
const nextTime = () => new Date(Date.UTC(2025, 2, 5, 7, 0, tick++)).toISOString();

async function timed(build: () => Promise<{ packetBytes: Uint8Array; restamped: boolean }>, restamped: boolean): Promise<number> {
  const start = performance.now();
  const built = await build();
  void built.packetBytes;
  const ms = performance.now() - start;
  if (built.restamped !== restamped) throw new Error('The hand-off was not built as meant.');
  return ms;
}

const median = (ms: number[]) => [...ms].sort((a, b) => a - b)[Math.floor(ms.length / 2)];

describe.runIf(ledgerIssues === 0)('the hand-off of a pair with 30,000 import issues, an earlier one of the same inputs built', () => {
  bench('fresh and written again, alternated', async () => {
    await buildHandoff({ project, evidence, exportedAt: nextTime(), models, earlier });
    const before: number[] = [];
    const after: number[] = [];
    for (let round = 0; round < 5; round++) {
      before.push(await timed(() => buildHandoff({ project, evidence, exportedAt: nextTime(), models }), false));
      after.push(await timed(() => buildHandoff({ project, evidence, exportedAt: nextTime(), models, earlier }), true));
    }
    console.log(`before (fresh build) median ${median(before).toFixed(0)} ms [${before.map((t) => t.toFixed(0)).join(', ')}]`);
    console.log(`after (written again) median ${median(after).toFixed(0)} ms [${after.map((t) => t.toFixed(0)).join(', ')}]`);
    console.log(`ratio before/after ${(median(before) / median(after)).toFixed(1)}x`);
  }, { iterations: 1, warmupIterations: 0, time: 0, warmupTime: 0 });
});

/** `withImportIssues`, each row given a ledger's long id, its own document reference, and admitted for review. */
function ledgerSide(which: 'debits' | 'credits', runId: string) {
  const made: Record<string, unknown> = side(which, runId, ledgerIssues);
  const accepted = made.acceptedImport as { import: { rows: Record<string, unknown>[] } };
  const rows = accepted.import.rows.map((row, i) => {
    const issues = row.issues as Record<string, unknown>[] | undefined;
    if (!issues || issues.length === 0) return row;
    const hex = (i * 2654435761 >>> 0).toString(16).padStart(8, '0').repeat(8);
    return {
      ...row,
      identity: { ...(row.identity as Record<string, unknown>), normalizedRowId: hex },
      // Admitted for review, as a ledger's duplicate references are: the rows are not blocked.
      classification: 'review',
      issues: [{ severity: 'review', code: 'duplicate_document_reference', field: 'document_number', message: `Document reference 'inv${i}' occurs on multiple source rows.` }],
    };
  });
  return { ...made, acceptedImport: { ...accepted, import: { ...accepted.import, rows } } };
}

/** The writers' half of a hand-off, from the side models on: the workbook written into its parts and laid out, and the packet's bytes. */
interface Writers {
  buildPairedWorkbook: typeof buildPairedWorkbook;
  writeWorkbookPackage: typeof writeWorkbookPackage;
  DeflateWorkers: typeof DeflateWorkers;
  buildSamplePacket: typeof buildSamplePacket;
  samplePacketPieces: typeof samplePacketPieces;
  SideModels: typeof SideModels;
}

/**
 * A page's deflate worker that answers at once with nothing deflated: the
 * time a package takes with it is the time the page's own thread spends.
 */
class NoDeflateWorker extends EventTarget {
  postMessage(message: { id: number; piece?: Uint8Array; last?: boolean; parts?: Uint8Array[] } | { warm: true }): void {
    if ('warm' in message || (message.piece !== undefined && !message.last)) return;
    const none = () => ({ crc: 0, size: 0, data: new Uint8Array(0) });
    const answer = message.parts ? { id: message.id, parts: message.parts.map(none) } : { id: message.id, ...none() };
    queueMicrotask(() => this.dispatchEvent(new MessageEvent('message', { data: answer })));
  }
}

async function written(writers: Writers, evidence: Record<string, unknown>[], deflating: boolean): Promise<{ ms: [number, number]; workbook: Uint8Array; packet: Uint8Array[] }> {
  const models = new writers.SideModels();
  const exportedAt = '2025-03-05T07:08:09.000Z';
  const sides = evidence.map((snapshot, i) => ({ side: i === 0 ? ('Debits' as const) : ('Credits' as const), workbook: models.model(project, snapshot, exportedAt) }));
  const packet = writers.buildSamplePacket({ exportedAt, pairId: 'PAIR-1', skippedSides: [], sides, accountCodes: ['1200'] });
  const workers = deflating ? null : new writers.DeflateWorkers(() => new NoDeflateWorker() as unknown as Worker, 3, true);
  const start = performance.now();
  const book = writers.buildPairedWorkbook({ pairId: 'PAIR-1', sides: sides.map((s) => ({ side: s.side, model: s.workbook })), skipped: [] });
  const finish = await writers.writeWorkbookPackage(book, new Set(), workers);
  const laidOut = await finish();
  const between = performance.now();
  const pieces = writers.samplePacketPieces(packet);
  return { ms: [between - start, performance.now() - between], workbook: laidOut.bytes, packet: pieces };
}

const ledgerBefore = process.env.BENCH_BEFORE;

describe.runIf(ledgerIssues > 0)(`the writers of a pair with ${ledgerIssues} ledger import issues`, () => {
  bench(ledgerBefore ? `before (${ledgerBefore}) and after, alternated` : 'after', async () => {
    const after: Writers = { buildPairedWorkbook, writeWorkbookPackage, DeflateWorkers, buildSamplePacket, samplePacketPieces, SideModels };
    const kinds: [string, Writers][] = [['after', after]];
    if (ledgerBefore) {
      const at = (name: string) => import(/* @vite-ignore */ `${ledgerBefore}/${name}.ts`);
      const [book, pack, build, made] = await Promise.all([at('workbook'), at('workbookPackage'), at('packet'), at('exportBuild')]);
      kinds.unshift(['before', { buildPairedWorkbook: book.buildPairedWorkbook, writeWorkbookPackage: pack.writeWorkbookPackage, DeflateWorkers: pack.DeflateWorkers, buildSamplePacket: build.buildSamplePacket, samplePacketPieces: build.samplePacketPieces, SideModels: made.SideModels }]);
    }
    const ledgerEvidence = [ledgerSide('debits', 'R1'), ledgerSide('credits', 'R2')];
    // Once each with every part deflated, at one writing time, the bytes compared; not timed.
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2026-03-05T07:08:09Z'));
    const bytes = await Promise.all(kinds.map(([, writers]) => written(writers, ledgerEvidence, true)));
    vi.useRealTimers();
    const same = (a: Uint8Array, b: Uint8Array) => Buffer.from(a).equals(Buffer.from(b));
    if (bytes.some((b) => !same(b.workbook, bytes[0].workbook) || !same(Buffer.concat(b.packet), Buffer.concat(bytes[0].packet)))) throw new Error('The writers differ.');
    const times = new Map<string, number[][]>(kinds.map(([name]) => [name, [[], [], []]]));
    for (let round = 0; round < 6; round++) {
      for (const [name, writers] of kinds) {
        const { ms } = await written(writers, ledgerEvidence, false);
        // The first round is not counted.
        if (round > 0) [ms[0], ms[1], ms[0] + ms[1]].forEach((t, k) => times.get(name)![k].push(t));
      }
    }
    const shown = (ms: number[]) => `${median(ms).toFixed(0)} ms [${ms.map((t) => t.toFixed(0)).join(', ')}]`;
    for (const [name, [book, packet, both]] of times) console.log(`${name}: workbook median ${shown(book)}; packet median ${shown(packet)}; both median ${shown(both)}`);
    if (ledgerBefore) {
      const ratio = (k: number) => (median(times.get('before')![k]) / median(times.get('after')![k])).toFixed(2);
      console.log(`ratio before/after: workbook ${ratio(0)}x, packet ${ratio(1)}x, both ${ratio(2)}x`);
    }
  }, { iterations: 1, warmupIterations: 0, time: 0, warmupTime: 0 });
});
