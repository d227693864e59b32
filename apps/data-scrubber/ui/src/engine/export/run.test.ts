import { describe, expect, it, vi } from 'vitest';
import { WRONG_PASSPHRASE } from '../fakeProgram.test-support';
import JSZip from 'jszip';
import { approve_entry, read_vault, vault_json } from '../project';
import { scan_project_workbooks } from '../scan';
import { bookBytes, readBook } from '../scan/workbooks.test-support';
import { AT, options, outputs, PASS, ROOT, SETTINGS, testProject, textFile } from './export.test-support';
import { DISCLAIMERS } from './reports';
import { default_export_options, export_project, run_name } from './run';
import { LoopbackWorker } from '@ledvik/ui-shared/background/loopback';
import { ExportBackground } from './exportClient';
import { exportAnswerer, flatten_preview_of, type ExportProgress, type ExportReply, type ExportRequest } from './exportJob';

const OUT = `${ROOT}/sanitized-output`;
const RUN = run_name(AT);

const simpleBook = () =>
  bookBytes((wb) => {
    const ws = wb.addWorksheet('Ledger');
    ws.addRow(['Client', 'Amount']);
    ws.addRow(['Acme Trading (Pty) Ltd', 12.5]);
  });

/** Debtors with a creator, a hyperlinked e-mail address, a formula carrying a company and a note. */
const debtorsBook = () =>
  bookBytes((wb) => {
    wb.creator = 'Jan Smit';
    const ws = wb.addWorksheet('Debtors');
    ws.addRow(['Customer', 'Email', 'Balance']);
    ws.addRow(['Acme Trading (Pty) Ltd', 'jan@acme.co.za', 1200.5]);
    ws.addRow(['Beta Farms CC', { text: 'mail', hyperlink: 'mailto:piet@beta.co.za' }, 300]);
    ws.addRow([{ formula: '"Acme Trading (Pty) Ltd"&""', result: 'Acme Trading (Pty) Ltd' }, 'see note', 5]);
    ws.getCell('B4').note = 'Call jan@acme.co.za';
  });

async function savedVault(project: Awaited<ReturnType<typeof testProject>>) {
  const sealed = textFile(project.program, `${ROOT}/.ledvik-scrubber/vault.enc.json`);
  return read_vault(await project.program.client.vaultOpen(PASS, sealed));
}

describe('export_project', () => {
  it('starts from scrubbed workbooks only, versioning taken names', () => {
    expect(default_export_options()).toEqual(options());
    expect(run_name(new Date(2027, 0, 2, 9, 5, 7))).toBe('run-20270102-090507');
  });

  it('refuses while an entry is pending, writes nothing and saves one failed history entry', async () => {
    const project = await testProject({ 'TB.xlsx': await simpleBook() }, [['Acme Trading (Pty) Ltd', 'Client']]);
    project.session.vault.entries[0]!.decision = 'pending';
    const unresolved =
      'Sanitized export is blocked because 1 detected value is unresolved (Client: 1). Approve a replacement, edit its replacement, or explicitly confirm it as a false positive.';
    await expect(export_project(project.program.client, project.session, options(), SETTINGS)).rejects.toThrow(unresolved);
    expect(outputs(project.program)).toEqual([]);
    const history = (await savedVault(project)).exports;
    expect(history).toEqual([
      {
        exportId: `export-${AT.getTime()}`,
        requestedAt: AT.toISOString(),
        collisionPolicy: 'version',
        status: 'failed',
        outputPaths: [],
        completedAt: AT.toISOString(),
        message: unresolved,
      },
    ]);
  });

  it('versions every name on a second run and, under "cancel", stops before writing', async () => {
    const project = await testProject({ 'TB.xlsx': await simpleBook() }, [['Acme Trading (Pty) Ltd', 'Client']]);
    const { client } = project.program;
    const all = options({ csv: true, markdown: true, report: true });
    const first = await export_project(client, project.session, all, SETTINGS);
    expect([first.xlsxFiles, first.csvFiles, first.aiFiles, first.reportFiles]).toEqual([
      ['TB.sanitized.xlsx'],
      ['TB - Ledger.csv'],
      ['TB.md'],
      [`${RUN}-report.json`],
    ]);
    const second = await export_project(client, project.session, all, SETTINGS);
    expect([second.xlsxFiles, second.csvFiles, second.aiFiles, second.reportFiles]).toEqual([
      ['TB.sanitized (2).xlsx'],
      ['TB - Ledger (2).csv'],
      ['TB (2).md'],
      [`${RUN}-report (2).json`],
    ]);
    expect(project.program.files.has(`${ROOT}/.ledvik-scrubber/runs/${RUN}-detailed-report.enc.json`)).toBe(true);
    expect(project.program.files.has(`${ROOT}/.ledvik-scrubber/runs/${RUN}-detailed-report.enc (2).json`)).toBe(true);
    const before = new Map(project.program.files);
    await expect(export_project(client, project.session, { ...all, collisionPolicy: 'cancel' }, SETTINGS)).rejects.toThrow(
      `Export cancelled: output already exists at ${OUT}/xlsx/TB.sanitized.xlsx. No file was changed.`,
    );
    expect(outputs(project.program)).toEqual([...before.keys()].filter((path) => path.includes('/sanitized-output/')).sort());
    const history = (await savedVault(project)).exports;
    expect(history.map((entry) => entry.status)).toEqual(['verified', 'verified', 'cancelled']);
    expect(history[1]!.outputPaths).toEqual([
      `${OUT}/xlsx/TB.sanitized (2).xlsx`,
      `${OUT}/csv/TB - Ledger (2).csv`,
      `${OUT}/ai-export/TB (2).md`,
      `${OUT}/${RUN}-report (2).json`,
    ]);
    expect(history[1]!.verification).toEqual({ outputsChecked: 4, canariesChecked: 1 });
    expect(history[2]!.outputPaths).toEqual([]);
  });

  it('writes every output after the check in memory, reads them back, then seals the detailed report', async () => {
    const project = await testProject({ 'TB.xlsx': await simpleBook(), 'Other.xlsx': await simpleBook() }, [['Acme Trading (Pty) Ltd', 'Client']]);
    project.program.calls.length = 0;
    await export_project(project.program.client, project.session, options({ csv: true, report: true }), SETTINGS);
    const calls = project.program.calls.filter((name) => name !== 'path_exists');
    expect(calls).toEqual([
      'read_file_b64',
      'read_file_b64',
      ...['write_file_b64', 'write_text_file', 'write_file_b64', 'write_text_file', 'write_text_file'],
      ...['read_file_b64', 'read_text_file', 'read_file_b64', 'read_text_file', 'read_text_file'],
      'vault_seal_to_file',
      'save_project_files',
    ]);
  });

  it('names a workbook after its placeholder, or neutrally when its name still holds an approved value', async () => {
    const project = await testProject(
      { 'Smitco ledger.xlsx': await simpleBook(), 'Acme Trading (Pty) Ltd TB 2026.xlsx': await simpleBook() },
      [
        ['Acme Trading (Pty) Ltd', 'Company'],
        ['Smit', 'Client'],
      ],
    );
    const summary = await export_project(project.program.client, project.session, options({ csv: true }), SETTINGS);
    expect(summary.xlsxFiles).toEqual(['workbook-01.sanitized.xlsx', 'Company-0001 TB 2026.sanitized.xlsx']);
    expect(summary.csvFiles).toEqual(['workbook-01 - Ledger.csv', 'Company-0001 TB 2026 - Ledger.csv']);
    expect(summary.warnings).toContain(
      'A file name appears to contain sensitive data that is not fully mapped. Output was written with a neutral name (workbook-01). The original name is recorded only in the local detailed report.',
    );
    expect(summary.warnings.slice(-3)).toEqual([...DISCLAIMERS]);
  });

  it('fails the check in memory when an approved word runs into other letters, counting it, and writes nothing', async () => {
    const book = await bookBytes((wb) => {
      wb.addWorksheet('Ledger').addRow(['Acmeville farm stall', 5]);
    });
    const project = await testProject({ 'TB.xlsx': book }, [['Acme', 'Client']]);
    const failure = 'Verification failed: 1 residual value (Client×1). Mark false-positive, widen mapping, or re-scan — then export again.';
    await expect(export_project(project.program.client, project.session, options(), SETTINGS)).rejects.toThrow(failure);
    // The only bytes written are the sealed vault's, one write per seal.
    const count = (name: string) => project.program.calls.filter((call) => call === name).length;
    expect(count('write_file_b64')).toBe(count('vault_seal'));
    expect(outputs(project.program)).toEqual([]);
    expect((await savedVault(project)).exports.map((entry) => [entry.status, entry.message])).toEqual([['failed', failure]]);
  });

  it('keeps no original value in the safe report; the detailed report holds them and opens only with the passphrase', async () => {
    const book = await bookBytes((wb) => {
      const ws = wb.addWorksheet('Ledger');
      ws.addRow(['Paid to Acme Trading (Pty) Ltd', 'jan@acme.co.za']);
      ws.addRow([{ formula: 'A1', result: 'Paid to Acme Trading (Pty) Ltd' }]);
    });
    const project = await testProject({ 'Acme Trading (Pty) Ltd.xlsx': book }, [
      ['Acme Trading (Pty) Ltd', 'Client'],
      ['jan@acme.co.za', 'Email'],
    ]);
    project.session.meta.projectName = 'Acme Trading (Pty) Ltd audit';
    const summary = await export_project(project.program.client, project.session, options({ report: true }), SETTINGS);
    expect(summary.totalReplacements).toBe(3);
    const safe = textFile(project.program, `${OUT}/${RUN}-report.json`);
    for (const original of ['Acme', 'acme.co.za', 'jan@']) expect(safe).not.toContain(original);
    const report = JSON.parse(safe) as Record<string, unknown>;
    expect(Object.keys(report)).toEqual([
      'reportKind', 'tool', 'projectName', 'runAt', 'appVersion', 'filesProcessed', 'outputFiles', 'totalReplacements', 'entityCounts',
      'approvedMappings', 'ignoredItems', 'confirmedFalsePositives', 'pendingItems', 'lowConfidenceItems', 'warnings', 'disclaimers',
    ]);
    expect(report).toMatchObject({
      reportKind: 'safe',
      tool: 'Ledvik Data Scrubber v1.2.3',
      projectName: 'Client-0001 audit',
      runAt: AT.toISOString(),
      filesProcessed: 1,
      outputFiles: { xlsx: ['Client-0001.sanitized.xlsx'], csv: [], aiExport: [] },
      entityCounts: { Client: 1, Email: 1 },
      approvedMappings: 2,
    });
    expect(safe).toContain('\n  "reportKind": "safe"');
    const sealed = textFile(project.program, `${ROOT}/.ledvik-scrubber/runs/${RUN}-detailed-report.enc.json`);
    await expect(project.program.client.vaultOpen('wrong passphrase', sealed)).rejects.toThrow(WRONG_PASSPHRASE);
    const detailed = JSON.parse(await project.program.client.vaultOpen(PASS, sealed)) as Record<string, unknown>;
    expect(detailed).toMatchObject({
      reportKind: 'detailed',
      sensitivity: 'SENSITIVE - contains original values. Keep inside the project folder.',
      projectName: 'Acme Trading (Pty) Ltd audit',
      files: [{ originalFileName: 'Acme Trading (Pty) Ltd.xlsx', sanitizedFileName: 'Client-0001.sanitized.xlsx', replacements: 3 }],
    });
    expect((detailed.entries as { originalValue: string }[]).map((entry) => entry.originalValue)).toEqual(['Acme Trading (Pty) Ltd', 'jan@acme.co.za']);
    const copy = (await readBook(project.program.files.get(`${OUT}/xlsx/Client-0001.sanitized.xlsx`) as Uint8Array)).getWorksheet('Ledger')!;
    expect([copy.getCell('A1').value, copy.getCell('B1').value, copy.getCell('A2').value]).toEqual(['Paid to Client-0001', 'Email-0001', 'Paid to Client-0001']);
  });

  it('fails when the name of an output holds an approved value inside a longer word', async () => {
    const book = await bookBytes((wb) => {
      wb.addWorksheet('Acmeville').addRow(['x']);
    });
    const project = await testProject({ 'TB.xlsx': book }, [['Acme', 'Client']]);
    await expect(export_project(project.program.client, project.session, options({ xlsx: false, csv: true }), SETTINGS)).rejects.toThrow(
      'Verification failed: 1 residual value (Client×1).',
    );
    expect(outputs(project.program)).toEqual([]);
  });

  it('checks the files as read back from disk, keeping what was written when that check fails', async () => {
    const project = await testProject({ 'TB.xlsx': await simpleBook() }, [['Acme Trading (Pty) Ltd', 'Client']]);
    const disk = project.program.client;
    const client = { ...disk, readTextFile: async (path: string) => `${await disk.readTextFile(path)} ACME TRADING (PTY) LTD` };
    const failure = 'Verification failed: 1 residual value (Client×1). Mark false-positive, widen mapping, or re-scan — then export again.';
    await expect(export_project(client, project.session, options({ csv: true }), SETTINGS)).rejects.toThrow(failure);
    expect(outputs(project.program)).toEqual([`${OUT}/csv/TB - Ledger.csv`, `${OUT}/xlsx/TB.sanitized.xlsx`]);
    expect([...project.program.files.keys()].some((path) => path.includes('/runs/'))).toBe(false);
    expect((await savedVault(project)).exports.map((entry) => [entry.status, entry.message, entry.outputPaths])).toEqual([['failed', failure, []]]);
  });

  it('keeps the outputs when sealing the detailed report fails, passes that failure on and saves its record', async () => {
    const project = await testProject({ 'TB.xlsx': await simpleBook() }, [['Acme Trading (Pty) Ltd', 'Client']]);
    project.program.failing.set('vault_seal_to_file', 'Key derivation failed: out of memory');
    await expect(export_project(project.program.client, project.session, options(), SETTINGS)).rejects.toThrow(
      new Error('Key derivation failed: out of memory'),
    );
    expect(outputs(project.program)).toEqual([`${OUT}/xlsx/TB.sanitized.xlsx`]);
    expect(project.session.vault.exports.map((entry) => [entry.status, entry.message, entry.outputPaths, entry.verification])).toEqual([
      ['failed', 'Key derivation failed: out of memory', [], undefined],
    ]);
    expect((await savedVault(project)).exports.map((entry) => [entry.status, entry.message])).toEqual([['failed', 'Key derivation failed: out of memory']]);
    expect(project.session.dirty).toBe(false);
  });

  it('stops on a hard blocker with its count and messages, before writing', async () => {
    const book = await bookBytes((wb) => {
      wb.addWorksheet('Acme Trading').addRow(['x']);
    });
    const project = await testProject({ 'TB.xlsx': book }, [['Acme Trading', 'Client']]);
    await expect(export_project(project.program.client, project.session, options(), SETTINGS)).rejects.toThrow(
      'Sanitized export is blocked by 1 unsupported sensitive workbook location: TB.xlsx: sheet name "Acme Trading" contains an approved sensitive value. Rename the source sheet and re-scan before export.',
    );
    expect(outputs(project.program)).toEqual([]);
  });

  it('leaves out a sheet chosen for omission and skips workbooks in error', async () => {
    const book = await bookBytes((wb) => {
      wb.addWorksheet('Keep').addRow(['Acme Trading']);
      wb.addWorksheet('Formulas').addRow([{ formula: '"Acme Trading"&""', result: 'Acme Trading' }]);
    });
    const project = await testProject({ 'TB.xlsx': book, 'Gone.xlsx': book }, [['Acme Trading', 'Client']]);
    project.session.files[1]!.status = 'error';
    const summary = await export_project(
      project.program.client,
      project.session,
      options({ csv: true, sheetActions: { 'TB.xlsx::Formulas': 'omit' } }),
      SETTINGS,
    );
    expect(summary.xlsxFiles).toEqual(['TB.sanitized.xlsx']);
    expect(summary.csvFiles).toEqual(['TB - Keep.csv']);
    const copy = await readBook(project.program.files.get(`${OUT}/xlsx/TB.sanitized.xlsx`) as Uint8Array);
    expect(copy.worksheets.map((ws) => ws.name)).toEqual(['Keep']);
  });
});

describe('a scanned project exported', () => {
  it('writes all four outputs with no original value in any of them', async () => {
    const project = await testProject({ 'Debtors.xlsx': await debtorsBook() }, []);
    const { client } = project.program;
    await scan_project_workbooks(client, project.session);
    const originals = project.session.vault.entries.map((entry) => entry.originalValue);
    expect(originals).toEqual(expect.arrayContaining(['Acme Trading (Pty) Ltd', 'jan@acme.co.za', 'piet@beta.co.za', 'Beta Farms CC']));
    for (const entry of project.session.vault.entries) approve_entry(project.session.vault, entry.id);
    const summary = await export_project(client, project.session, options({ csv: true, markdown: true, report: true }), SETTINGS);
    expect(summary.verified).toBe(true);
    expect(summary.verification.outputsChecked).toBe(4);
    const texts: string[] = [];
    for (const path of outputs(project.program)) {
      const value = project.program.files.get(path)!;
      if (typeof value === 'string') texts.push(value);
      else {
        const zip = await JSZip.loadAsync(value);
        for (const part of Object.values(zip.files)) if (!part.dir) texts.push(await part.async('string'));
      }
    }
    expect(texts.length).toBeGreaterThan(8);
    for (const original of originals) {
      expect(texts.filter((text) => text.toLowerCase().includes(original.toLowerCase()))).toEqual([]);
    }
  });
});

/** A payroll under a title, its heading in row 3: names, banks, account numbers as texts and as numbers, branch codes. */
const payrollBook = () =>
  bookBytes((wb) => {
    const ws = wb.addWorksheet('Payroll');
    ws.addRow(['Salaries paid, March 2026']);
    ws.addRow([]);
    ws.addRow(['Employee', 'Bank', 'Bank account', 'Branch code']);
    ws.addRow(['Thabo Mokoena', 'FNB', '62789900123', '250655']);
    ws.addRow(['Anna de Wet', 'Capitec', '62789900456', '470010']);
    ws.addRow(['Sipho Dlamini', 'Absa', 62789900789, '632005']);
    ws.addRow(['Lerato Khumalo', 'Nedbank', '62789900012', '198765']);
    ws.getCell('F4').value = 'Banking details: 62789900345';
    ws.getCell('F5').value = 'a/c no: 62789900678';
  });

describe('a payroll with its bank accounts under their heading', () => {
  it('finds every account, and the verified safe copy holds none of them', async () => {
    const project = await testProject({ 'Payroll.xlsx': await payrollBook() }, []);
    const { client } = project.program;
    await scan_project_workbooks(client, project.session);
    const accounts = project.session.vault.entries.filter((entry) => entry.entityType === 'BankAccount').map((entry) => entry.originalValue);
    expect(accounts.sort()).toEqual(['62789900012', '62789900123', '62789900345', '62789900456', '62789900678', '62789900789']);
    for (const entry of project.session.vault.entries) approve_entry(project.session.vault, entry.id);
    const summary = await export_project(client, project.session, options({ csv: true }), SETTINGS);
    expect(summary.verified).toBe(true);
    const copy = await readBook(project.program.files.get(outputs(project.program).find((path) => path.endsWith('.xlsx'))!) as Uint8Array);
    const sheet = copy.getWorksheet('Payroll')!;
    for (const row of [4, 5, 6, 7]) expect(String(sheet.getCell(row, 3).value)).toMatch(/^BankAccount-000[1-6]$/u);
    expect(String(sheet.getCell('F4').value)).toMatch(/^Banking details: BankAccount-000[1-6]$/u);
    const csv = textFile(project.program, outputs(project.program).find((path) => path.endsWith('.csv'))!);
    expect(csv).not.toMatch(/62789900/u);
    expect(sheet.getCell('D4').value).toBe('250655');
  });
});

describe('an export after the flatten preview', () => {
  const copyOf = async (project: Awaited<ReturnType<typeof testProject>>) => project.program.files.get(outputs(project.program).find((path) => path.endsWith('.xlsx'))!) as Uint8Array;

  it('makes the copy the preview had read byte for byte as it would have unread, and reads a changed file anew', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2026-03-02T10:00:00Z'));
    try {
      const made = async (preview: 'none' | 'same' | 'changed') => {
        const project = await testProject({ 'Debtors.xlsx': await debtorsBook() }, [['Acme Trading (Pty) Ltd', 'Customer']]);
        if (preview !== 'none') {
          await flatten_preview_of(project.session.vault, [{ fileName: 'Debtors.xlsx', bytes: project.program.files.get(`${ROOT}/Debtors.xlsx`) as Uint8Array }]);
        }
        if (preview === 'changed') project.program.files.set(`${ROOT}/Debtors.xlsx`, await simpleBook());
        await export_project(project.program.client, project.session, options(), SETTINGS);
        return copyOf(project);
      };
      const unread = await made('none');
      expect(await made('same')).toEqual(unread);
      const changed = await readBook(await made('changed'));
      expect(changed.worksheets.map((sheet) => sheet.name)).toEqual(['Ledger']);
      expect(changed.getWorksheet('Ledger')!.getCell('A2').value).toBe('Customer-0001');
    } finally {
      vi.useRealTimers();
    }
  });
});

describe('an export run in the background worker', () => {
  const worker = (stopOn: ExportRequest['kind'] | null = null) => new LoopbackWorker<ExportRequest, ExportReply, ExportProgress>(exportAnswerer(), stopOn);

  /** The same project exported with all four outputs, on the page or through `background`; its written files and summary. */
  async function exported(background?: ExportBackground, progress?: ExportProgress[]) {
    const project = await testProject({ 'Debtors.xlsx': await debtorsBook() }, []);
    const { client } = project.program;
    await scan_project_workbooks(client, project.session);
    for (const entry of project.session.vault.entries) approve_entry(project.session.vault, entry.id);
    const all = options({ csv: true, markdown: true, report: true });
    const summary = await export_project(client, project.session, all, { ...SETTINGS, background, onProgress: (p) => progress?.push(p) });
    const second = await export_project(client, project.session, all, { ...SETTINGS, background });
    return { summary, second, files: outputs(project.program).map((path) => [path, project.program.files.get(path)]) };
  }

  it.each<[string, ExportRequest['kind'] | null]>([
    ['the worker', null],
    ['the page, once the worker stops before reading back', 'export-recheck'],
    ['the page, once the worker stops before the detailed report', 'export-detailed'],
  ])('writes, through %s, every output byte for byte as the page does', async (_case, stopOn) => {
    // The workbooks record when their parts were written: both runs at one time.
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2026-03-02T10:00:00Z'));
    const onPage = await exported();
    const handed: ExportProgress[] = [];
    const loopback = worker(stopOn);
    const inWorker = await exported(new ExportBackground(() => loopback, 2), handed).finally(() => vi.useRealTimers());
    expect(inWorker.files.length).toBe(onPage.files.length);
    expect(inWorker.files).toEqual(onPage.files);
    expect(inWorker.summary).toEqual(onPage.summary);
    expect(inWorker.second).toEqual(onPage.second);
    if (stopOn === null) {
      // The vault went over in slices of two, and the workbook's copy was made there.
      expect(loopback.received.filter((r) => r.kind === 'export-entries').length).toBeGreaterThan(1);
      expect(loopback.received.map((r) => r.kind)).toContain('export-recheck');
    }
    expect(handed.map((p) => p.step)).toEqual(expect.arrayContaining(['reading', 'readiness', 'copying', 'checking', 'writing', 'rechecking', 'report', 'saving']));
  });

  it('saves, from the worker that holds the vault, the vault as the page would write it', async () => {
    const project = await testProject({ 'Debtors.xlsx': await debtorsBook() }, []);
    const { client } = project.program;
    await scan_project_workbooks(client, project.session);
    for (const entry of project.session.vault.entries) approve_entry(project.session.vault, entry.id);
    const loopback = worker();
    const pageMade = vi.fn(async () => null);
    await export_project(client, project.session, options(), { ...SETTINGS, background: new ExportBackground(() => loopback, 2), vaultText: pageMade });
    expect(loopback.received.map((r) => r.kind)).toContain('export-vault-text');
    expect(pageMade).not.toHaveBeenCalled();
    const saved = await project.program.client.vaultOpen(PASS, textFile(project.program, `${ROOT}/.ledvik-scrubber/vault.enc.json`));
    expect(saved).toBe(vault_json(project.session.vault));
    expect(JSON.parse(saved).exports.at(-1)).toMatchObject({ status: 'verified', outputPaths: [`${OUT}/xlsx/Debtors.sanitized.xlsx`] });
  });

  it('stops with the same words in the worker as on the page, writing nothing', async () => {
    const book = await bookBytes((wb) => wb.addWorksheet('Ledger').addRow(['Acmeville farm stall', 5]));
    const failure = 'Verification failed: 1 residual value (Client×1). Mark false-positive, widen mapping, or re-scan — then export again.';
    const project = await testProject({ 'TB.xlsx': book }, [['Acme', 'Client']]);
    await expect(export_project(project.program.client, project.session, options(), { ...SETTINGS, background: new ExportBackground(() => worker()) })).rejects.toThrow(failure);
    expect(outputs(project.program)).toEqual([]);
  });
});

describe('CSV and Markdown outputs of a run', () => {
  it('writes cached results, guards formula-like texts and quotes what needs it', async () => {
    const book = await bookBytes((wb) => {
      const ws = wb.addWorksheet('Ledger');
      ws.addRow(['Item', 'Amount', 'Note']);
      ws.addRow(['Fuel', 10, '=HYPERLINK("x")']);
      ws.addRow(['Seed', 2.5, '-abc']);
      ws.addRow(['Total', { formula: 'SUM(B2:B3)', result: 12.5 }, '-12,5']);
      ws.addRow([new Date(2026, 0, 15, 12), '@cmd', 'say "hi"; bye']);
      ws.addRow(['+27 82', ' =1+1', 'line\nbreak']);
    });
    const project = await testProject({ 'TB.xlsx': book }, []);
    await export_project(project.program.client, project.session, options({ xlsx: false, csv: true }), SETTINGS);
    expect(textFile(project.program, `${OUT}/csv/TB - Ledger.csv`)).toBe(
      '\uFEFFItem,Amount,Note\r\n' +
        'Fuel,10,"\'=HYPERLINK(""x"")"\r\n' +
        "Seed,2.5,'-abc\r\n" +
        'Total,12.5,"-12,5"\r\n' +
        '2026-01-15,\'@cmd,"say ""hi""; bye"\r\n' +
        '+27 82,\' =1+1,"line\nbreak"',
    );
  });

  it('gives sheets whose labels differ only in case their own CSV file', async () => {
    // The reader refuses two sheet names that differ only in case, as the
    // spreadsheet program does; labels still meet once unsafe characters go.
    const book = await bookBytes((wb) => {
      wb.addWorksheet('Data<').addRow(['a']);
      wb.addWorksheet('data|').addRow(['b']);
    });
    const project = await testProject({ 'TB.xlsx': book }, []);
    const summary = await export_project(project.program.client, project.session, options({ xlsx: false, csv: true }), SETTINGS);
    expect(summary.csvFiles).toEqual(['TB - Data.csv', 'TB - data (2).csv']);
    expect(textFile(project.program, `${OUT}/csv/TB - data (2).csv`)).toBe('\uFEFFb');
  });

  it('takes 20,000 of 25,000 rows, with the CSV warning and the Markdown note', async () => {
    const book = await bookBytes((wb) => {
      const ws = wb.addWorksheet('Big');
      for (let i = 1; i <= 25_000; i += 1) ws.addRow([`row ${i}`]);
    });
    const project = await testProject({ 'TB.xlsx': book }, []);
    const summary = await export_project(project.program.client, project.session, options({ xlsx: false, csv: true, markdown: true }), SETTINGS);
    const csv = textFile(project.program, `${OUT}/csv/TB - Big.csv`);
    expect(csv.split('\r\n')).toHaveLength(20_000);
    expect(csv.endsWith('row 20000')).toBe(true);
    expect(summary.warnings[0]).toBe('TB - Big.csv: sheet truncated in CSV export.');
    const markdown = textFile(project.program, `${OUT}/ai-export/TB.md`);
    expect(markdown).toContain('- Big: 25000 rows\n');
    expect(markdown).toContain(
      '| row 20000 |\n\n_This sheet exceeded the supported 20,000-row text-export limit. Export must be reviewed before use._\n\n---\n',
    );
    expect(markdown).not.toContain('row 20001');
  });

  it('writes the Markdown text line for line', async () => {
    const book = await bookBytes((wb) => {
      const ws = wb.addWorksheet('Ledger');
      ws.addRow(['Client', '', 'Amount']);
      ws.addRow(['Acme Trading', 'a|b', 12.5]);
      ws.addRow(['multi\nline']);
      const hidden = wb.addWorksheet('Hidden');
      hidden.state = 'hidden';
      hidden.addRow(['x']);
      wb.addWorksheet('Empty');
    });
    const project = await testProject({ 'TB.xlsx': book }, [['Acme Trading', 'Client']], 'Acme Trading audit');
    project.session.files[0]!.warnings = [
      { code: 'hidden-sheet', message: 'Sheet "Hidden" is hidden. It was scanned and will be sanitized in the output, but review it carefully.', file: 'TB.xlsx', sheet: 'Hidden' },
      { code: 'large-workbook', message: 'not repeated', file: 'TB.xlsx' },
    ];
    await export_project(project.program.client, project.session, options({ xlsx: false, markdown: true }), SETTINGS);
    expect(textFile(project.program, `${OUT}/ai-export/TB.md`)).toBe(
      [
        '# Sanitized workbook: TB',
        '',
        '- Project: Client-0001 audit',
        `- Generated: ${AT.toISOString()} by Ledvik Data Scrubber v1.2.3 (local, offline)`,
        '',
        '> Sensitive values have been replaced with coded placeholders such as `Client-0001`, `Person-0002`, `BankAccount-0003`. Placeholders are consistent across this project: the same code always refers to the same underlying party or value. Do not attempt to re-identify them.',
        '',
        '## Warnings that may affect interpretation',
        '',
        '- Sheet "Hidden" is hidden. It was scanned and will be sanitized in the output, but review it carefully.',
        '',
        '## Sheets overview',
        '',
        '- Ledger: 3 rows',
        '- Hidden: 1 rows (hidden)',
        '- Empty: 0 rows (empty)',
        '',
        '## Sheet: Ledger',
        '',
        '| Client | (col 2) | Amount |',
        '| --- | --- | --- |',
        '| Client-0001 | a\\|b | 12.5 |',
        '| multi line |  |  |',
        '',
        '## Sheet: Hidden (hidden in the workbook)',
        '',
        '| x |',
        '| --- |',
        '',
        '---',
        '_This export was produced locally. It intentionally excludes the mapping between placeholders and original values. Review before uploading to any cloud AI service._',
        '',
      ].join('\n'),
    );
  });
});
