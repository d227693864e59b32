import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { LoopbackWorker } from '@ledvik/ui-shared/background/loopback';
import { SampleExportClient, type ExportWorkerFactory } from './exportClient';
import { exportAnswerer, exportProgressText, type ExportProgress, type ExportReply, type ExportRequest } from './exportJob';
import { batchListing, EXPORTED_AT, exportOf, flatRegisterListing, journalIdListing, pairedListing, plainPopulation } from './exportFixtures';
import { MONEY_OUT_OF_RANGE, packetDownloadName, type SampleExportInputs } from './packet';
import { buildSampleExport } from './sampleExport';

/** A worker in this thread with the worker's own answers. */
const loopback = (stopOn: ExportRequest['kind'] | null = null) => new LoopbackWorker<ExportRequest, ExportReply, ExportProgress>(exportAnswerer(), stopOn);

/** The export as the page built it before the worker: the reference for every path. */
async function onThePage(inputs: SampleExportInputs) {
  const built = await buildSampleExport(inputs, EXPORTED_AT);
  if (!built.ok) throw new Error(built.message);
  return { ok: true, workbook: built.workbook, packetText: built.packetText, packetName: packetDownloadName(built.packet) };
}

const populations: Array<[string, () => SampleExportInputs]> = [
  ['a plain population with an excluded routine journal and a reason', () => exportOf(plainPopulation(), { reasons: { '105': 'Opening balance' } })],
  ['a Journal ID listing (version-1 evidence)', () => exportOf(journalIdListing())],
  ['a paired listing (version-2 evidence)', () => exportOf(pairedListing())],
  ['a batch listing', () => exportOf(batchListing())],
  ['a flat register', () => exportOf(flatRegisterListing())],
];

describe('the export built in the worker', () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(EXPORTED_AT);
  });
  afterEach(() => vi.useRealTimers());

  it('gives the same workbook bytes, packet text and name as the page, handed over one journal a slice', async () => {
    for (const [label, inputs] of populations) {
      const expected = await onThePage(inputs());
      const worker = loopback();
      const seen: ExportProgress[] = [];
      const built = await new SampleExportClient(() => worker, 1).build(inputs(), EXPORTED_AT, (p) => seen.push(p));
      expect(built, label).toEqual(expected);
      const journals = inputs().result.journals.length;
      // Every journal went in its own slice, and the request named them by place only.
      expect(worker.received.map((r) => r.kind), label).toEqual([...Array<string>(journals).fill('journals'), 'export']);
      const request = worker.received.at(-1)!;
      expect(request.kind === 'export' && 'journals' in request.inputs.result, label).toBe(false);
      const named = request.kind === 'export' ? Object.values(request.inputs.selection).flat().filter((e) => typeof e === 'object') : [];
      expect(named.length, label).toBeGreaterThan(0);
      expect(named.every((entry) => typeof (entry as { journal: unknown }).journal === 'number'), label).toBe(true);
      // The workbook's buffer was handed back, not copied.
      expect(worker.transferred, label).toHaveLength(1);
      expect(worker.transferred[0]![0], label).toBeInstanceOf(ArrayBuffer);
      expect(seen.map((p) => exportProgressText(p)).slice(-2), label).toEqual(['Building the evidence workbook…', 'Writing the sample packet…']);
      expect(seen[0], label).toEqual({ step: 'handing', done: 0, total: journals });
    }
  });

  it('keeps a selected journal that is not one of the report journals as it stands', async () => {
    const inputs = exportOf(plainPopulation());
    const first = inputs.selection.material[0]!;
    inputs.selection.material[0] = { ...first, journal: { ...first.journal, description: 'A copy, not the report journal' } };
    const expected = await onThePage(inputs);
    expect(expected.packetText).toContain('A copy, not the report journal');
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
