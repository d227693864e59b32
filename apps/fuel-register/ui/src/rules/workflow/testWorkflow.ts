// Claim documents at the steps of a period's road for the workflow tests:
// the July 2026 claim of the VAT201 tests with every other week's sheet on
// file as missing, then reviewed, exported and locked.

import { NOW, sheetOf } from '../capture/testDocument';
import { lockSelectedPeriod } from '../close/periodClose';
import type { DieselDocument } from '../../document/claimDocument';
import { exportEventId, recordWorkbookExport } from '../../services/workbooks/evidenceWorkbook';
import { readyClaim, vat201Of } from '../vat201/testClaim';
import { openVat201Confirmation, saveVat201Review } from '../vat201/vat201Review';

export const AT = NOW.toISOString();

/** July's other weeks on file as missing sheets, so no week lacks a sheet. */
export const julyWeeksOnFile = (doc: DieselDocument): DieselDocument => ({
  ...doc,
  sheets: [...doc.sheets, ...['2026-W27', '2026-W29', '2026-W30', '2026-W31'].map((w) => sheetOf(`sh-${w}`, w, 'Missing', false))] as DieselDocument['sheets'],
});

/** The claim signed off, every week on file, awaiting its VAT201 review. */
export const signedClaim = (): DieselDocument => readyClaim(julyWeeksOnFile);

/** The document with a current VAT201 review by LV. */
export function reviewed(doc: DieselDocument): DieselDocument {
  const opened = openVat201Confirmation(vat201Of(doc));
  if (!opened.ok) throw new Error(opened.message);
  const saved = saveVat201Review(doc, (d) => vat201Of(d), opened.key, 'vat201-review-1', 'LV', AT, 'Invoices and dips checked');
  if (!saved.ok) throw new Error(saved.message);
  return saved.doc;
}

/** The document with an export event of the selected period on its current review and sign-off. */
export function exported(doc: DieselDocument, mode: 'final' | 'draft', at = AT): DieselDocument {
  const review = vat201Of(doc);
  return recordWorkbookExport(doc, {
    id: exportEventId(`${at}-${mode}`, doc.selectedPeriodId),
    periodId: doc.selectedPeriodId,
    mode,
    exportedAt: at,
    eligibilitySignoffEventId: review.currentEligibilitySignoff?.id ?? null,
    vat201ReviewEventId: review.currentReview?.id ?? null,
    summarySnapshot: {},
    filename: `Ledvik_Diesel_Evidence_Boerdery_Farms_2026_07${mode === 'draft' ? '_DRAFT' : ''}.xlsx`,
    workbookInputFingerprint: '',
  });
}

export const locked = (doc: DieselDocument): DieselDocument => lockSelectedPeriod(doc, AT, 'LV');
