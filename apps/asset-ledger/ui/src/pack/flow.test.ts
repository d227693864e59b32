import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { RegisterDocument } from '../model';
import { AuditPackClient, wrongQuestionMessage, type PackWorker } from './client';
import { exportFullRegister, PACK_PREPARING_MESSAGE, type ExportScreen } from './exportFlow';
import { buildAuditPack, noYearEndMonthMessage } from './model';
import { answerPackRequest, type PackReply, type PackRequest } from './protocol';
import { consistentRegister, fixtureYear } from './packFixture.test-support';
import { auditPackBytes } from './workbook';
import { excelFilter, type SaveTarget } from '../exports/saveTarget';
import { depreciationScheduleBytes, exportDepreciationSchedule, type DepreciationScheduleOptions } from '../exports/depreciationSchedule';
import { buildRegisterSchedule } from '../reports/schedule';

// ---- A fake bridge: the save dialog and write_binary_file

interface Call {
  command: string;
  args: Record<string, unknown>;
}

let calls: Call[];
let dialogAnswer: () => Promise<unknown>;
let writeAnswer: () => Promise<unknown>;

beforeEach(() => {
  calls = [];
  dialogAnswer = async () => '/exports/pack.xlsx';
  writeAnswer = async () => null;
  // Every build in a test carries the same time, in the pack and in the package.
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date('2026-03-02T08:00:00.000Z'));
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

// The save target records its calls as the program's own sends them, and
// turns a command's {code, message} refusal into an error with its message,
// as the bridge does.
async function bridged<T>(answer: () => Promise<T>): Promise<T> {
  try {
    return await answer();
  } catch (error) {
    const record = error as { code?: unknown; message?: unknown } | null;
    if (record && typeof record.code === 'string' && typeof record.message === 'string') throw new Error(record.message);
    throw error;
  }
}
const target: SaveTarget = {
  async choosePath(defaultPath, title) {
    calls.push({ command: 'plugin:dialog|save', args: { defaultPath, title, filters: [excelFilter] } });
    const chosen = await bridged(dialogAnswer);
    return typeof chosen === 'string' && chosen !== '' ? chosen : null;
  },
  async write(path, bytes) {
    calls.push({ command: 'write_binary_file', args: { path, bytes: Array.from(bytes) } });
    await bridged(writeAnswer);
  },
};

const dialogs = () => calls.filter((c) => c.command === 'plugin:dialog|save');
const writes = () => calls.filter((c) => c.command === 'write_binary_file');
const written = () => Uint8Array.from(writes()[0]!.args.bytes as number[]);

// ---- The screen

interface Shown {
  alerts: (string | null)[];
  statuses: (string | null)[];
  busy: boolean[];
}

function screenOf(): { screen: ExportScreen; shown: Shown } {
  const shown: Shown = { alerts: [], statuses: [], busy: [] };
  return {
    shown,
    screen: {
      alert: (m) => shown.alerts.push(m),
      status: (m) => shown.statuses.push(m),
      busy: (b) => shown.busy.push(b),
    },
  };
}

// ---- Fake workers

/** A worker that answers in this thread, through structured clones, as the real one answers. */
class LoopbackWorker implements PackWorker {
  onmessage: PackWorker['onmessage'] = null;
  onerror: PackWorker['onerror'] = null;
  onmessageerror: PackWorker['onmessageerror'] = null;
  received: PackRequest[] = [];
  transferred: Transferable[][] = [];
  terminated = false;
  constructor(private readonly reply: (request: PackRequest) => Promise<PackReply> = async (r) => this.answer(r)) {}
  private async answer(request: PackRequest): Promise<PackReply> {
    const { reply, transfer } = await answerPackRequest(request);
    this.transferred.push(transfer);
    return reply;
  }
  postMessage(message: PackRequest): void {
    const request = structuredClone(message);
    this.received.push(request);
    void this.reply(request).then((reply) => this.onmessage?.({ data: structuredClone(reply) } as MessageEvent<PackReply>));
  }
  terminate(): void {
    this.terminated = true;
  }
}

/** A worker that reports an error event instead of answering. */
class CrashingWorker extends LoopbackWorker {
  prevented = 0;
  override postMessage(message: PackRequest): void {
    this.received.push(message);
    setTimeout(() => this.onerror?.({ message: 'Worker script failed', preventDefault: () => (this.prevented += 1) } as unknown as ErrorEvent), 0);
  }
}

const register = (): RegisterDocument => consistentRegister();
const year = fixtureYear;

async function run(options: { register?: RegisterDocument; client?: AuditPackClient; generation?: { current: number }; projectionText?: string | null } = {}) {
  const { screen, shown } = screenOf();
  await exportFullRegister({
    register: options.register ?? register(),
    reportFyYear: year,
    projectionText: options.projectionText ?? null,
    generation: options.generation ?? { current: 1 },
    screen,
    target,
    client: options.client ?? new AuditPackClient(() => new LoopbackWorker()),
  });
  return shown;
}

describe('exporting the full register', () => {
  it('saves the pack built in the worker through the dialog and write_binary_file', async () => {
    const worker = new LoopbackWorker();
    const shown = await run({ client: new AuditPackClient(() => worker) });
    expect(dialogs()).toEqual([
      {
        command: 'plugin:dialog|save',
        args: {
          defaultPath: 'Ledvik_Asset_Ledger_Acme_Trading_Pty_Ltd_FY2026.xlsx',
          title: 'Save the full asset ledger',
          filters: [{ name: 'Excel Workbook', extensions: ['xlsx'] }],
        },
      },
    ]);
    expect(writes().map((w) => w.args.path)).toEqual(['/exports/pack.xlsx']);
    expect(Array.isArray(writes()[0]!.args.bytes)).toBe(true);
    expect(shown).toEqual({
      alerts: [null],
      statuses: [PACK_PREPARING_MESSAGE, 'Full register export saved to /exports/pack.xlsx.'],
      busy: [true, false],
    });
    // Both stages ran in the worker, the second handing its buffer over.
    expect(worker.received.map((r) => [r.id, r.kind])).toEqual([
      [1, 'pack'],
      [2, 'bytes'],
    ]);
    expect(worker.received[0]).toMatchObject({ reportFyYear: 2026, options: { appVersion: '1.1.1', projectionDisclaimer: null } });
    expect(worker.transferred[1]).toHaveLength(1);
    // The pack the worker built is the page's pack; the bytes are its workbook.
    const pagePack = buildAuditPack(register(), year, { appVersion: '1.1.1', projectionDisclaimer: null });
    expect((worker.received[1] as Extract<PackRequest, { kind: 'bytes' }>).pack).toStrictEqual(pagePack);
    expect(written()).toEqual(await auditPackBytes(pagePack));
  });

  it('hands the projection text to the pack', async () => {
    const worker = new LoopbackWorker();
    await run({ client: new AuditPackClient(() => worker), projectionText: 'Projected year.' });
    expect(worker.received[0]).toMatchObject({ options: { projectionDisclaimer: 'Projected year.' } });
  });

  it('blocks an active Section 12C asset without its answer before the dialog, naming the codes', async () => {
    const blocked = register();
    blocked.assets.push(
      { code: 'MACH0100', name: 'Press', assetClass: 'Machinery', purchaseDate: '2025-04-01', cost: 10, usefulLife: 5, taxTreatment: 'Section 12C manufacturing plant' },
      { code: 'MACH0101', name: 'Saw', assetClass: 'Machinery', purchaseDate: '2025-04-01', cost: 10, usefulLife: 5, taxTreatment: 'Section 12C manufacturing plant' },
    );
    const shown = await run({ register: blocked });
    expect(shown.alerts).toEqual(['Export is blocked until New versus Used is answered for Section 12C plant: MACH0100, MACH0101.']);
    expect(calls).toEqual([]);
    expect(shown.busy).toEqual([]);
  });

  it('lets a disposed Section 12C asset without its answer through', async () => {
    const disposed = register();
    disposed.assets.push({
      code: 'MACH0100', name: 'Press', assetClass: 'Machinery', purchaseDate: '2024-04-01', cost: 10, usefulLife: 5,
      taxTreatment: 'Section 12C manufacturing plant', disposed: true, disposalDate: '2024-12-01',
    });
    const shown = await run({ register: disposed });
    expect(shown.alerts).toEqual([null]);
    expect(writes()).toHaveLength(1);
  });

  it('builds nothing when the dialog is cancelled', async () => {
    dialogAnswer = async () => null;
    const worker = new LoopbackWorker();
    const shown = await run({ client: new AuditPackClient(() => worker) });
    expect(shown).toEqual({ alerts: [null], statuses: ['Export cancelled.'], busy: [] });
    expect(worker.received).toEqual([]);
    expect(writes()).toEqual([]);
  });

  it('stops silently when the year changes while the dialog is open', async () => {
    const generation = { current: 4 };
    dialogAnswer = async () => {
      generation.current += 1;
      return '/exports/pack.xlsx';
    };
    const worker = new LoopbackWorker();
    const shown = await run({ generation, client: new AuditPackClient(() => worker) });
    expect(shown).toEqual({ alerts: [null], statuses: [], busy: [] });
    expect(worker.received).toEqual([]);
    expect(writes()).toEqual([]);
  });

  it('shows a failing dialog as the alert', async () => {
    dialogAnswer = async () => Promise.reject({ code: 'DIALOG', message: 'The dialog could not open.' });
    const shown = await run();
    expect(shown.alerts).toEqual([null, 'The dialog could not open.']);
    expect(writes()).toEqual([]);
  });

  it('writes the file but shows nothing when the year changes during the build', async () => {
    const generation = { current: 1 };
    const worker = new LoopbackWorker();
    const client = new AuditPackClient(() => worker);
    const asked = client.requestAuditPack.bind(client);
    client.requestAuditPack = async (...args) => {
      generation.current += 1;
      return asked(...args);
    };
    const shown = await run({ generation, client });
    expect(writes()).toHaveLength(1);
    expect(shown).toEqual({ alerts: [null], statuses: [PACK_PREPARING_MESSAGE], busy: [true, false] });
  });

  it('builds on the page when the worker cannot be made, writing the same bytes', async () => {
    await run();
    const fromWorker = written();
    calls = [];
    let made = 0;
    const client = new AuditPackClient(() => {
      made += 1;
      throw new Error('Workers are disabled');
    });
    const shown = await run({ client });
    expect(shown.statuses.at(-1)).toBe('Full register export saved to /exports/pack.xlsx.');
    expect(written()).toEqual(fromWorker);
    // Broken once, never tried again on this page.
    await run({ client });
    expect(made).toBe(1);
  });

  it('builds on the page when the web view offers no worker', async () => {
    await run();
    const fromWorker = written();
    calls = [];
    await run({ client: new AuditPackClient(() => null) });
    expect(written()).toEqual(fromWorker);
  });

  it('answers the pending request on the page after a worker error event, and uses no worker again', async () => {
    await run();
    const fromWorker = written();
    calls = [];
    const workers: CrashingWorker[] = [];
    const client = new AuditPackClient(() => {
      const w = new CrashingWorker();
      workers.push(w);
      return w;
    });
    const shown = await run({ client });
    expect(shown.alerts).toEqual([null]);
    expect(written()).toEqual(fromWorker);
    expect(workers).toHaveLength(1);
    expect(workers[0]!.received.map((r) => r.kind)).toEqual(['pack']);
    expect([workers[0]!.prevented, workers[0]!.terminated]).toEqual([1, true]);
  });

  it('refuses a reply of the wrong kind', async () => {
    const liar = new LoopbackWorker(async (r) => ({ id: r.id, ok: true, kind: 'bytes', bytes: new Uint8Array([1]) }));
    const shown = await run({ client: new AuditPackClient(() => liar) });
    expect(shown.alerts).toEqual([null, wrongQuestionMessage]);
    expect(shown.busy).toEqual([true, false]);
    expect(writes()).toEqual([]);
  });

  it('ignores a reply to a request it never made', async () => {
    const stray = new LoopbackWorker(async (r) => {
      queueMicrotask(() => stray.onmessage?.({ data: { id: 99, ok: false, message: 'stray' } } as MessageEvent<PackReply>));
      return (await answerPackRequest(r)).reply;
    });
    const shown = await run({ client: new AuditPackClient(() => stray) });
    expect(shown.alerts).toEqual([null]);
    expect(writes()).toHaveLength(1);
  });

  it.each([
    ['a register without a year-end month', (r: RegisterDocument) => ({ ...r, fyEndMonth: null, registerSettings: { ...r.registerSettings, financialYearEnd: null } }), noYearEndMonthMessage],
    [
      'a class the writer refuses',
      (r: RegisterDocument) => ({ ...r, assets: [{ code: 'C1', name: 'x', assetClass: 'Cover', purchaseDate: '2024-04-01', cost: 100, usefulLife: 4 }] }),
      'Worksheet name already exists: Cover',
    ],
  ])('shows the builder’s refusal for %s and writes nothing', async (_, change, message) => {
    const shown = await run({ register: change(register()) });
    expect(shown.alerts).toEqual([null, message]);
    expect(writes()).toEqual([]);
    expect(shown.busy).toEqual([true, false]);
  });

  it('shows a failed write with its text', async () => {
    writeAnswer = async () => Promise.reject({ code: 'WRITE_FAILED', message: 'Cannot write file: disk full' });
    const shown = await run();
    expect(shown.alerts).toEqual([null, 'Cannot write file: disk full']);
    expect(shown.statuses).toEqual([PACK_PREPARING_MESSAGE]);
    expect(shown.busy).toEqual([true, false]);
  });

  it('offers "Register" for a company name of punctuation only', async () => {
    const punctuation = register();
    punctuation.registerSettings.companyName = ' (&*!) ';
    const { screen } = screenOf();
    await exportFullRegister({ register: punctuation, reportFyYear: 2025, projectionText: null, generation: { current: 0 }, screen, target, client: new AuditPackClient(() => null) });
    expect(dialogs()[0]!.args.defaultPath).toBe('Ledvik_Asset_Ledger_Register_FY2025.xlsx');
  });

  it('does nothing without a register or a report year', async () => {
    const { screen, shown } = screenOf();
    await exportFullRegister({ register: null, reportFyYear: year, projectionText: null, generation: { current: 0 }, screen, target });
    await exportFullRegister({ register: register(), reportFyYear: null, projectionText: null, generation: { current: 0 }, screen, target });
    expect(shown).toEqual({ alerts: [], statuses: [], busy: [] });
    expect(calls).toEqual([]);
  });
});

describe('exporting the depreciation schedule through the worker', () => {
  const schedule = () => buildRegisterSchedule(register().assets, 2, year, 'Monthly', {});
  const options: DepreciationScheduleOptions = { fyEndMonth: 2, reportingFramework: 'Ifrs', disclaimer: 'DRAFT: PROJECTION FOR FY 2028' };
  const exported = (client: AuditPackClient) =>
    exportDepreciationSchedule(schedule(), 'Acme Trading', year, options, target, (s, n, y, o) => client.requestScheduleBytes(s, n, y, o));

  it('builds the workbook in the worker before the dialog, byte for byte the page’s, and hands its buffer over', async () => {
    const worker = new LoopbackWorker();
    let requestsAtDialog = -1;
    dialogAnswer = async () => {
      requestsAtDialog = worker.received.length;
      return '/exports/schedule.xlsx';
    };
    expect(await exported(new AuditPackClient(() => worker))).toBe(true);
    expect(requestsAtDialog).toBe(1);
    expect(worker.received.map((r) => r.kind)).toEqual(['schedule']);
    const request = worker.received[0] as Extract<PackRequest, { kind: 'schedule' }>;
    // Only the groups cross, with the name, year and options as given.
    expect(Object.keys(request.schedule)).toEqual(['groups']);
    expect(request).toMatchObject({ companyName: 'Acme Trading', year, options });
    expect(worker.transferred[0]).toHaveLength(1);
    expect(dialogs()[0]!.args).toMatchObject({ defaultPath: 'Depreciation_Schedule_Acme_Trading_FY2026.xlsx', title: 'Save depreciation schedule export' });
    const page = await depreciationScheduleBytes(schedule(), 'Acme Trading', year, options);
    expect(page.length).toBeGreaterThan(1000);
    expect(written()).toEqual(page);
  });

  it.each([
    ['the web view offers no worker', () => null],
    [
      'the worker cannot be made',
      () => {
        throw new Error('Workers are disabled');
      },
    ],
    ['the worker reports an error event', () => new CrashingWorker()],
  ])('builds the same bytes on the page when %s', async (_, factory) => {
    expect(await exported(new AuditPackClient(factory as () => PackWorker | null))).toBe(true);
    expect(written()).toEqual(await depreciationScheduleBytes(schedule(), 'Acme Trading', year, options));
  });

  it.each([
    ['a reply of the wrong kind', (r: PackRequest): PackReply => ({ id: r.id, ok: true, kind: 'bytes', bytes: new Uint8Array([1]) }), wrongQuestionMessage],
    ['a refusal', (r: PackRequest): PackReply => ({ id: r.id, ok: false, message: 'Out of memory' }), 'Out of memory'],
  ])('fails on %s with its text, asking nothing and writing nothing', async (_, answer, message) => {
    const worker = new LoopbackWorker(async (r) => answer(r));
    await expect(exported(new AuditPackClient(() => worker))).rejects.toThrow(message);
    expect(dialogs()).toEqual([]);
    expect(writes()).toEqual([]);
  });

  it('asks for the schedule without writing when the dialog is cancelled', async () => {
    dialogAnswer = async () => null;
    const worker = new LoopbackWorker();
    expect(await exported(new AuditPackClient(() => worker))).toBe(false);
    expect(worker.received.map((r) => r.kind)).toEqual(['schedule']);
    expect(writes()).toEqual([]);
  });
});
