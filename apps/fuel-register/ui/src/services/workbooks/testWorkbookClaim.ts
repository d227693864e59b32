// The July 2026 claims the workbook tests export: the ready claim with a
// second, fully reversed purchase and invoice values, as it stands (signed
// off, no VAT201 review yet) and after its VAT201 review.

import { NOW } from '../../rules/capture/testDocument';
import type { DieselDocument } from '../../document/claimDocument';
import { openVat201Confirmation, saveVat201Review } from '../../rules/vat201/vat201Review';
import { readyClaim, vat201Of } from '../../rules/vat201/testClaim';

const at = NOW.toISOString();

const withValuesAndReversal = (doc: DieselDocument): DieselDocument => ({
  ...doc,
  business: { ...doc.business, name: 'Rivier Boerdery & Kie (Edms) Bpk.' },
  purchases: [
    { ...doc.purchases[0]!, amountExVat: '10000.00', vatAmount: '1500.00', amountInclVat: '11500.00', sourceDocumentReference: 'INV-1.pdf', destinations: [{ kind: 'tank', entityId: 'tank-1', accountId: 'acc-tank1', litresMl: 500_000 }] },
    { id: 'pur-2', date: '2026-07-03', supplier: 'Fuel Co', invoiceNumber: 'INV-2', litresMl: 100_000, amountExVat: '2000.10', vatAmount: '300.02', amountInclVat: '2300.12', destinationKind: 'tank', destinations: [], sourceDocumentReference: '' },
  ],
  movements: [
    ...doc.movements,
    { id: 'pm-2', type: 'purchase', status: 'voided', date: '2026-07-03', litresMl: 100_000, purchaseId: 'pur-2', sourceAccountId: 'acc-supplier', destinationAccountId: 'acc-tank1', voidedByMovementId: 'rv-2', voidedAt: at, memo: '', createdAt: at, postedAt: at },
    { id: 'rv-2', type: 'reversal', status: 'posted', date: '2026-07-03', litresMl: 100_000, purchaseId: 'pur-2', reversesMovementId: 'pm-2', sourceAccountId: 'acc-tank1', destinationAccountId: 'acc-supplier', memo: 'Wrong invoice', createdAt: at, postedAt: at },
  ],
});

/** Signed off, with no VAT201 review: only a draft may be exported. */
export const draftClaim = (): DieselDocument => readyClaim(withValuesAndReversal);

/** Signed off and VAT201-reviewed: the final gate is open. */
export function reviewedClaim(doc: DieselDocument = draftClaim()): DieselDocument {
  const opened = openVat201Confirmation(vat201Of(doc));
  if (!opened.ok) throw new Error(opened.message);
  const saved = saveVat201Review(doc, (d) => vat201Of(d), opened.key, 'vat201-review-1', 'LV', at, 'Invoices and dips checked');
  if (!saved.ok) throw new Error(saved.message);
  return saved.doc;
}
