// The review screen's download: remember the decisions, build and style the
// workbook, ask where to save it and write it; the preparing mark is cleared
// however that ends.

import type { SaveTarget } from '../../exports/saveTarget';
import type { GateRow } from '../gate';
import { buildCleanTemplate, cleanTemplateBytes, type BuildOptions } from './workbook';

export const downloadDialogTitle = 'Download Clean Ledvik Import Template';
const fallbackName = 'ledvik_clean_import_template.xlsx';

/** The proposed file name: the source's name with its Excel extension replaced. */
export function cleanTemplateFileName(sourceName: string | undefined): string {
  const name = (sourceName ?? '').trim();
  if (name === '') return fallbackName;
  return `${name.replace(/\.(xlsx|xlsm|xls)$/i, '')}_ledvik_clean_template.xlsx`;
}

export interface DownloadSteps {
  rows: readonly GateRow[];
  options: BuildOptions;
  /** Writes the decision memory entry; it stays whatever the dialog does. */
  remember: () => void;
  target: SaveTarget;
  setPreparing: (preparing: boolean) => void;
}

export type DownloadOutcome = { saved: true; path: string; exportedRowCount: number } | { saved: false };

export async function downloadCleanTemplate(s: DownloadSteps): Promise<DownloadOutcome> {
  s.setPreparing(true);
  try {
    s.remember();
    const result = buildCleanTemplate(s.rows, { ...s.options, context: { ...s.options.context, requireReviewedForExport: true } });
    const bytes = await cleanTemplateBytes(result.workbook);
    const path = await s.target.choosePath(cleanTemplateFileName(s.options.sourceWorkbook), downloadDialogTitle);
    if (path === null) return { saved: false };
    await s.target.write(path, bytes);
    return { saved: true, path, exportedRowCount: result.exportedRowCount };
  } finally {
    s.setPreparing(false);
  }
}
