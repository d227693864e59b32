// The exact source comparison: a plain three-sheet workbook for papers whose
// sources keep their original decimal places. Every value is a text cell,
// numbers included; nothing is rounded and nothing is styled. The two
// sources are paired by equal unique account codes only, whatever the
// paper's own mapping says. Loaded only when the user exports.

import ExcelJS from 'exceljs';
import { evaluateMapping, proposeExactMapping, type MappingSource } from '@ledvik/ui-shared/opening-balance';
import { writeFinishedWorkbook } from '@ledvik/ui-shared/workbook/finishing';
import type { SetupPaper } from '../records';
import { retainedZeroExportRows, sourceDisplayControl, type ExportSource } from './exportModel';
import { textCell } from './workbookBlocks';

const plainRow = (sheet: ExcelJS.Worksheet, values: readonly unknown[]) => sheet.addRow(values.map((value) => textCell(value)));

/** The exact source comparison's bytes, from the saved paper. */
export async function buildPrecisionComparisonWorkbook(paper: SetupPaper): Promise<Uint8Array> {
  const sources = [paper.priorSource, paper.clientSource].filter((s): s is ExportSource => s !== null && s !== undefined);
  // Inconsistent evidence stops the workbook before any of it is built.
  const retained = sources.map(retainedZeroExportRows);
  const book = new ExcelJS.Workbook();
  const review = book.addWorksheet('Precision review');
  const evidence = book.addWorksheet('Exact source evidence');
  plainRow(review, ['Source comparison at original precision', 'Draft \u2014 journal rounding review required']);
  plainRow(review, ['Boundary', 'No journal conversion, balancing entry, retained-earnings treatment or final conclusion has been applied.']);
  plainRow(review, ['Saved revision', paper.revision]);
  plainRow(evidence, ['Role', 'Physical row', 'Code', 'Description', 'Exact amount', 'Disposition', 'Issues', 'Original cells', 'Review history']);
  for (const [index, source] of sources.entries()) {
    const precision = source.precisionVersion !== undefined && source.precisionVersion !== null ? source.precisionVersion : 'legacy cents';
    plainRow(review, [source.role, source.acceptedTotal, precision, source.byteFingerprint, source.selectionFingerprint, source.sourceRevision]);
    const control = sourceDisplayControl(source);
    plainRow(review, [
      'Observed workbook display total',
      control?.displayedTotal ?? 'Unavailable',
      'Display less exact',
      control?.displayLessExact ?? 'Unavailable',
      'No journal conversion applied',
    ]);
    for (const row of source.rows) {
      plainRow(evidence, [
        source.role,
        row.sourceRowNumber,
        row.accountCode ?? '',
        row.description,
        row.amount ?? '',
        row.disposition,
        (row.issues ?? []).join('; '),
        JSON.stringify(row.cells ?? []),
        JSON.stringify(row.corrections ?? []),
      ]);
    }
    const zeroRows = retained[index]!;
    if (zeroRows.length > 0) {
      plainRow(evidence, ['Unclassified zero rows \u2014 membership unconfirmed']);
      plainRow(evidence, ['Role', 'Physical row', 'Literal source label', 'Reported period', 'Header address and text', 'Cell address', 'Explicit raw zero', 'Disposition', 'Reason']);
      for (const z of zeroRows) {
        plainRow(evidence, [z.side, z.row, z.label, z.period, `${z.headerAddress}: ${z.heading}`, z.cellAddress, z.raw, z.disposition, z.reason]);
      }
      plainRow(evidence, ['Retained source contract', JSON.stringify({ casewarePrecisionContext: source.casewarePrecisionContext, headerCells: source.headerCells })]);
    }
  }
  const prior = paper.priorSource as MappingSource | null | undefined;
  const client = paper.clientSource as MappingSource | null | undefined;
  if (prior && client) {
    const exact = evaluateMapping(prior, client, proposeExactMapping(prior, client));
    const sheet = book.addWorksheet('Exact comparison');
    plainRow(sheet, ['Pair identity', 'Audited exact', 'Client exact', 'Client less audited exact']);
    for (const group of exact.groups) plainRow(sheet, [group.id, group.priorTotal, group.clientTotal, group.difference]);
    for (const row of exact.unmatchedPrior) plainRow(sheet, [row.accountCode ?? '', row.amount ?? '', 'Not matched', 'Review required']);
    for (const row of exact.unmatchedClient) plainRow(sheet, [row.accountCode ?? '', 'Not matched', row.amount ?? '', 'Review required']);
    plainRow(sheet, ['All accepted source rows', exact.priorControl, exact.clientControl, exact.differenceControl]);
  }
  return writeFinishedWorkbook(book);
}
