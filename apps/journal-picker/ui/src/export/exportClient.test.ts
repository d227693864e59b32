import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { LoopbackWorker } from '@ledvik/ui-shared/background/loopback';
import { SampleExportClient, type ExportWorkerFactory } from './exportClient';
import { exportAnswerer, exportProgressText, type ExportProgress, type ExportReply, type ExportRequest } from './exportJob';
import { batchListing, EXPORTED_AT, exportOf, flatRegisterListing, journalIdListing, line, pairedListing, plainPopulation, success, totalled } from './exportFixtures';
import type { JournalReportSuccess } from '../report/recognition';
import type { JournalSelection } from '../selection/selection';
import { MONEY_OUT_OF_RANGE, packetDownloadName, type SampleExportInputs } from './packet';
import { buildSampleExport } from './sampleExport';

/** A worker in this thread with the worker's own answers. */
const loopback = (stopOn: ExportRequest['kind'] | null = null) => new LoopbackWorker<ExportRequest, ExportReply, ExportProgress>(exportAnswerer(), stopOn);

/** The export as the page built it before the worker: the reference for every path. */
async function onThePage(inputs: SampleExportInputs) {
  const built = await buildSampleExport(inputs, EXPORTED_AT);
  if (!built.ok) throw new Error(built.message);
  return { ok: true, workbook: built.workbook, packet: new TextEncoder().encode(built.packetText), packetName: packetDownloadName(built.packet) };
}

/** A plain population and a small journal of it that no bucket takes: the unusual pass shows it and the clerk leaves it. */
function withUnselectedJournal(): JournalReportSuccess {
  const base = plainPopulation();
  const left = totalled([
    {
      journalId: '104',
      date: '2023-11-15',
      postedOn: null,
      postedBy: 'kim',
      source: 'Account Transactions',
      description: 'Stationery',
      lines: [line(4_500, 0, { sourceRow: 20 }), line(0, 4_500, { sourceRow: 21, accountCode: '6400', accountName: 'Stationery' })],
    },
  ]);
  const journals = [...base.journals, ...left];
  return success(journals);
}

// Each population with whether the workbook lists every journal of the report (so every one is handed over) and a journal
// no bucket takes, where there is one.
const populations: Array<[string, () => SampleExportInputs, boolean, string | null]> = [
  ['a plain population with an excluded routine journal and a reason', () => exportOf(plainPopulation(), { reasons: { '105': 'Opening balance' } }), false, null],
  ['a plain population with a journal the clerk leaves', () => exportOf(withUnselectedJournal(), { reasons: { '105': 'Opening balance' } }), false, '104'],
  ['a Journal ID listing (version-1 evidence)', () => exportOf(journalIdListing()), false, null],
  ['a paired listing (version-2 evidence)', () => exportOf(pairedListing()), true, null],
  ['a batch listing', () => exportOf(batchListing()), true, null],
  ['a flat register', () => exportOf(flatRegisterListing()), true, null],
];

/** The journal IDs a selection names in its buckets and routine exclusions, each once. */
const namedIds = (inputs: SampleExportInputs) => {
  const { material, yearEnd, unusual, keptRoutine, sample, excludedRoutine } = inputs.selection;
  return new Set([material, yearEnd, unusual, keptRoutine, sample, excludedRoutine].flat().map((entry) => entry.journal.journalId));
};

describe('the export built in the worker', () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(EXPORTED_AT);
  });
  afterEach(() => vi.useRealTimers());

  it('gives the same workbook bytes, packet text and name as the page, handed over one journal a slice', async () => {
    for (const [label, inputs, everyJournal, unselected] of populations) {
      const expected = await onThePage(inputs());
      const worker = loopback();
      const seen: ExportProgress[] = [];
      const built = await new SampleExportClient(() => worker, 1).build(inputs(), EXPORTED_AT, (p) => seen.push(p));
      expect(built, label).toEqual(expected);
      // Every journal the workbook reads went in its own slice: the report's, in its order, or the selection's, each once.
      const slices = worker.received.filter((r) => r.kind === 'journals');
      expect(slices.every((r) => r.journals.length === 1), label).toBe(true);
      const handed = slices.flatMap((r) => r.journals.map((j) => j.journalId));
      const reportIds = inputs().result.journals.map((j) => j.journalId);
      if (everyJournal) expect(handed, label).toEqual(reportIds);
      else expect(new Set(handed), label).toEqual(namedIds(inputs()));
      expect(new Set(handed).size, label).toBe(handed.length);
      expect(handed.includes(unselected ?? ''), label).toBe(false);
      expect(worker.received.at(-1)?.kind, label).toBe('export');
      // The request named them by place only, and left out what the unusual pass was shown.
      const request = worker.received.at(-1)!;
      expect(request.kind === 'export' && 'journals' in request.inputs.result, label).toBe(false);
      expect(request.kind === 'export' && 'remaining' in request.inputs.selection, label).toBe(false);
      const named = request.kind === 'export' ? Object.values(request.inputs.selection).flat().filter((e) => typeof e === 'object') : [];
      expect(named.length, label).toBeGreaterThan(0);
      expect(named.every((entry) => typeof (entry as { journal: unknown }).journal === 'number'), label).toBe(true);
      // The workbook's and the packet's buffers were handed back, not copied.
      expect(worker.transferred, label).toHaveLength(1);
      expect(worker.transferred[0], label).toHaveLength(2);
      expect(worker.transferred[0]!.every((buffer) => buffer instanceof ArrayBuffer), label).toBe(true);
      expect(seen.map((p) => exportProgressText(p)).slice(-2), label).toEqual(['Building the evidence workbook…', 'Writing the sample packet…']);
      expect(seen[0], label).toEqual({ step: 'handing', done: 0, total: handed.length });
    }
    // The leaving-out is tested where there is something to leave out.
    const left = exportOf(withUnselectedJournal());
    expect((left.selection as JournalSelection).remaining.map((item) => item.journal.journalId)).toContain('104');
    expect(namedIds(left).has('104')).toBe(false);
  });

  it('keeps a selected journal that is not one of the report journals as it stands', async () => {
    const inputs = exportOf(plainPopulation());
    const first = inputs.selection.material[0]!;
    inputs.selection.material[0] = { ...first, journal: { ...first.journal, description: 'A copy, not the report journal' } };
    const expected = await onThePage(inputs);
    expect(new TextDecoder().decode(expected.packet)).toContain('A copy, not the report journal');
    expect(await new SampleExportClient(() => loopback(), 2).build(inputs, EXPORTED_AT)).toEqual(expected);
  });

  it('builds on the page, to the same bytes, when no worker can be used or one stops', async () => {
    const inputs = exportOf(pairedListing());
    const expected = await onThePage(inputs);
    const factories: Array<[string, ExportWorkerFactory]> = [
      ['none offered', () => null],
      [
        'its creation throws',
        () => {
          throw new Error('no workers here');
        },
      ],
      ['it stops on a slice', () => loopback('journals')],
      ['it stops on the request', () => loopback('export')],
    ];
    for (const [label, factory] of factories) {
      expect(await new SampleExportClient(factory, 1).build(inputs, EXPORTED_AT), label).toEqual(expected);
    }
  });

  it("answers a refusal with the builders' own text", async () => {
    const inputs = exportOf(plainPopulation());
    const first = inputs.selection.material[0]!;
    const tooLarge = first.journal.lines.map((l, at) => (at === 0 ? { ...l, debitCents: 2 ** 60 } : l));
    inputs.selection.material[0] = { ...first, journal: { ...first.journal, debitTotalCents: 2 ** 60, lines: tooLarge } };
    expect(await buildSampleExport(inputs, EXPORTED_AT)).toEqual({ ok: false, message: MONEY_OUT_OF_RANGE });
    expect(await new SampleExportClient(() => loopback()).build(inputs, EXPORTED_AT)).toEqual({ ok: false, message: MONEY_OUT_OF_RANGE });
  });
});
