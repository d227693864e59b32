// The export run: every readable workbook of the project becomes a scrubbed
// copy and, as chosen, CSV files, a Markdown text and a safe report. Nothing
// is written before every output has passed verification in memory; after
// writing, every file is read back and verified again. The run ends with the
// sealed detailed report, and `export_project` records it in the vault.

import { display_name, join_path, mark_unsaved, now_stamp, require_export_allowed, save_project, type ExportHistoryEntry, type ScrubSession, type VaultTextMaker, type WorkbookWarning } from '../project';
import { export_blockers, make_safe_copy, resolve_sheet_actions, split_blockers, type ExportBlocker, type ScanClient } from '../scan';
import { csv_files } from './csv';
import { MARKDOWN_WARNING_CODES, markdown_export } from './markdown';
import { output_file_name, resolve_output_path, SANITIZED_SUFFIX } from './names';
import type { ExportOptions, ExportSummary, OutputGroup, PendingOutput, VerificationResult, WorkbookExportResult } from './records';
import { DISCLAIMERS, detailed_report, report_json, safe_report } from './reports';
import { export_replacer, type ExportReplacer } from './replacer';
import { sheet_texts } from './sheetTexts';
import { canaries_present, combine_verifications, verification_failure, verify_text_output, verify_xlsx_output } from './verify';

/** The commands an export run uses: a project's, reading workbooks, and writing them. */
export interface ExportClient extends ScanClient {
  writeFileBytes(path: string, bytes: Uint8Array, overwrite: boolean): Promise<void>;
}

/** What a test may fix about a run; the page leaves it out. */
export interface RunSettings {
  /** The clock the run name and time stamps are taken from. */
  now?: () => Date;
  /** Where the saved vault's text is made; on the page without it. */
  vaultText?: VaultTextMaker;
}

export const MAX_BLOCKER_MESSAGES = 8;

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

export function blocked_text(blockers: readonly ExportBlocker[]): string {
  const shown = blockers.slice(0, MAX_BLOCKER_MESSAGES).map((blocker) => blocker.message);
  return `Sanitized export is blocked by ${blockers.length} unsupported sensitive workbook location(s): ${shown.join(' | ')}`;
}

const failureText = (failure: unknown) => (failure instanceof Error ? failure.message : String(failure));

async function verifyOutputs(outputs: readonly PendingOutput[], replacer: ExportReplacer, read?: (output: PendingOutput) => Promise<PendingOutput>): Promise<VerificationResult> {
  const results = await Promise.all(
    outputs.map(async (pending) => {
      const output = read ? await read(pending) : pending;
      const file = display_name(output.finalPath);
      const result =
        output.bytes !== undefined ? await verify_xlsx_output(output.bytes, file, replacer.canaries) : verify_text_output(output.text ?? '', file, replacer.canaries, output.format);
      // A file name travels with its contents: a sheet name that holds an approved value inside a longer word must not name a CSV file.
      const inName = canaries_present(file, replacer.canaries).map((canaryIndex) => ({ format: output.format, file, location: 'file name', canaryIndex }));
      return inName.length === 0 ? result : { ...result, verified: false, findings: [...result.findings, ...inName] };
    }),
  );
  const combined = combine_verifications(results);
  if (!combined.verified) throw new Error(verification_failure(combined.findings, replacer.canaries));
  return combined;
}

interface RunOutcome {
  summary: ExportSummary;
  /** Full paths of the written outputs, workbooks first, then CSV, Markdown and the report. */
  outputPaths: string[];
}

async function exportRun(client: ExportClient, session: ScrubSession, options: ExportOptions, settings: RunSettings): Promise<RunOutcome> {
  const now = settings.now ?? (() => new Date());
  const { paths, vault } = session;
  require_export_allowed(vault);
  const replacer = export_replacer(vault);
  const started = now();
  const runAt = started.toISOString();
  const runName = run_name(started);

  const workbooks = session.files.filter((file) => file.status !== 'error');
  const sources = await Promise.all(workbooks.map((file) => client.readFileBytes(file.path)));

  const blockers: ExportBlocker[] = [];
  for (const [i, file] of workbooks.entries()) blockers.push(...(await export_blockers(sources[i]!, file.fileName, replacer)));
  const { hardBlockers, flattenPreview } = split_blockers(blockers, { stripEmbeddedObjects: options.stripEmbeddedObjects === true });
  if (hardBlockers.length > 0) throw new Error(blocked_text(hardBlockers));
  const actions = { ...options.sheetActions, ...resolve_sheet_actions(flattenPreview.sheets, options.sheetActions) };

  const pending: PendingOutput[] = [];
  const add = (output: Omit<PendingOutput, 'finalPath'>) => pending.push({ ...output, finalPath: output.desiredPath });
  const results: WorkbookExportResult[] = [];
  const summaryWarnings: string[] = [];
  let totalReplacements = 0;
  for (const [index, file] of workbooks.entries()) {
    const prefix = `${file.fileName}::`;
    const omitSheets = Object.entries(actions)
      .filter(([key, action]) => action === 'omit' && key.startsWith(prefix))
      .map(([key]) => key.slice(prefix.length));
    const copy = await make_safe_copy(sources[index]!, file.fileName, replacer, { omitSheets, stripEmbeddedObjects: options.stripEmbeddedObjects === true });
    const copyWarnings: WorkbookWarning[] = [...copy.warnings];
    const named = output_file_name(file.fileName, replacer, index);
    if (named.warning) copyWarnings.push(named.warning);
    const baseLabel = named.fileName.slice(0, -SANITIZED_SUFFIX.length);
    if (options.xlsx) add({ format: 'xlsx', group: 'xlsx', desiredPath: join_path(paths.outputXlsx, named.fileName), bytes: copy.data });
    if (options.csv || options.markdown) {
      const texts = await sheet_texts(copy.data, file.fileName);
      copyWarnings.push(...texts.warnings);
      if (options.csv) {
        for (const csv of csv_files(texts.sheets, baseLabel, replacer)) {
          add({ format: 'csv', group: 'csv', desiredPath: join_path(paths.outputCsv, csv.fileName), text: csv.text });
          if (csv.truncated) summaryWarnings.push(`${csv.fileName}: sheet truncated in CSV export.`);
        }
      }
      if (options.markdown) {
        const warnings = [...file.warnings, ...copyWarnings].filter((w) => MARKDOWN_WARNING_CODES.has(w.code)).map((w) => replacer.apply(w.message).text);
        const text = markdown_export({ baseLabel, projectName: session.meta.projectName, generatedAt: runAt, appVersion: session.appVersion, warnings, sheets: texts.sheets, replacer });
        add({ format: 'markdown', group: 'ai', desiredPath: join_path(paths.outputAi, `${baseLabel}.md`), text });
      }
    }
    totalReplacements += copy.replaced;
    results.push({ originalFileName: file.fileName, sanitizedFileName: named.fileName, replacements: copy.replaced, warnings: [...file.warnings, ...copyWarnings] });
  }

  for (const output of pending) output.finalPath = await resolve_output_path(client, output.desiredPath, options.collisionPolicy);
  const names = (group: OutputGroup) => pending.filter((output) => output.group === group).map((output) => display_name(output.finalPath));
  const outputFiles = { xlsx: names('xlsx'), csv: names('csv'), aiExport: names('ai') };
  const reportModel = { vault, projectName: session.meta.projectName, runAt, appVersion: session.appVersion, files: results, outputFiles, totalReplacements, replacer };
  if (options.report) {
    const desiredPath = join_path(paths.outputRoot, `${runName}-report.json`);
    const finalPath = await resolve_output_path(client, desiredPath, options.collisionPolicy);
    pending.push({ format: 'json', group: 'report', desiredPath, finalPath, text: report_json(safe_report(reportModel)) });
  }

  await verifyOutputs(pending, replacer);
  const overwrite = options.collisionPolicy === 'replace';
  for (const output of pending) {
    if (output.bytes !== undefined) await client.writeFileBytes(output.finalPath, output.bytes, overwrite);
    else await client.writeTextFile(output.finalPath, output.text ?? '', overwrite);
  }
  const verification = await verifyOutputs(pending, replacer, async (output) =>
    output.bytes !== undefined ? { ...output, bytes: await client.readFileBytes(output.finalPath) } : { ...output, text: await client.readTextFile(output.finalPath) },
  );

  const sealed = await client.vaultSeal(session.passphrase, report_json(detailed_report(reportModel)));
  const detailedPath = await resolve_output_path(client, join_path(paths.runsDir, `${runName}-detailed-report.enc.json`), 'version');
  await client.writeFileBytes(detailedPath, sealed, false);

  const warnings = [...summaryWarnings, ...results.flatMap((result) => result.warnings.map((w) => replacer.apply(w.message).text)), ...DISCLAIMERS];
  const inGroupOrder = GROUP_ORDER.flatMap((group) => pending.filter((output) => output.group === group));
  return {
    summary: {
      outputFolder: paths.outputRoot,
      xlsxFiles: outputFiles.xlsx,
      csvFiles: outputFiles.csv,
      aiFiles: outputFiles.aiExport,
      reportFiles: names('report'),
      totalReplacements,
      warnings,
      verified: true,
      verification: { outputsChecked: verification.outputsChecked, canariesChecked: verification.canariesChecked },
      collisionPolicy: options.collisionPolicy,
    },
    outputPaths: inGroupOrder.map((output) => output.finalPath),
  };
}

export async function run_export(client: ExportClient, session: ScrubSession, options: ExportOptions, settings: RunSettings = {}): Promise<ExportSummary> {
  return (await exportRun(client, session, options, settings)).summary;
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
  try {
    const outcome = await exportRun(client, session, options, settings);
    entry.status = 'verified';
    entry.completedAt = stamp();
    entry.outputPaths = outcome.outputPaths;
    entry.verification = { ...outcome.summary.verification };
    await save_project(client, session, { vaultText: settings.vaultText });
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
  }
}
