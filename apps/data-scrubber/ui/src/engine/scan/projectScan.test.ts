import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { LoopbackWorker } from '@ledvik/ui-shared/background/loopback';
import { fakeProgram, type FakeProgram } from '../fakeProgram.test-support';
import { add_workbooks, approve_entry, confirm_false_positive, create_project, vault_json, type ScrubSession } from '../project';
import { LOAD_FAILURE } from './load';
import { scan_project_workbooks } from './projectScan';
import { ScanBackground } from './scanClient';
import { scanAnswerer, scan_progress_text, type ScanProgress, type ScanReply, type ScanRequest, type ScanWorkerProgress } from './scanJob';
import { bookBytes } from './workbooks.test-support';

const NOW = new Date('2027-01-02T06:30:00.000Z');
const PASS = 'passphrase1';

/** A worker in this thread with the scan worker's own answers; it stops on the first request of `stopOn`. */
const loopback = (stopOn: ScanRequest['kind'] | null = null) => new LoopbackWorker<ScanRequest, ScanReply, ScanWorkerProgress>(scanAnswerer(), stopOn);

/** Creditors with a heading, people, e-mail, a note, a hyperlink, a formula, a hidden sheet and properties. */
const creditors = () =>
  bookBytes((wb) => {
    wb.creator = 'Jan van Niekerk';
    wb.company = 'Acme Trading (Pty) Ltd';
    const ws = wb.addWorksheet('Creditors');
    ws.addRow(['Supplier', 'Contact person', 'Email', 'Account number', 'Amount']);
    ws.addRow(['Karoo Traders (Pty) Ltd', 'Johan van der Merwe', 'johan@karootraders.co.za', '10987654321', 1200.5]);
    ws.addRow(['Berg Vervoer CC', 'Thandi Nkosi', 'thandi@bergvervoer.co.za', 62001234567, 300]);
    ws.getCell('A4').value = { formula: '"Orchard Farms (Pty) Ltd"&" - "&E2', result: 'Orchard Farms (Pty) Ltd - 1200.5' };
    ws.getCell('B4').note = 'Call jan@acme.co.za';
    ws.getCell('C4').value = { text: 'mail', hyperlink: 'mailto:sales@karoo.co.za' };
    wb.addWorksheet('Karoo Holdings').state = 'hidden';
  });

/** Debtors sharing some values with the creditors, in other spellings. */
const debtors = () =>
  bookBytes((wb) => {
    const ws = wb.addWorksheet('Debtors');
    ws.addRow(['Customer', 'ID number', 'Phone']);
    ws.addRow(['KAROO TRADERS PTY LTD', '8001015009087', '082 555 0101']);
    ws.addRow(['Orchard Farms Holdings', '9202204720083', '0825550102']);
  });

interface Scanned {
  result: Awaited<ReturnType<typeof scan_project_workbooks>>;
  session: ScrubSession;
  program: FakeProgram;
  /** The text the saved vault file holds, as the program would open it. */
  saved: string;
  /** The vault's entries before this scan. */
  entriesBefore: number;
}

let uuids = 0;

/**
 * A project of four listed workbooks (creditors, garbage, one that cannot be
 * read, debtors), scanned once on the page with two values decided, then
 * scanned again as `background` says; ids and clocks are the same for every
 * run, so two runs that do the same work give the same vault text.
 */
async function rescanned(background?: ScanBackground, progress?: (p: ScanProgress) => void, scannedBefore = true): Promise<Scanned> {
  uuids = 0;
  const program = fakeProgram();
  const session = await create_project(program.client, '/c', 'Acme', PASS);
  program.files.set('/c/creditors.xlsx', await creditors());
  program.files.set('/c/garbage.xlsx', new TextEncoder().encode('garbage'));
  program.files.set('/c/debtors.xlsx', await debtors());
  add_workbooks(session, ['/c/creditors.xlsx', '/c/garbage.xlsx', '/c/gone.xlsx', '/c/debtors.xlsx']);
  if (scannedBefore) {
    await scan_project_workbooks(program.client, session);
    approve_entry(session.vault, session.vault.entries.find((e) => e.originalValue === 'Johan van der Merwe')!.id);
    confirm_false_positive(session.vault, session.vault.entries.find((e) => e.originalValue === 'Thandi Nkosi')!.id);
  }
  const entriesBefore = session.vault.entries.length;
  const result = await scan_project_workbooks(program.client, session, { background, onProgress: progress });
  const sealed = JSON.parse(program.files.get(session.paths.vaultFile) as string) as { body: string };
  return { result, session, program, saved: sealed.body, entriesBefore };
}

describe('the project scan in the background worker', () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(NOW);
    vi.spyOn(globalThis.crypto, 'randomUUID').mockImplementation(() => `00000000-0000-4000-8000-${String((uuids += 1)).padStart(12, '0')}` as `${string}-${string}-${string}-${string}-${string}`);
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it('gives what the page gives, entry for entry and in order, on a first scan and a rescan, whether the worker runs, is missing or stops', async () => {
    for (const scannedBefore of [false, true]) {
      const page = await rescanned(undefined, undefined, scannedBefore);
      expect(page.result).toMatchObject({ filesScanned: 2, filesFailed: 2 });
      expect(page.session.files.map((f) => [f.fileName, f.status, f.error])).toEqual([
        ['creditors.xlsx', 'scanned', undefined],
        ['garbage.xlsx', 'error', LOAD_FAILURE],
        ['gone.xlsx', 'error', 'File not found: /c/gone.xlsx'],
        ['debtors.xlsx', 'scanned', undefined],
      ]);
      expect(page.session.vault.entries.length).toBeGreaterThan(10);
      const workers: [string, LoopbackWorker<ScanRequest, ScanReply, ScanWorkerProgress> | null][] = [
        ['the worker', loopback()],
        ['no worker', null],
        ['a worker that stops on the scan', loopback('scan')],
        ['a worker that stops on the entries it is sent', loopback('entries')],
      ];
      for (const [label, worker] of workers) {
        const background = await rescanned(new ScanBackground(() => worker, 3), undefined, scannedBefore);
        const name = `${label}, ${scannedBefore ? 'rescan' : 'first scan'}`;
        expect(background.result, name).toEqual(page.result);
        expect(background.session.files, name).toEqual(page.session.files);
        expect(vault_json(background.session.vault), name).toBe(vault_json(page.session.vault));
        // What was sealed is the vault the window holds.
        expect(background.saved, name).toBe(vault_json(background.session.vault));
        expect(background.session.dirty, name).toBe(false);
      }
      // The worker was sent the open vault's entries three at a time, then the scan.
      const slices = Math.ceil(page.entriesBefore / 3);
      expect(page.entriesBefore > 0).toBe(scannedBefore);
      expect(workers[0]![1]!.received.map((r) => r.kind)).toEqual([...Array<string>(slices).fill('entries'), 'scan']);
      expect(workers[2]![1]!.terminated).toBe(true);
    }
  });

  it('keeps the decisions made before a rescan, and hands the sealed text over rather than copying it', async () => {
    const worker = loopback();
    const { session, entriesBefore } = await rescanned(new ScanBackground(() => worker, 3));
    expect(worker.received.filter((r) => r.kind === 'entries')).toHaveLength(Math.ceil(entriesBefore / 3));
    const decided = session.vault.entries.filter((e) => e.decision !== 'pending').map((e) => [e.originalValue, e.decision]);
    expect(decided).toEqual([
      ['Johan van der Merwe', 'approved'],
      ['Thandi Nkosi', 'false_positive'],
    ]);
    expect(worker.transferred).toHaveLength(1);
    expect(worker.transferred[0]!.length).toBeGreaterThan(0);
    for (const buffer of worker.transferred[0]!) expect(buffer).toBeInstanceOf(ArrayBuffer);
  });

  it('tells each step in words as it begins, in order, from reading the files to saving', async () => {
    const seen: ScanProgress[] = [];
    const { session } = await rescanned(new ScanBackground(() => loopback(), 3), (p) => seen.push(p));
    const steps = seen.map((p) => p.step).filter((step, at, all) => step !== all[at - 1]);
    expect(steps).toEqual(['reading', 'opening', 'looking', 'opening', 'looking', 'merging', 'preparing', 'returning', 'saving']);
    const texts = seen.map(scan_progress_text);
    expect(texts.slice(0, 4)).toEqual([
      'Reading creditors.xlsx (workbook 1 of 4)…',
      'Reading garbage.xlsx (workbook 2 of 4)…',
      'Reading gone.xlsx (workbook 3 of 4)…',
      'Reading debtors.xlsx (workbook 4 of 4)…',
    ]);
    expect(texts).toContain('Opening garbage.xlsx (workbook 2 of 4)…');
    expect(texts.find((t) => t.startsWith('Looking for identifying values in creditors.xlsx'))).toMatch(/^Looking for identifying values in creditors\.xlsx \(workbook 1 of 4\): 0 of \d+ texts…$/u);
    expect(texts.find((t) => t.startsWith('Adding'))).toMatch(/^Adding what was found to the mapping vault: 0 of \d+ values…$/u);
    const total = session.vault.entries.length;
    const returning = seen.filter((p) => p.step === 'returning');
    expect(returning).toHaveLength(Math.ceil(total / 3));
    expect(scan_progress_text(returning.at(-1)!)).toBe(`Bringing the mappings to the review: ${total} of ${total}…`);
    expect(texts).toContain('Preparing the mapping vault for encryption…');
    expect(texts.at(-1)).toBe('Encrypting and saving the project…');
  });

  it("fails with the worker's own words when the worker refuses the scan, and saves nothing", async () => {
    const program = fakeProgram();
    const session = await create_project(program.client, '/c', 'Acme', PASS);
    program.files.set('/c/creditors.xlsx', await creditors());
    add_workbooks(session, ['/c/creditors.xlsx']);
    const refusing = new LoopbackWorker<ScanRequest, ScanReply, ScanWorkerProgress>(async (request) => ({
      reply: { id: request.id, ok: false, message: 'The mapping vault could not take these values.' },
      transfer: [],
    }));
    const before = program.files.get(session.paths.vaultFile);
    const entries = session.vault.entries;
    program.calls.length = 0;
    await expect(scan_project_workbooks(program.client, session, { background: new ScanBackground(() => refusing) })).rejects.toThrow(
      'The mapping vault could not take these values.',
    );
    expect(program.calls).toEqual(['read_file_b64']);
    expect(program.files.get(session.paths.vaultFile)).toBe(before);
    expect(session.vault.entries).toBe(entries);
    expect(session.files[0]!.status).toBe('imported');
  });
});
