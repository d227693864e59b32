// Names of the files an export writes: the scrubbed workbook's name, names
// safe for any file system, and what happens when a name is already taken.

import type { ProjectClient, WorkbookWarning } from '../project';
import type { ExportReplacer } from './replacer';
import type { CollisionPolicy } from './records';

export const SANITIZED_SUFFIX = '.sanitized.xlsx';
export const MAX_FILE_NAME = 120;
export const MAX_VERSION = 999;

/** The name without its last extension; a name with only a leading dot keeps it. */
export function name_stem(name: string): string {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(0, dot) : name;
}

export function safe_file_name(text: string): string {
  const cleaned = text
    .replace(/[<>:"/\\|?*\u0000-\u001F]/gu, ' ')
    .replace(/\s+/gu, ' ')
    .trim();
  const kept = [...cleaned].slice(0, MAX_FILE_NAME).join('').trimEnd();
  return kept === '' ? 'untitled' : kept;
}

export function filename_sensitive_warning(twoDigits: string, file: string): WorkbookWarning {
  return {
    code: 'filename-sensitive',
    message: `A file name appears to contain sensitive data that is not fully mapped. Output was written with a neutral name (workbook-${twoDigits}). The original name is recorded only in the local detailed report.`,
    file,
  };
}

/** The scrubbed workbook's file name, or a neutral one when the name still holds an approved value. */
export function output_file_name(displayName: string, replacer: ExportReplacer, index: number): { fileName: string; warning?: WorkbookWarning } {
  const replaced = replacer.apply(name_stem(displayName)).text;
  if (replacer.containsSensitive(replaced) || replacer.leaks(replaced)) {
    const twoDigits = String(index + 1).padStart(2, '0');
    return { fileName: `workbook-${twoDigits}${SANITIZED_SUFFIX}`, warning: filename_sensitive_warning(twoDigits, displayName) };
  }
  return { fileName: `${safe_file_name(replaced)}${SANITIZED_SUFFIX}` };
}

/** The path with " (n)" before the extension of its last component (appended without one). */
export function versioned_path(path: string, n: number): string {
  const cut = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1;
  const folder = path.slice(0, cut);
  const name = path.slice(cut);
  const dot = name.lastIndexOf('.');
  if (dot <= 0) return `${folder}${name} (${n})`;
  return `${folder}${name.slice(0, dot)} (${n})${name.slice(dot)}`;
}

export type NameClient = Pick<ProjectClient, 'pathExists'>;

export async function resolve_output_path(client: NameClient, path: string, policy: CollisionPolicy): Promise<string> {
  if (!(await client.pathExists(path))) return path;
  if (policy === 'cancel') throw new Error(`Export cancelled: output already exists at ${path}. No file was changed.`);
  if (policy === 'replace') return path;
  for (let n = 2; n <= MAX_VERSION; n += 1) {
    const candidate = versioned_path(path, n);
    if (!(await client.pathExists(candidate))) return candidate;
  }
  throw new Error(`Could not allocate a versioned output name for ${path}.`);
}
