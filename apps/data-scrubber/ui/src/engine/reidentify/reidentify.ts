// Restored copies of returned workbooks, written beside the other outputs in
// "restored", one workbook after another; the returned file is only read.

import { display_name, is_active, join_path, type ScrubSession } from '../project';
import { resolve_output_path } from '../export/names';
import type { ExportClient } from '../export/run';
import { restore_placeholders, type ReidentifyFinding } from './restore';

export type ReidentifyClient = Pick<ExportClient, 'readFileBytes' | 'writeFileBytes' | 'createDirAll' | 'pathExists'>;

export interface ReidentifyResult {
  /** The path the restored copy was written to. */
  outputFile: string;
  restored: number;
  findings: ReidentifyFinding[];
}

/** The returned file's name with a final ".xlsx" (any case) replaced by ".re-identified.xlsx". */
export function reidentified_name(displayName: string): string {
  return `${displayName.replace(/\.xlsx$/iu, '')}.re-identified.xlsx`;
}

export const restored_dir = (session: ScrubSession) => join_path(session.paths.outputRoot, 'restored');

export async function reidentify_workbook(client: ReidentifyClient, session: ScrubSession, path: string): Promise<ReidentifyResult> {
  const bytes = await client.readFileBytes(path);
  const { data, findings, restored } = await restore_placeholders(bytes, session.vault.entries.filter(is_active));
  const folder = restored_dir(session);
  await client.createDirAll(folder);
  const outputFile = await resolve_output_path(client, join_path(folder, reidentified_name(display_name(path))), 'version');
  await client.writeFileBytes(outputFile, data, false);
  return { outputFile, restored, findings };
}

/** One after another; the first failure stops the rest, copies already written stay. */
export async function reidentify_workbooks(client: ReidentifyClient, session: ScrubSession, paths: readonly string[]): Promise<ReidentifyResult[]> {
  const results: ReidentifyResult[] = [];
  for (const path of paths) results.push(await reidentify_workbook(client, session, path));
  return results;
}

/** What the project screen reports of a restore: values put back, and findings that need a person. */
export function reidentify_totals(results: readonly ReidentifyResult[]): { restored: number; needsReview: number } {
  return {
    restored: results.reduce((sum, result) => sum + result.restored, 0),
    needsReview: results.reduce((sum, result) => sum + result.findings.filter((f) => f.status !== 'exact' && f.status !== 'missing').length, 0),
  };
}
