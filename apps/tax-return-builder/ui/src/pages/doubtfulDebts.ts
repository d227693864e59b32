// The section 11(j) worksheet's update: the new record merged over the
// stored one and, while the worksheet is active, the deferred tax
// schedule's automatic row added or refreshed from its movement rows, in
// the same update.

import { computeDoubtfulDebts, doubtfulDebtsMovementRows, isAllowanceRow, isDoubtfulDebtsActive } from '../computation/worksheets/doubtfulDebts';
import { autoPullScheduleRows } from '../deferred/deferredAutoPull';
import type { TaxWorkbookDocument, WorksheetInputs } from '../document/document';

export function withDoubtfulDebtsFields(document: TaxWorkbookDocument, fields: WorksheetInputs): TaxWorkbookDocument {
  const record = { ...document.currentTax.doubtfulDebts, ...fields };
  const next: TaxWorkbookDocument = { ...document, currentTax: { ...document.currentTax, doubtfulDebts: record } };
  const compiled = computeDoubtfulDebts(record);
  if (!isDoubtfulDebtsActive(compiled)) return next;
  const others = document.currentTax.temporaryDifferences.filter((row) => !isAllowanceRow(row));
  const schedule = autoPullScheduleRows(others, [...others, ...doubtfulDebtsMovementRows(compiled)], document.deferredTax.schedule);
  return schedule ? { ...next, deferredTax: { ...next.deferredTax, schedule } } : next;
}
