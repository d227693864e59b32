// The "Backup & remove…" button of one company row of the companies section,
// with the removal's progress and result beside it. Inside the desktop
// program it runs the provider's `deleteCompany`; outside it the button is
// disabled and reads "Desktop app required".
//
//   <CompanyRemovalButton companyId={entry.id} isNative={isNative} deleteCompany={deleteCompany} />

import { useState } from 'react';
import { REMOVAL_PROGRESS, removalResultText, type DeleteCompanyResult } from './companyRemoval';

export interface CompanyRemovalButtonProps {
  companyId: string;
  isNative: boolean;
  deleteCompany: (companyId: string, notice: (text: string) => void) => Promise<DeleteCompanyResult>;
  /** Another company action is running: the button waits. */
  disabled?: boolean;
}

export function CompanyRemovalButton({ companyId, isNative, deleteCompany, disabled = false }: CompanyRemovalButtonProps) {
  const [running, setRunning] = useState(false);
  const [status, setStatus] = useState<{ text: string; failed: boolean } | null>(null);

  if (!isNative) {
    return (
      <button type="button" className="fuel-company-remove" disabled title="Company removal requires the Ledvik desktop app">
        Desktop app required
      </button>
    );
  }

  const remove = async () => {
    setRunning(true);
    setStatus({ text: REMOVAL_PROGRESS, failed: false });
    const notices: string[] = [];
    const notice = (text: string) => {
      notices.push(text);
      setStatus({ text: `${REMOVAL_PROGRESS} ${notices.join(' ')}`, failed: false });
    };
    try {
      const result = await deleteCompany(companyId, notice);
      const text = removalResultText(result);
      setStatus(text === null ? null : { text, failed: !result.ok });
    } finally {
      setRunning(false);
    }
  };

  return (
    <span className="fuel-company-removal">
      <button
        type="button"
        className="fuel-company-remove"
        title="Create a complete Excel backup, then remove this company"
        disabled={disabled || running}
        onClick={() => void remove()}
      >
        Backup &amp; remove…
      </button>
      {status && (
        <span role={status.failed ? 'alert' : 'status'} className={status.failed ? 'fuel-removal-error' : 'fuel-removal-status'}>
          {status.text}
        </span>
      )}
    </span>
  );
}
