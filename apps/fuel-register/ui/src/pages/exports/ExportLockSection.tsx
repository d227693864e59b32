// The lock control of the exports page: after the final review, the
// selected period can be locked here as well as on the close page.

import { useState } from 'react';
import { ConfirmOnPage } from '../../pieces/forms/ConfirmOnPage';
import { statusText } from '../../pieces/header/headerText';
import { selectedPeriod, type DieselDocument } from '../../document/claimDocument';
import { buildExportContext } from '../../rules/scope/exportScope';
import { exportBlockers } from '../../rules/vat201/vat201Review';
import { isSelectedPeriodLocked, lockSelectedPeriod, periodMonths } from '../../rules/close/periodClose';

export interface ExportLockSectionProps {
  doc: DieselDocument;
  updateDoc: (change: (latest: DieselDocument) => DieselDocument) => void;
  now?: () => Date;
}

export function ExportLockSection({ doc, updateDoc, now = () => new Date() }: ExportLockSectionProps) {
  const [asking, setAsking] = useState(false);
  const period = selectedPeriod(doc);
  if (!period) return null;
  const initials = typeof doc.business.reviewerInitials === 'string' ? doc.business.reviewerInitials.trim().toUpperCase() : '';
  const locked = isSelectedPeriodLocked(doc);
  const gateOpen = exportBlockers(buildExportContext(doc, now())).length === 0;
  const lock = () => {
    const time = now().toISOString();
    const id = period.id;
    updateDoc((latest) => (latest.selectedPeriodId === id && !isSelectedPeriodLocked(latest) ? lockSelectedPeriod(latest, time, initials) : latest));
    setAsking(false);
  };
  return (
    <section className="fuel-export-lock" aria-labelledby="fuel-export-lock-title">
      <h3 id="fuel-export-lock-title">After review: lock this period?</h3>
      <p>
        Locking marks {periodMonths(period)} as closed for controlled review actions. It is separate from workbook generation. Status is currently {statusText(period.status)}.
      </p>
      {!locked && initials === '' && <p role="note">Add reviewer initials under Company before locking.</p>}
      <button type="button" disabled={locked || initials === '' || !gateOpen} onClick={() => setAsking(true)}>
        {locked ? 'Period locked' : 'Lock selected period'}
      </button>
      {asking && (
        <ConfirmOnPage
          question={`Mark this period as Locked by ${initials}? Controlled eligibility and VAT201 review actions become read-only.`}
          confirmLabel="Lock selected period"
          onConfirm={lock}
          onCancel={() => setAsking(false)}
        />
      )}
    </section>
  );
}
