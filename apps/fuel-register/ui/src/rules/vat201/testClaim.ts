// A July 2026 claim ready for its VAT201 review: the eligibility test
// company with a VAT number, diesel registration, one purchase routed into
// the tank, a rate of R 3.50, the accepted tank week of its one issue and a
// current sign-off.

import { NOW, sheetOf } from '../capture/testDocument';
import { periodEligibilityReview } from '../classification/rules';
import { company, issue, july } from '../classification/testCompany';
import type { DieselDocument } from '../../document/claimDocument';
import { buildClaimSummary } from '../refunds/claimSummary';
import { enterPeriodRate } from '../refunds/rates';
import { applySignoff, prepareSignoff } from '../signoff/signoff';
import { buildVat201Review, type Vat201Review } from './vat201Review';

export function signedOff(doc: DieselDocument, id = 'eligibility-signoff-1'): DieselDocument {
  const r = prepareSignoff(doc, id, periodEligibilityReview(doc, july(doc)), 'LV', NOW.toISOString(), '');
  if (!r.ok) throw new Error(r.message);
  return applySignoff(doc, r.event);
}

export function readyClaim(change: (doc: DieselDocument) => DieselDocument = (d) => d): DieselDocument {
  const base = company([issue('a')]);
  const doc: DieselDocument = {
    ...base,
    business: { ...base.business, vatNumber: '4123456789', dieselRefundRegistered: true },
    purchases: [{ id: 'pur-1', date: '2026-07-02', supplier: 'Fuel Co', invoiceNumber: 'INV-1', litresMl: 500_000, destinationKind: 'tank', destinations: [] }],
    movements: [
      ...base.movements,
      { id: 'pm-1', type: 'purchase', status: 'posted', date: '2026-07-02', litresMl: 500_000, purchaseId: 'pur-1', sourceAccountId: 'acc-supplier', destinationAccountId: 'acc-tank1', memo: '', createdAt: NOW.toISOString(), postedAt: NOW.toISOString() },
    ],
    tankWeeks: [
      {
        id: 'tw-28',
        tankAccountId: 'acc-tank1',
        isoWeek: '2026-W28',
        weekStart: '2026-07-06',
        weekEnd: '2026-07-12',
        openingMl: 1_000_000,
        physicalClosingMl: 950_000,
        acceptedClosingMl: 950_000,
        acceptedAt: NOW.toISOString(),
        acceptedBy: 'AB',
      },
    ],
  };
  return signedOff(change(enterPeriodRate(doc, '2026-07-01', '3.5', () => 'rate-1')));
}

export const vat201Of = (doc: DieselDocument, auditIssues?: Parameters<typeof buildVat201Review>[3]): Vat201Review =>
  buildVat201Review(doc, doc.periods.find((p) => p.id === doc.selectedPeriodId), buildClaimSummary(doc, { now: NOW }), auditIssues, NOW);

/** The document of the close journey in Chromium: the ready claim with printed, unsigned sheets for July's other weeks. */
export const browserFixture = (): DieselDocument =>
  readyClaim((d) => ({ ...d, sheets: [...d.sheets, ...['2026-W27', '2026-W29', '2026-W30', '2026-W31'].map((w) => sheetOf(`sh-${w}`, w, 'Printed', false))] as DieselDocument['sheets'] }));
