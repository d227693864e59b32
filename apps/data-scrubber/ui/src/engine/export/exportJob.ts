// The work of an export run that needs the replacer: readiness, the safe
// copies and their CSV and Markdown texts, the safe report, both
// verifications and the detailed report. One job holds the vault and its
// replacer from the first step to the last; it runs in the scan's
// background worker when there is one, else on the page, with the same code
// and the same bytes either way. The page itself keeps what needs the
// program's commands: reading the workbooks, naming, writing and reading
// back the outputs, and sealing.

import { countOf } from '@ledvik/ui-shared/display';
import { display_name, join_path, vault_bytes, type MappingEntry, type MappingVault, type WorkbookWarning } from '../project';
import type ExcelJS from 'exceljs';
import { export_blockers, load_workbook, make_safe_copy, resolve_sheet_actions, split_blockers, type ExportBlocker, type FlattenPreview } from '../scan';
import { csv_files } from './csv';
import { MARKDOWN_WARNING_CODES, markdown_export } from './markdown';
import { output_file_name, SANITIZED_SUFFIX } from './names';
import type { ExportOptions, OutputFormat, OutputGroup, ReportOutputFiles, VerificationCounts, VerificationResult, WarningGroup, WorkbookExportResult } from './records';
import { detailed_report, report_json, safe_report } from './reports';
import { export_replacer, type ExportReplacer } from './replacer';
import { sheet_texts } from './sheetTexts';
import { single_warnings, summary_warning_lines } from './warningGroups';
import { canaries_present, combine_verifications, verification_failure, verify_text_output, verify_xlsx_output } from './verify';

export const MAX_BLOCKER_MESSAGES = 8;

export function blocked_text(blockers: readonly ExportBlocker[]): string {
  const shown = blockers.slice(0, MAX_BLOCKER_MESSAGES).map((blocker) => blocker.message);
  return `Sanitized export is blocked by ${countOf(blockers.length, 'unsupported sensitive workbook location')}: ${shown.join(' | ')}`;
}

/** One readable workbook of the run: its name, its bytes as read and the scan's warnings. */
export interface SourceWorkbook {
  fileName: string;
  bytes: Uint8Array;
  warnings: WorkbookWarning[];
}

export interface BuildInput {
  workbooks: SourceWorkbook[];
  options: ExportOptions;
  projectName: string;
  runAt: string;
  appVersion: string;
  /** The folders of the three kinds of output. */
  folders: { xlsx: string; csv: string; ai: string };
}

/** An output made but not yet named on disk. */
export interface BuiltOutput {
  format: OutputFormat;
  group: OutputGroup;
  desiredPath: string;
  bytes?: Uint8Array;
  text?: string;
}

export interface BuiltOutputs {
  outputs: BuiltOutput[];
  results: WorkbookExportResult[];
  summaryWarnings: string[];
  totalReplacements: number;
  /** Every workbook warning's message with approved values replaced, for the summary. */
  warningLines: string[];
  /** The groups the summary shows the summary warnings and these lines in, indexed from the first summary warning. */
  warningGroups: WarningGroup[];
}

/** How far an export run has come, told in words by `export_progress_text`. */
export type ExportProgress =
  | { step: 'handing'; handed: number; total: number }
  | { step: 'reading' | 'readiness' | 'copying'; file: string; index: number; count: number }
  | { step: 'checking' | 'rechecking'; checked: number; count: number }
  | { step: 'writing'; file: string; index: number; count: number }
  | { step: 'report' }
  | { step: 'saving' };

export function export_progress_text(progress: ExportProgress): string {
  const of = (p: { index: number; count: number }) => `${p.index + 1} of ${p.count}`;
  switch (progress.step) {
    case 'handing':
      return `Handing the mappings to the background worker: ${progress.handed.toLocaleString('en-US')} of ${progress.total.toLocaleString('en-US')}…`;
    case 'reading':
      return `Reading ${progress.file} (workbook ${of(progress)})…`;
    case 'readiness':
      return `Checking ${progress.file} for what cannot be made safe (workbook ${of(progress)})…`;
    case 'copying':
      return `Making the safe copy of ${progress.file} (workbook ${of(progress)})…`;
    case 'checking':
      return `Searching the outputs for approved original values: ${progress.checked} of ${progress.count} checked…`;
    case 'writing':
      return `Writing ${progress.file} (output ${of(progress)})…`;
    case 'rechecking':
      return `Reading the written files back and searching them again: ${progress.checked} of ${progress.count} checked…`;
    case 'report':
      return 'Encrypting the detailed run report…';
    case 'saving':
      return 'Encrypting and saving the project…';
  }
}

/** A written output as read back from disk, for the second verification. */
export interface ReadBackOutput {
  format: OutputFormat;
  finalPath: string;
  bytes?: Uint8Array;
  text?: string;
}

type Tell = (progress: ExportProgress) => void;

const failureText = (failure: unknown) => (failure instanceof Error ? failure.message : String(failure));

async function contentCheck(output: { format: OutputFormat; bytes?: Uint8Array; text?: string }, file: string, replacer: ExportReplacer): Promise<VerificationResult> {
  return output.bytes !== undefined ? verify_xlsx_output(output.bytes, file, replacer.canaries) : verify_text_output(output.text ?? '', file, replacer.canaries, output.format);
}

/** Whether an output read back holds exactly the bytes or text that were checked. */
function sameContent(checked: Uint8Array | string, output: ReadBackOutput): boolean {
  if (typeof checked === 'string') return output.bytes === undefined && output.text === checked;
  const bytes = output.bytes;
  if (bytes === undefined || bytes.length !== checked.length) return false;
  for (let at = 0; at < bytes.length; at += 1) if (bytes[at] !== checked[at]) return false;
  return true;
}

/** The export run's replacer-bound work for one vault. */
export class ExportJob {
  private readonly replacer: ExportReplacer;
  private input: BuildInput | null = null;
  private built: BuiltOutputs | null = null;
  /**
   * The contents' verification of each built output, made as it was built;
   * for an output that could not be opened, the failure after its name.
   */
  private contents: (VerificationResult | { failure: string })[] = [];
  /** Each built output's bytes (a copy: the page takes the built ones) or text, as its contents were checked. */
  private checkedContents: (Uint8Array | string)[] = [];
  /** What the first verification found in each output by its final path, with the contents it checked. */
  private firstChecks = new Map<string, { content: Uint8Array | string; result: VerificationResult }>();
  private outputFiles: ReportOutputFiles = { xlsx: [], csv: [], aiExport: [] };

  constructor(private readonly vault: MappingVault) {
    this.replacer = export_replacer(vault);
  }

  /**
   * Readiness (a hard blocker stops the run), then for each workbook its
   * safe copy and, as chosen, its CSV files and Markdown text, each output's
   * contents verified in memory as it is made.
   */
  async build(input: BuildInput, tell: Tell = () => {}): Promise<BuiltOutputs> {
    this.input = input;
    const { replacer } = this;
    const { workbooks, options } = input;
    const count = workbooks.length;
    const blockers: ExportBlocker[] = [];
    // A workbook alone in its run is read once, for its check and its copy;
    // of several, each is read again for its copy, so that only one is held at a time.
    let alone: ExcelJS.Workbook | undefined;
    for (const [index, workbook] of workbooks.entries()) {
      tell({ step: 'readiness', file: workbook.fileName, index, count });
      const loaded = (count === 1 ? takePreviewed(workbook.bytes) : null) ?? (await load_workbook(workbook.bytes));
      if (count === 1) alone = loaded;
      for (const blocker of await export_blockers(workbook.bytes, workbook.fileName, replacer, loaded)) blockers.push(blocker);
    }
    const { hardBlockers, flattenPreview } = split_blockers(blockers, { stripEmbeddedObjects: options.stripEmbeddedObjects === true });
    if (hardBlockers.length > 0) throw new Error(blocked_text(hardBlockers));
    const actions = { ...options.sheetActions, ...resolve_sheet_actions(flattenPreview.sheets, options.sheetActions) };

    const outputs: BuiltOutput[] = [];
    const results: WorkbookExportResult[] = [];
    const summaryWarnings: string[] = [];
    let totalReplacements = 0;
    for (const [index, workbook] of workbooks.entries()) {
      const file = workbook.fileName;
      tell({ step: 'copying', file, index, count });
      const prefix = `${file}::`;
      const omitSheets = Object.entries(actions)
        .filter(([key, action]) => action === 'omit' && key.startsWith(prefix))
        .map(([key]) => key.slice(prefix.length));
      const copy = await make_safe_copy(workbook.bytes, file, replacer, { omitSheets, stripEmbeddedObjects: options.stripEmbeddedObjects === true }, alone);
      alone = undefined;
      const copyWarnings: WorkbookWarning[] = [...copy.warnings];
      const named = output_file_name(file, replacer, index);
      if (named.warning) copyWarnings.push(named.warning);
      const baseLabel = named.fileName.slice(0, -SANITIZED_SUFFIX.length);
      if (options.xlsx) outputs.push({ format: 'xlsx', group: 'xlsx', desiredPath: join_path(input.folders.xlsx, named.fileName), bytes: copy.data });
      if (options.csv || options.markdown) {
        const texts = await sheet_texts(copy.data, file);
        copyWarnings.push(...texts.warnings);
        if (options.csv) {
          for (const csv of csv_files(texts.sheets, baseLabel, replacer)) {
            outputs.push({ format: 'csv', group: 'csv', desiredPath: join_path(input.folders.csv, csv.fileName), text: csv.text });
            if (csv.truncated) summaryWarnings.push(`${csv.fileName}: sheet truncated in CSV export.`);
          }
        }
        if (options.markdown) {
          const warnings = [...workbook.warnings, ...copyWarnings].filter((w) => MARKDOWN_WARNING_CODES.has(w.code)).map((w) => replacer.apply(w.message).text);
          const text = markdown_export({ baseLabel, projectName: input.projectName, generatedAt: input.runAt, appVersion: input.appVersion, warnings, sheets: texts.sheets, replacer });
          outputs.push({ format: 'markdown', group: 'ai', desiredPath: join_path(input.folders.ai, `${baseLabel}.md`), text });
        }
      }
      totalReplacements += copy.replaced;
      results.push({ originalFileName: file, sanitizedFileName: named.fileName, replacements: copy.replaced, warnings: [...workbook.warnings, ...copyWarnings] });
    }
    this.contents = [];
    this.checkedContents = [];
    for (const [checked, output] of outputs.entries()) {
      tell({ step: 'checking', checked, count: outputs.length });
      const file = display_name(output.desiredPath);
      this.checkedContents.push(output.bytes !== undefined ? output.bytes.slice() : (output.text ?? ''));
      try {
        this.contents.push(await contentCheck(output, file, replacer));
      } catch (failure) {
        // Told once the output has its name on disk, after any refusal of a taken name.
        this.contents.push({ failure: failureText(failure).slice(file.length + 2) });
      }
    }
    const { lines: warningLines, groups } = summary_warning_lines(results, replacer, summaryWarnings.length);
    const warningGroups = [...single_warnings(0, summaryWarnings.length), ...groups];
    this.built = { outputs, results, summaryWarnings, totalReplacements, warningLines, warningGroups };
    return this.built;
  }

  private ready(): { input: BuildInput; built: BuiltOutputs } {
    if (!this.input || !this.built) throw new Error('The export has not been built.');
    return { input: this.input, built: this.built };
  }

  private verdict(results: VerificationResult[], finalPaths: readonly string[], formats: readonly OutputFormat[]): VerificationCounts {
    // A file name travels with its contents: a sheet name that holds an approved value inside a longer word must not name a CSV file.
    const checked = results.map((result, at) => {
      const file = display_name(finalPaths[at]!);
      const inName = canaries_present(file, this.replacer.canaries).map((canaryIndex) => ({ format: formats[at]!, file, location: 'file name', canaryIndex }));
      const findings = result.findings.map((finding) => ({ ...finding, file }));
      return inName.length === 0 ? { ...result, findings } : { ...result, verified: false, findings: [...findings, ...inName] };
    });
    const combined = combine_verifications(checked);
    if (!combined.verified) throw new Error(verification_failure(combined.findings, this.replacer.canaries));
    return { outputsChecked: combined.outputsChecked, canariesChecked: combined.canariesChecked };
  }

  /**
   * The first verification, once every output has its name on disk: the
   * built outputs' contents as checked, the safe report (when chosen) made
   * and checked, and every final file name; a finding stops the run.
   * Gives the safe report's text.
   */
  check(finalPaths: readonly string[], outputFiles: ReportOutputFiles, report: { finalPath: string } | null): { reportText: string | null } {
    const { input, built } = this.ready();
    this.outputFiles = outputFiles;
    const results: VerificationResult[] = this.contents.map((content, at) => {
      if ('failure' in content) throw new Error(`${display_name(finalPaths[at]!)}: ${content.failure}`);
      return content;
    });
    const paths = [...finalPaths];
    const formats: OutputFormat[] = built.outputs.map((output) => output.format);
    const contents = [...this.checkedContents];
    let reportText: string | null = null;
    if (report) {
      reportText = report_json(safe_report(this.reportModel(input, built)));
      results.push(verify_text_output(reportText, display_name(report.finalPath), this.replacer.canaries, 'json'));
      paths.push(report.finalPath);
      formats.push('json');
      contents.push(reportText);
    }
    this.verdict(results, paths, formats);
    this.firstChecks = new Map(paths.map((path, at) => [path, { content: contents[at]!, result: results[at]! }]));
    this.checkedContents = [];
    return { reportText };
  }

  /** The second verification, of every written output as read back from disk. */
  async recheck(outputs: readonly ReadBackOutput[], tell: Tell = () => {}): Promise<VerificationCounts> {
    const results: VerificationResult[] = [];
    for (const [checked, output] of outputs.entries()) {
      tell({ step: 'rechecking', checked, count: outputs.length });
      // A file read back exactly as it was checked in memory holds exactly what was found there;
      // any other is searched again in full.
      const first = this.firstChecks.get(output.finalPath);
      if (first && sameContent(first.content, output)) results.push(first.result);
      else results.push(await contentCheck(output, display_name(output.finalPath), this.replacer));
    }
    return this.verdict(
      results,
      outputs.map((output) => output.finalPath),
      outputs.map((output) => output.format),
    );
  }

  /** The vault's text for its save: `head` with the entries this job holds. */
  vaultText(head: MappingVault): Uint8Array[] {
    return vault_bytes({ ...head, entries: this.vault.entries });
  }

  /** The detailed report's text as UTF-8 bytes, for sealing. */
  detailed(): Uint8Array[] {
    const { input, built } = this.ready();
    return [new TextEncoder().encode(report_json(detailed_report(this.reportModel(input, built))))];
  }

  private reportModel(input: BuildInput, built: BuiltOutputs) {
    return {
      vault: this.vault,
      projectName: input.projectName,
      runAt: input.runAt,
      appVersion: input.appVersion,
      files: built.results,
      outputFiles: this.outputFiles,
      totalReplacements: built.totalReplacements,
      replacer: this.replacer,
    };
  }
}

/**
 * The workbook the last flatten preview read, when it read one alone: the
 * export that follows reads the same file again, and when its bytes are
 * the same it takes this reading, untouched, instead of reading them anew.
 * A later preview lets it go, and so does the export that takes it.
 */
let previewed: { bytes: Uint8Array; workbook: ExcelJS.Workbook } | null = null;

function sameBytes(a: Uint8Array, b: Uint8Array): boolean {
  if (a.length !== b.length) return false;
  for (let at = 0; at < a.length; at += 1) if (a[at] !== b[at]) return false;
  return true;
}

function takePreviewed(bytes: Uint8Array): ExcelJS.Workbook | null {
  const held = previewed;
  previewed = null;
  return held !== null && sameBytes(held.bytes, bytes) ? held.workbook : null;
}

/** The flatten preview of workbooks read, with the vault's current replacer. */
export async function flatten_preview_of(vault: MappingVault, workbooks: readonly { fileName: string; bytes: Uint8Array }[]): Promise<FlattenPreview> {
  previewed = null;
  const replacer = export_replacer(vault);
  const blockers: ExportBlocker[] = [];
  for (const workbook of workbooks) {
    const loaded = await load_workbook(workbook.bytes);
    for (const blocker of await export_blockers(workbook.bytes, workbook.fileName, replacer, loaded)) blockers.push(blocker);
    if (workbooks.length === 1) previewed = { bytes: workbook.bytes, workbook: loaded };
  }
  return split_blockers(blockers).flattenPreview;
}

// The messages between the page and the worker. A job's vault goes as its
// head and its entries a slice at a time, ahead of the job's first request.

export type ExportRequestBody =
  | { kind: 'export-entries'; job: number; entries: MappingEntry[] }
  | { kind: 'export-build'; job: number; vault: MappingVault; input: BuildInput }
  | { kind: 'export-check'; job: number; finalPaths: string[]; outputFiles: ReportOutputFiles; report: { finalPath: string } | null }
  | { kind: 'export-recheck'; job: number; outputs: ReadBackOutput[] }
  | { kind: 'export-detailed'; job: number }
  | { kind: 'export-vault-text'; job: number; vault: MappingVault }
  | { kind: 'export-end'; job: number }
  | { kind: 'export-preview'; job: number; vault: MappingVault; workbooks: { fileName: string; bytes: Uint8Array }[] };
export type ExportRequest = ExportRequestBody & { id: number };

export type ExportReply = { id: number } & (
  | { ok: true; kind: 'export-build'; built: BuiltOutputs }
  | { ok: true; kind: 'export-check'; reportText: string | null }
  | { ok: true; kind: 'export-recheck'; verification: VerificationCounts }
  | { ok: true; kind: 'export-detailed'; plaintext: Uint8Array[] }
  | { ok: true; kind: 'export-vault-text'; plaintext: Uint8Array[] }
  | { ok: true; kind: 'export-end' }
  | { ok: true; kind: 'export-preview'; preview: FlattenPreview }
  | { ok: false; message: string }
);

export const EXPORT_REQUEST_KINDS: ReadonlySet<string> = new Set([
  'export-entries',
  'export-build',
  'export-check',
  'export-recheck',
  'export-detailed',
  'export-vault-text',
  'export-end',
  'export-preview',
]);

/** The worker's side: the jobs it holds, each from its build to its end. */
export function exportAnswerer() {
  const held = new Map<number, MappingEntry[]>();
  const jobs = new Map<number, ExportJob>();
  const vaultOf = (job: number, head: MappingVault): MappingVault => {
    const vault = { ...head, entries: held.get(job) ?? [] };
    held.delete(job);
    return vault;
  };
  return async (request: ExportRequest, post: (progress: ExportProgress) => void): Promise<{ reply: ExportReply; transfer: Transferable[] } | null> => {
    const { id } = request;
    const answer = (reply: ExportReply, transfer: Transferable[] = []) => ({ reply, transfer });
    try {
      switch (request.kind) {
        case 'export-entries': {
          const entries = held.get(request.job) ?? [];
          for (const entry of request.entries) entries.push(entry);
          held.set(request.job, entries);
          return null;
        }
        case 'export-build': {
          const job = new ExportJob(vaultOf(request.job, request.vault));
          jobs.set(request.job, job);
          const built = await job.build(request.input, post);
          const transfer = built.outputs.flatMap((output) => (output.bytes ? [output.bytes.buffer] : []));
          // The page takes the built bytes; the job keeps what it checked of them.
          return answer({ id, ok: true, kind: 'export-build', built }, transfer);
        }
        case 'export-check': {
          const { reportText } = jobOf(jobs, request.job).check(request.finalPaths, request.outputFiles, request.report);
          return answer({ id, ok: true, kind: 'export-check', reportText });
        }
        case 'export-recheck':
          return answer({ id, ok: true, kind: 'export-recheck', verification: await jobOf(jobs, request.job).recheck(request.outputs, post) });
        case 'export-detailed': {
          const plaintext = jobOf(jobs, request.job).detailed();
          return answer({ id, ok: true, kind: 'export-detailed', plaintext }, plaintext.map((piece) => piece.buffer));
        }
        case 'export-vault-text': {
          const plaintext = jobOf(jobs, request.job).vaultText(request.vault);
          return answer({ id, ok: true, kind: 'export-vault-text', plaintext }, plaintext.map((piece) => piece.buffer));
        }
        case 'export-end':
          jobs.delete(request.job);
          held.delete(request.job);
          return answer({ id, ok: true, kind: 'export-end' });
        case 'export-preview': {
          const preview = await flatten_preview_of(vaultOf(request.job, request.vault), request.workbooks);
          return answer({ id, ok: true, kind: 'export-preview', preview });
        }
      }
    } catch (failure) {
      if (request.kind !== 'export-entries') jobs.delete(request.job);
      return answer({ id, ok: false, message: failureText(failure) });
    }
  };
}

function jobOf(jobs: Map<number, ExportJob>, job: number): ExportJob {
  const found = jobs.get(job);
  if (!found) throw new Error('The export run is no longer held by the background worker.');
  return found;
}

