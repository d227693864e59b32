// The export run: every readable workbook of the project becomes a scrubbed
// copy and, as chosen, CSV files, a Markdown text and a safe report. Nothing
// is written before every output has passed verification in memory; after
// writing, every file is read back and verified again. The run ends with the
// sealed detailed report, and `export_project` records it in the vault.

import type { ScrubberClient } from '../../nativeClient';
import { display_name, join_path, mark_unsaved, now_stamp, require_export_allowed, save_project, type ExportHistoryEntry, type ScrubSession, type VaultTextMaker } from '../project';
import type { ScanClient } from '../scan';
import { page_workshop, type ExportBackground, type ExportWorkshop } from './exportClient';
import type { ExportProgress, ReadBackOutput, SourceWorkbook } from './exportJob';
import { resolve_output_path } from './names';
import type { ExportOptions, ExportSummary, OutputGroup, PendingOutput } from './records';
import { DISCLAIMERS } from './reports';
import { single_warnings } from './warningGroups';

/** The commands an export run uses: a project's, reading workbooks, and writing them. */
export interface ExportClient extends ScanClient, Pick<ScrubberClient, 'vaultSealToFile'> {
  writeFileBytes(path: string, bytes: Uint8Array, overwrite: boolean): Promise<void>;
}

/** What a test may fix about a run; the page leaves it out. */
export interface RunSettings {
  /** The clock the run name and time stamps are taken from. */
  now?: () => Date;
  /** Where the saved vault's text is made; on the page without it. */
  vaultText?: VaultTextMaker;
  /** The worker the copies are made and verified in; on the page without it. */
  background?: ExportBackground;
  onProgress?: (progress: ExportProgress) => void;
}

/** The choices the export screen starts from: scrubbed workbooks only, taken names versioned. */
export function default_export_options(): ExportOptions {
  return { xlsx: true, csv: false, markdown: false, report: false, collisionPolicy: 'version', sheetActions: {} };
}
const GROUP_ORDER: readonly OutputGroup[] = ['xlsx', 'csv', 'ai', 'report'];

const two = (n: number) => String(n).padStart(2, '0');

/** "run-" and the local date and time as YYYYMMDD-HHMMSS. */
export function run_name(at: Date): string {
  const date = `${String(at.getFullYear()).padStart(4, '0')}${two(at.getMonth() + 1)}${two(at.getDate())}`;
  return `run-${date}-${two(at.getHours())}${two(at.getMinutes())}${two(at.getSeconds())}`;
}

const failureText = (failure: unknown) => (failure instanceof Error ? failure.message : String(failure));

interface RunOutcome {
  summary: ExportSummary;
  /** Full paths of the written outputs, workbooks first, then CSV, Markdown and the report. */
  outputPaths: string[];
}

function workshopOf(session: ScrubSession, settings: RunSettings): ExportWorkshop {
  return settings.background ? settings.background.workshop(session.vault) : page_workshop(session.vault);
}

/** The run in `job`, which the caller lets go. */
async function exportRun(client: ExportClient, session: ScrubSession, options: ExportOptions, settings: RunSettings, job: ExportWorkshop): Promise<RunOutcome> {
  const now = settings.now ?? (() => new Date());
  const tell = settings.onProgress ?? (() => {});
  const { paths, vault } = session;
  require_export_allowed(vault);
  const started = now();
  const runAt = started.toISOString();
  const runName = run_name(started);

  const workbooks = session.files.filter((file) => file.status !== 'error');
  const sources: SourceWorkbook[] = [];
  for (const [index, file] of workbooks.entries()) {
    tell({ step: 'reading', file: file.fileName, index, count: workbooks.length });
    sources.push({ fileName: file.fileName, bytes: await client.readFileBytes(file.path), warnings: file.warnings });
  }
  {
    const built = await job.build(
      { workbooks: sources, options, projectName: session.meta.projectName, runAt, appVersion: session.appVersion, folders: { xlsx: paths.outputXlsx, csv: paths.outputCsv, ai: paths.outputAi } },
      tell,
    );
    const pending: PendingOutput[] = built.outputs.map((output) => ({ ...output, finalPath: output.desiredPath }));
    for (const output of pending) output.finalPath = await resolve_output_path(client, output.desiredPath, options.collisionPolicy);
    const names = (group: OutputGroup) => pending.filter((output) => output.group === group).map((output) => display_name(output.finalPath));
    const outputFiles = { xlsx: names('xlsx'), csv: names('csv'), aiExport: names('ai') };
    let report: { desiredPath: string; finalPath: string } | null = null;
    if (options.report) {
      const desiredPath = join_path(paths.outputRoot, `${runName}-report.json`);
      report = { desiredPath, finalPath: await resolve_output_path(client, desiredPath, options.collisionPolicy) };
    }
    const { reportText } = await job.check(
      pending.map((output) => output.finalPath),
      outputFiles,
      report && { finalPath: report.finalPath },
    );
    if (report) pending.push({ format: 'json', group: 'report', desiredPath: report.desiredPath, finalPath: report.finalPath, text: reportText ?? '' });

    const overwrite = options.collisionPolicy === 'replace';
    for (const [index, output] of pending.entries()) {
      tell({ step: 'writing', file: display_name(output.finalPath), index, count: pending.length });
      if (output.bytes !== undefined) await client.writeFileBytes(output.finalPath, output.bytes, overwrite);
      else await client.writeTextFile(output.finalPath, output.text ?? '', overwrite);
    }
    const readBack: ReadBackOutput[] = [];
    for (const output of pending) {
      readBack.push(
        output.bytes !== undefined
          ? { format: output.format, finalPath: output.finalPath, bytes: await client.readFileBytes(output.finalPath) }
          : { format: output.format, finalPath: output.finalPath, text: await client.readTextFile(output.finalPath) },
      );
    }
    const verification = await job.recheck(readBack, tell);

    tell({ step: 'report' });
    const detailedPath = await resolve_output_path(client, join_path(paths.runsDir, `${runName}-detailed-report.enc.json`), 'version');
    await client.vaultSealToFile(session.passphrase, await job.detailed(), detailedPath, false);

    const warnings = [...built.summaryWarnings, ...built.warningLines, ...DISCLAIMERS];
    const warningGroups = [...built.warningGroups, ...single_warnings(warnings.length - DISCLAIMERS.length, DISCLAIMERS.length)];
    const inGroupOrder = GROUP_ORDER.flatMap((group) => pending.filter((output) => output.group === group));
    return {
      summary: {
        outputFolder: paths.outputRoot,
        xlsxFiles: outputFiles.xlsx,
        csvFiles: outputFiles.csv,
        aiFiles: outputFiles.aiExport,
        reportFiles: names('report'),
        totalReplacements: built.totalReplacements,
        warnings,
        warningGroups,
        verified: true,
        verification,
        collisionPolicy: options.collisionPolicy,
      },
      outputPaths: inGroupOrder.map((output) => output.finalPath),
    };
  }
}

export async function run_export(client: ExportClient, session: ScrubSession, options: ExportOptions, settings: RunSettings = {}): Promise<ExportSummary> {
  const job = workshopOf(session, settings);
  try {
    return (await exportRun(client, session, options, settings, job)).summary;
  } finally {
    await job.end();
  }
}

/** The run with its entry in the vault's export history, saved with the project whatever the outcome. */
export async function export_project(client: ExportClient, session: ScrubSession, options: ExportOptions, settings: RunSettings = {}): Promise<ExportSummary> {
  const stamp = settings.now ? () => settings.now!().toISOString() : now_stamp;
  const requested = settings.now ? settings.now() : new Date();
  const entry: ExportHistoryEntry = {
    exportId: `export-${requested.getTime()}`,
    requestedAt: requested.toISOString(),
    collisionPolicy: options.collisionPolicy,
    status: 'failed',
    outputPaths: [],
  };
  session.vault.exports.push(entry);
  mark_unsaved(session);
  const job = workshopOf(session, settings);
  try {
    const outcome = await exportRun(client, session, options, settings, job);
    settings.onProgress?.({ step: 'saving' });
    entry.status = 'verified';
    entry.completedAt = stamp();
    entry.outputPaths = outcome.outputPaths;
    entry.verification = { ...outcome.summary.verification };
    // The job holds the vault already: its text is made there, with the run's entry as it now stands.
    await save_project(client, session, { vaultText: async (vault) => (await job.vaultText(vault)) ?? (settings.vaultText ? settings.vaultText(vault) : null) });
    return outcome.summary;
  } catch (failure) {
    entry.status = options.collisionPolicy === 'cancel' ? 'cancelled' : 'failed';
    entry.completedAt = stamp();
    entry.outputPaths = [];
    delete entry.verification;
    entry.message = failureText(failure);
    try {
      await save_project(client, session, { vaultText: settings.vaultText });
    } catch {
      // The run's own failure is the one to report.
    }
    throw failure;
  } finally {
    await job.end();
  }
}
