import { describe, expect, it } from 'vitest';
import { fakeProgram, WRONG_PASSPHRASE, type FakeProgram } from '../shell/fakeProgram.test-support';
import { add_manual_value, approve_all_high_confidence, ingest_detections, type LocatedDetection, type MappingVault, RELINK_MESSAGE } from '../engine/project';
import { bookBytes } from '../engine/scan/workbooks.test-support';
import { LoopbackWorker } from '@ledvik/ui-shared/background/loopback';
import { ScanBackground } from '../engine/scan';
import { scanAnswerer, type ScanReply, type ScanRequest, type ScanWorkerProgress } from '../engine/scan/scanJob';
import type { ExportOptions, ExportSummary } from '../engine/export';
import type { ReidentifyResult } from '../engine/reidentify';
import { BUSY, ScrubberFrame, restore_notice, restore_review_lines, type FrameEngine } from './frame';

const ROOT = '/clients/acme';
const PASS = 'correct horse';
const META = `${ROOT}/.ledvik-scrubber/project.json`;
const VAULT = `${ROOT}/.ledvik-scrubber/vault.enc.json`;

interface Rig {
  program: FakeProgram;
  frame: ScrubberFrame;
  /** The answers the workbook picker gives, one list per opening. */
  picks: string[][];
  exports: ExportOptions[];
  engine: FrameEngine;
}

function rig(engine: Partial<FrameEngine> = {}): Rig {
  const program = fakeProgram();
  const picks: string[][] = [];
  const exports: ExportOptions[] = [];
  const client = { ...program.client, pickWorkbooks: async () => picks.shift() ?? [] };
  const full: FrameEngine = {
    exportProject: async (_session, options) => {
      exports.push(options);
      return summary();
    },
    reidentifyWorkbooks: async () => [],
    ...engine,
  };
  return { program, frame: new ScrubberFrame(client, full), picks, exports, engine: full };
}

function summary(): ExportSummary {
  return {
    outputFolder: `${ROOT}/sanitized-output`,
    xlsxFiles: ['TB.sanitized.xlsx'],
    csvFiles: [],
    aiFiles: [],
    reportFiles: [],
    totalReplacements: 3,
    warnings: [],
    warningGroups: [],
    verified: true,
    verification: { outputsChecked: 1, canariesChecked: 2 },
    collisionPolicy: 'version',
  };
}

async function created(engine: Partial<FrameEngine> = {}): Promise<Rig> {
  const r = rig(engine);
  expect(await r.frame.createProject(ROOT, 'Acme', PASS)).toBe(true);
  return r;
}

const savedSources = (program: FakeProgram) => (JSON.parse(program.files.get(META) as string) as { sourceFiles: string[] }).sourceFiles;

async function addBook(r: Rig, path: string, rows: unknown[][] = [['Supplier', 'Amount'], ['Karoo Traders', 12]]) {
  r.program.files.set(
    path,
    await bookBytes((wb) => {
      const ws = wb.addWorksheet('Creditors');
      for (const row of rows) ws.addRow(row);
    }),
  );
}

describe('create and open', () => {
  it('creates a project under the busy label and shows the project step', async () => {
    const r = rig();
    const labels: (string | null)[] = [];
    r.frame.subscribe(() => labels.push(r.frame.getState().busy));
    expect(await r.frame.createProject(ROOT, 'Acme', PASS)).toBe(true);
    expect(labels[0]).toBe(BUSY.create);
    const state = r.frame.getState();
    expect(state).toMatchObject({ step: 'project', busy: null, error: null });
    expect(state.session?.meta.projectName).toBe('Acme');
    expect(state.session?.files).toEqual([]);
  });

  it('puts the refusal of a second project in the same folder in the banner and stays', async () => {
    const r = await created();
    const again = new ScrubberFrame(r.program.client, r.engine);
    expect(await again.createProject(ROOT, 'Acme', PASS)).toBe(false);
    expect(again.getState()).toMatchObject({ step: 'welcome', session: null, error: 'This folder already contains a scrubber project. Use "Open project" instead.' });
  });

  it('shows the vault failure for a wrong passphrase and opens with the right one', async () => {
    const r = await created();
    const reopened = new ScrubberFrame(r.program.client, r.engine);
    expect(await reopened.openProject(ROOT, 'wrong horse')).toBe(false);
    expect(reopened.getState()).toMatchObject({ step: 'welcome', session: null, error: WRONG_PASSPHRASE });
    expect(await reopened.openProject(ROOT, PASS)).toBe(true);
    expect(reopened.getState()).toMatchObject({ step: 'project', error: null });
  });
});

describe('workbooks', () => {
  it('lists reopened workbooks as asking to be added again; adding one again replaces its row', async () => {
    const r = await created();
    await addBook(r, '/in/TB.xlsx');
    r.picks.push(['/in/TB.xlsx']);
    await r.frame.addWorkbooks();
    expect(savedSources(r.program)).toEqual(['TB.xlsx']);

    const reopened = rig();
    reopened.program.files = r.program.files;
    const frame = new ScrubberFrame({ ...r.program.client, pickWorkbooks: async () => ['/in/TB.xlsx'] }, reopened.engine);
    await frame.openProject(ROOT, PASS);
    expect(frame.getState().session?.files).toEqual([{ path: 'TB.xlsx', fileName: 'TB.xlsx', status: 'error', warnings: [], detections: 0, error: RELINK_MESSAGE }]);
    await frame.addWorkbooks();
    expect(frame.getState().session?.files.map((f) => [f.path, f.status])).toEqual([['/in/TB.xlsx', 'imported']]);
    expect(frame.getState().error).toBeNull();
  });

  it.each([
    ['an upper-case extension', [['/in/A.XLSX']], null, ['/in/A.XLSX']],
    ['an old workbook', [['/in/A.xls', '/in/B.xlsx']], 'Only Excel (.xlsx) files are supported in this version. Skipped: A.xls', ['/in/B.xlsx']],
    ['the same path in other letter case', [['/in/A.xlsx'], ['/IN/a.xlsx']], 'Already imported: a.xlsx', ['/in/A.xlsx']],
    ['both a duplicate and an old workbook', [['/in/A.xlsx'], ['/in/A.xlsx', 'C:\\x\\Old.xls']], 'Only Excel (.xlsx) files are supported in this version. Skipped: Old.xls', ['/in/A.xlsx']],
  ])('adds %s', async (_name, picks, banner, listed) => {
    const r = await created();
    for (const pick of picks) {
      r.picks.push(pick);
      await r.frame.addWorkbooks();
    }
    expect(r.frame.getState().error).toBe(banner);
    expect(r.frame.getState().session?.files.map((f) => f.path)).toEqual(listed);
    // Saved also when nothing new was added.
    expect(r.frame.getState().session?.dirty).toBe(false);
    expect(savedSources(r.program)).toEqual(listed.map((p) => p.slice(p.lastIndexOf('/') + 1)));
  });

  it('does nothing for a cancelled picker', async () => {
    const r = await created();
    const calls = r.program.calls.length;
    await r.frame.addWorkbooks();
    expect(r.program.calls.length).toBe(calls);
    expect(r.frame.getState().busy).toBeNull();
  });

  it('saves a removal when a step button is used, and not before', async () => {
    const r = await created();
    r.picks.push(['/in/A.xlsx', '/in/B.xlsx']);
    await r.frame.addWorkbooks();
    r.frame.removeWorkbook('/in/A.xlsx');
    expect(r.frame.getState().session?.dirty).toBe(true);
    expect(savedSources(r.program)).toEqual(['A.xlsx', 'B.xlsx']);
    r.frame.goTo('review');
    // The step shows at once; the save runs behind it.
    expect(r.frame.getState().step).toBe('review');
    await new Promise((resolve) => setTimeout(resolve, 0));
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(savedSources(r.program)).toEqual(['B.xlsx']);
    expect(r.frame.getState().session?.dirty).toBe(false);
  });

  it('stays on the project step with the count when every workbook fails to scan', async () => {
    const r = await created();
    r.program.files.set('/in/Broken.xlsx', new TextEncoder().encode('not a workbook'));
    r.picks.push(['/in/Broken.xlsx', '/in/Missing.xlsx']);
    await r.frame.addWorkbooks();
    await r.frame.scanWorkbooks();
    const state = r.frame.getState();
    expect(state.error).toBe('2 files could not be read - see the file list. The rest were scanned.');
    expect(state.step).toBe('project');
    expect(state.session?.files.map((f) => f.status)).toEqual(['error', 'error']);
  });

  it('moves to review after a scan with one good workbook and reports the failed one', async () => {
    const r = await created();
    await addBook(r, '/in/Creditors.xlsx');
    r.picks.push(['/in/Creditors.xlsx', '/in/Missing.xlsx']);
    await r.frame.addWorkbooks();
    await r.frame.scanWorkbooks();
    const state = r.frame.getState();
    expect(state.error).toBe('1 file could not be read - see the file list. The rest were scanned.');
    expect(state.step).toBe('review');
    expect(state.session?.vault.entries.map((e) => e.originalValue)).toContain('Karoo Traders');
  });

  it("scans in the engine's worker with its progress in words under the label, cleared when done, and reopens telling the mappings read", async () => {
    const worker = new LoopbackWorker<ScanRequest, ScanReply, ScanWorkerProgress>(scanAnswerer());
    const r = await created({ scanBackground: new ScanBackground(() => worker) });
    await addBook(r, '/in/Creditors.xlsx');
    r.picks.push(['/in/Creditors.xlsx']);
    await r.frame.addWorkbooks();
    const details: (string | null)[] = [];
    const unsubscribe = r.frame.subscribe(() => {
      const { busy, busyDetail } = r.frame.getState();
      if (busy !== null && busyDetail !== details.at(-1)) details.push(busyDetail);
    });
    await r.frame.scanWorkbooks();
    unsubscribe();
    // The add's save made the vault's text there too.
    expect(worker.received.map((request) => request.kind)).toEqual(['text', 'scan']);
    expect(details[0]).toBe(null);
    expect(details).toContain('Reading Creditors.xlsx (workbook 1 of 1)…');
    expect(details).toContain('Opening Creditors.xlsx (workbook 1 of 1)…');
    expect(details.at(-1)).toBe('Encrypting and saving the project…');
    expect(r.frame.getState()).toMatchObject({ step: 'review', busy: null, busyDetail: null });
    const entries = r.frame.getState().session!.vault.entries.map((e) => e.originalValue);
    expect(entries).toContain('Karoo Traders');

    const told: (string | null)[] = [];
    r.frame.subscribe(() => told.push(r.frame.getState().busyDetail));
    expect(await r.frame.openProject(ROOT, PASS)).toBe(true);
    expect(told).toContain(`Read ${entries.length} mappings…`);
    expect(r.frame.getState()).toMatchObject({ step: 'project', busy: null, busyDetail: null });
    expect(r.frame.getState().session!.vault.entries.map((e) => e.originalValue)).toEqual(entries);
  });
});

const detection = (rawValue: string, confidence: LocatedDetection['confidence']): LocatedDetection => ({
  rawValue,
  entityType: 'Supplier',
  confidence,
  reason: 'test',
  location: { file: 'TB.xlsx', sheet: 'S', cell: 'A1', kind: 'cell' },
});

describe('review changes', () => {
  it('approves only pending high-confidence entries', async () => {
    const r = await created();
    const session = r.frame.getState().session!;
    ingest_detections(session.vault, [detection('Karoo Traders', 'high'), detection('Berg Vervoer', 'medium'), detection('Namib Haulage', 'low'), detection('Kalahari Feeds', 'high')], []);
    session.vault.entries[3]!.decision = 'false_positive';
    expect(r.frame.changeVault(approve_all_high_confidence)).toBe(true);
    expect(session.vault.entries.map((e) => e.decision)).toEqual(['approved', 'pending', 'pending', 'false_positive']);
    expect(session.dirty).toBe(true);
  });

  it('puts a refused change in the banner and leaves the project saved', async () => {
    const r = await created();
    expect(
      r.frame.changeVault(() => {
        throw new Error('Value is too short to map.');
      }),
    ).toBe(false);
    expect(r.frame.getState()).toMatchObject({ error: 'Value is too short to map.' });
    expect(r.frame.getState().session?.dirty).toBe(false);
  });

  it.each([
    ['declined', false, 'Supplier', 'Supplier-0001', false],
    ['confirmed', true, 'Customer', 'Customer-0001', true],
  ])('changes an approved entry type only when the question is confirmed (%s)', async (_name, yes, type, placeholder, dirty) => {
    const r = await created();
    const session = r.frame.getState().session!;
    ingest_detections(session.vault, [detection('Karoo Traders', 'high')], []);
    const entry = session.vault.entries[0]!;
    entry.decision = 'approved';
    const change = r.frame.changeEntryType(entry, 'Customer');
    expect(r.frame.getState().question).toBe(
      '"Karoo Traders" is already approved as Supplier-0001. Changing the type will assign a NEW placeholder of type Customer. Continue?',
    );
    r.frame.answerQuestion(yes);
    await change;
    expect([entry.entityType, entry.placeholder, session.dirty]).toEqual([type, placeholder, dirty]);
    expect(r.frame.getState().question).toBeNull();
  });

  const inWorker = (): Partial<FrameEngine> => ({ scanBackground: new ScanBackground(() => new LoopbackWorker<ScanRequest, ScanReply, ScanWorkerProgress>(scanAnswerer())) });
  it.each([
    ['made on the page', (): Partial<FrameEngine> => ({})],
    ["made in the scan's worker", inWorker],
  ])('leaves a change made while the seal is awaited unsaved, and saves it next (the text %s)', async (_name, engine) => {
    const r = await created(engine());
    const session = r.frame.getState().session!;
    const seal = r.frame.client.saveProjectFiles;
    let sealing: () => void = () => {};
    const sealed = new Promise<void>((resolve) => (sealing = resolve));
    let release: () => void = () => {};
    const released = new Promise<void>((resolve) => (release = resolve));
    r.frame.client.saveProjectFiles = async (...args) => {
      sealing();
      await released;
      return seal(...args);
    };
    r.frame.changeVault((vault) => void add_manual_value(vault, 'Karoo Traders', 'Supplier'));
    const saving = r.frame.saveProject();
    await sealed;
    r.frame.changeVault((vault) => void add_manual_value(vault, 'Berg Vervoer', 'Supplier'));
    release();
    await saving;
    const savedValues = () => (JSON.parse((JSON.parse(r.program.files.get(VAULT) as string) as { body: string }).body) as MappingVault).entries.map((e) => e.originalValue);
    expect(savedValues()).toEqual(['Karoo Traders']);
    expect(session.dirty).toBe(true);
    r.frame.client.saveProjectFiles = seal;
    await r.frame.saveProject();
    expect(savedValues()).toEqual(['Karoo Traders', 'Berg Vervoer']);
    expect(session.dirty).toBe(false);
  });

  it('changes a pending entry type without asking', async () => {
    const r = await created();
    const session = r.frame.getState().session!;
    ingest_detections(session.vault, [detection('Karoo Traders', 'high')], []);
    await r.frame.changeEntryType(session.vault.entries[0]!, 'Customer');
    expect(session.vault.entries[0]!.placeholder).toBe('Customer-0001');
  });
});

describe('export and restore', () => {
  it('keeps the summary and shows its step; a failed run stays with its message', async () => {
    let fail = true;
    const r = await created({
      exportProject: async () => {
        if (fail) throw new Error('Export cancelled: TB.sanitized.xlsx already exists.');
        return summary();
      },
    });
    r.frame.goTo('export');
    await r.frame.exportProject({ xlsx: true, csv: false, markdown: false, report: false, collisionPolicy: 'cancel', sheetActions: {} });
    expect(r.frame.getState()).toMatchObject({ step: 'export', summary: null, error: 'Export cancelled: TB.sanitized.xlsx already exists.' });
    fail = false;
    await r.frame.exportProject({ xlsx: true, csv: false, markdown: false, report: false, collisionPolicy: 'version', sheetActions: {} });
    expect(r.frame.getState()).toMatchObject({ step: 'summary', error: null });
    expect(r.frame.getState().summary?.totalReplacements).toBe(3);
  });

  it('sums restorations and counts formula and unknown findings for review', async () => {
    const results: ReidentifyResult[] = [
      {
        outputFile: '/p/sanitized-output/restored/A.re-identified.xlsx',
        restored: 3,
        findings: [
          { placeholder: 'Client-0001', status: 'exact', locations: [], occurrences: 3 },
          { placeholder: 'Client-0002', status: 'formula', locations: ['Totals!C4'], occurrences: 1 },
          { placeholder: 'Client-0003', status: 'missing', locations: [], occurrences: 0 },
        ],
      },
      { outputFile: '/p/sanitized-output/restored/B.re-identified.xlsx', restored: 1, findings: [
          { placeholder: 'Supplier-0009', status: 'unknown', locations: ['Payroll!F2', 'Payroll!F3'], occurrences: 2 },
          { placeholder: 'INV-1042', status: 'unknown', locations: ['P!A1', 'P!A2', 'P!A3', 'P!A4', 'P!A5', 'P!A6', 'P!A7'], occurrences: 7 },
        ],
      },
    ];
    expect(restore_notice(results)).toBe(
      '2 workbooks processed · 4 exact restorations written to /p/sanitized-output/restored/A.re-identified.xlsx; /p/sanitized-output/restored/B.re-identified.xlsx. 3 items require review; formulas and unknown placeholders were not changed.',
    );
    // Each of the three is listed, with the copy it is in and where.
    expect(restore_review_lines(results)).toEqual([
      'Client-0002: in a formula, not changed · A.re-identified.xlsx · Totals!C4',
      'Supplier-0009: no mapping of this project has this placeholder, not changed · B.re-identified.xlsx · Payroll!F2, Payroll!F3',
      'INV-1042: no mapping of this project has this placeholder, not changed · B.re-identified.xlsx · P!A1, P!A2, P!A3, P!A4, P!A5 and 2 more',
    ]);
    let asked: readonly string[] = [];
    const r = await created({
      reidentifyWorkbooks: async (_session, paths) => {
        asked = paths;
        return results;
      },
    });
    r.picks.push(['/back/A.xlsx', '/back/B.xlsx']);
    await r.frame.restoreOriginalNames();
    expect(asked).toEqual(['/back/A.xlsx', '/back/B.xlsx']);
    expect(r.frame.getState().restoreNotice).toBe(restore_notice(results));
    expect(r.frame.getState().restoreReview).toEqual(restore_review_lines(results));
  });

  it('runs one action at a time', async () => {
    let release = () => {};
    const r = await created({
      exportProject: () =>
        new Promise((resolve) => {
          release = () => resolve(summary());
        }),
    });
    const first = r.frame.exportProject({ xlsx: true, csv: false, markdown: false, report: false, collisionPolicy: 'version', sheetActions: {} });
    expect(r.frame.getState().busy).toBe(BUSY.export);
    r.picks.push(['/in/A.xlsx']);
    await r.frame.addWorkbooks();
    expect(r.frame.getState().session?.files).toEqual([]);
    release();
    await first;
    expect(r.frame.getState().busy).toBeNull();
  });
});
