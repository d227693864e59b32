// The donations worksheet's rules: each change writes the whole record
// back (the starting values, overlaid by the stored record, overlaid by
// the change), and the sum of the donation rows already adding back.

import { isDonationRow } from '../computation/worksheets/donations';
import { readAmount } from '../document/amounts';
import type { AdjustmentLine, TaxWorkbookDocument, WorksheetInputs } from '../document/document';

const startingRecord: WorksheetInputs = { currentYearDonations: 0, broughtForwardExcess: 0, limitBase: 'after_assessed_loss' };

export const withDonationsFields = (document: TaxWorkbookDocument, fields: WorksheetInputs): TaxWorkbookDocument => ({
  ...document,
  currentTax: { ...document.currentTax, donations: { ...startingRecord, ...(document.currentTax.donations ?? {}), ...fields } },
});

/** The sum of the temporary donation rows with amounts above half a cent. */
export const donationRowsTotal = (rows: readonly AdjustmentLine[]) =>
  rows.filter((row) => isDonationRow(row) && readAmount(row.amount) > 0.005).reduce((s, row) => s + readAmount(row.amount), 0);
