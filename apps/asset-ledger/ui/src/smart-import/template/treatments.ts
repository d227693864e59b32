// A sheet's depreciation treatment laid onto its analysed rows: the useful
// life cleared, then left blank or read from the rate column as years.

import { refreshStatus } from '../completion';
import type { GateRow } from '../gate';
import type { SheetMapping } from '../headers';
import { treatedLife, treatmentColumn, type DepreciationTreatment } from '../lives';

const classNeedsReview = (r: GateRow): boolean => r.detectionSource === 'description_fallback' || r.confidence === 'low' || r.confidence === 'unknown';

/** The rows with each sheet's treatment applied, read through the given (corrected) mappings; other rows as they are. */
export function applySheetTreatments(rows: readonly GateRow[], mappings: readonly SheetMapping[], treatments: readonly DepreciationTreatment[]): GateRow[] {
  if (treatments.length === 0) return [...rows];
  const bySheet = new Map(treatments.map((t) => [t.sheetName, t]));
  const mappingOf = new Map(mappings.map((m) => [m.sheetName, m]));
  return rows.map((r) => {
    const treatment = bySheet.get(r.sourceSheet);
    if (!treatment || r.status === 'excluded' || r.rowType !== 'asset') return r;
    const m = mappingOf.get(r.sourceSheet);
    const column = treatmentColumn(treatment, m?.columns.depreciationRate, m?.columns.usefulLifeYears);
    const heading = column === undefined ? undefined : m?.headerValues[column];
    const value = heading === undefined ? '' : (r.rawRow[heading] ?? '').trim();
    const treated = treatedLife(treatment.treatment, heading, value, r.mappingWarnings);
    const values = { ...r.values };
    delete values.usefulLife;
    if (treated.usefulLife !== undefined) values.usefulLife = treated.usefulLife;
    const next: GateRow = { ...r, values, mappingWarnings: treated.mappingWarnings };
    delete next.depreciationProvenance;
    if (treated.depreciationProvenance) next.depreciationProvenance = treated.depreciationProvenance;
    return refreshStatus(next, classNeedsReview(next)) as GateRow;
  });
}
