// The procedure screen's export of the opening balance test working paper:
// save the procedure when it changed on screen, build the workbook from the
// paper as stored, and hand it to the export command with the revision it
// was built from.

import { procedureOf } from '../paper/paperParts';
import { sameProcedurePaper } from '../procedures/procedures';
import type { SetupPaper } from '../records';
import type { ProcedurePaper } from '../sections/records';
import { buildOpeningBalanceExportModel } from './exportModel';
import { EXPORT_NEEDS_DESKTOP, suggestedWorkingPaperName, type ExportContext, type OpeningExportService } from './exportService';

export const PROCEDURE_SAVE_FAILED = 'The procedure paper could not be saved; export was not started.';
export const PAGE_CHANGES_UNSAVED = 'Save the changes elsewhere on this page before exporting. Nothing was written.';

/** What the export reads of the page: its paper as held now, whether it holds unsaved changes, and its procedure save. */
export interface ExportPage {
  context: ExportContext;
  current(): { paper: SetupPaper | null; dirty: boolean };
  saveProcedure(procedure: ProcedurePaper): Promise<boolean>;
}

/** The workbook builders, loaded at the first export. */
const loadBuilder = () => import('./workingPaper');
const loadExactBuilder = () => import('./precisionWorkbook');

export const EXACT_EXPORTED = 'Exact source comparison exported. Fractional-cent journal conversion remains subject to review.';
export const EXACT_EXPORT_FAILED = 'Precision export failed.';

/** What the exact comparison's export reads of the page: its paper as held now and its save of that paper as it is. */
export interface ExactExportPage {
  context: ExportContext;
  current(): { paper: SetupPaper | null; dirty: boolean };
  save(): Promise<boolean>;
}

/**
 * Saves the page's paper as it is and exports the exact source comparison
 * built from the saved paper: the path written, null when the user closed
 * the dialog, or undefined when nothing was started (outside the desktop
 * app, without a paper, or when the save did not succeed and showed its own
 * message).
 */
export async function exportExactComparison(page: ExactExportPage, exporter: OpeningExportService): Promise<string | null | undefined> {
  if (!exporter.available || !page.current().paper) return undefined;
  if (!(await page.save())) return undefined;
  const after = page.current();
  if (!after.paper || after.dirty) throw new Error(PAGE_CHANGES_UNSAVED);
  const paper = after.paper;
  const { buildPrecisionComparisonWorkbook } = await loadExactBuilder();
  const bytes = await buildPrecisionComparisonWorkbook(paper);
  return exporter.saveXlsx(page.context, Number(paper.revision), bytes, suggestedWorkingPaperName(String(paper.clientName ?? ''), String(paper.yearEnd ?? '')));
}

/**
 * Exports the working paper for the procedure as shown on screen: the path
 * written, or null when the user closed the dialog. Fails with the sentence
 * the screen shows.
 */
export async function exportWorkingPaper(page: ExportPage, exporter: OpeningExportService, procedure: ProcedurePaper): Promise<string | null> {
  const held = page.current();
  if (!exporter.available || !held.paper) throw new Error(EXPORT_NEEDS_DESKTOP);
  // The workbook shows the stored paper under its stored revision, so the page may hold nothing unsaved.
  if (held.dirty) throw new Error(PAGE_CHANGES_UNSAVED);
  let paper = held.paper;
  if (!sameProcedurePaper(procedure, procedureOf(paper))) {
    const saved = await page.saveProcedure(procedure);
    const after = page.current();
    if (!saved || !after.paper || after.dirty) throw new Error(PROCEDURE_SAVE_FAILED);
    paper = after.paper;
  }
  const model = buildOpeningBalanceExportModel(paper);
  const { buildOpeningBalanceXlsx } = await loadBuilder();
  const bytes = await buildOpeningBalanceXlsx(model);
  return exporter.saveXlsx(page.context, model.frozenRevision, bytes, suggestedWorkingPaperName(model.clientName, model.yearEnd));
}
