// The "Backup & remove…" button of one company row of the companies section.
// Inside the desktop program it asks its question on the page and runs the
// provider's `deleteCompany`, telling the section its progress and result
// (the section shows them: after a removal this row is gone); outside it the
// button is disabled and reads "Desktop app required".
//
//   <CompanyRemovalButton companyId={entry.id} isNative={isNative} deleteCompany={deleteCompany} disabled={busy} onStatus={setStatus} />

import { useState } from 'react';
import { ConfirmOnPage } from '../../pieces/forms/ConfirmOnPage';
import { REMOVAL_PROGRESS, removalResultText, UNEXPECTED, type DeleteCompanyResult } from '../../services/removal/companyRemoval';

/** What the section shows of a removal: its progress while it runs, then its result. */
export interface RemovalStatus {
  text: string;
  /** The backup's stage while it runs, told on a line of its own under the text. */
  stage?: string;
  running: boolean;
  failed: boolean;
}

export interface CompanyRemovalButtonProps {
  companyId: string;
  isNative: boolean;
  deleteCompany: (
    companyId: string,
    notice: (text: string) => void,
    confirm?: (text: string) => Promise<boolean>,
    progress?: (text: string) => void,
  ) => Promise<DeleteCompanyResult>;
  /** Another company action is running: the button waits. */
  disabled?: boolean;
  /** The removal's progress and result; null when the user cancelled. */
  onStatus: (status: RemovalStatus | null) => void;
}

export function CompanyRemovalButton({ companyId, isNative, deleteCompany, disabled = false, onStatus }: CompanyRemovalButtonProps) {
  const [question, setQuestion] = useState<{ text: string; answer: (yes: boolean) => void } | null>(null);

  if (!isNative) {
    return (
      <button type="button" className="fuel-company-remove" disabled title="Company removal requires the Ledvik desktop app">
        Desktop app required
      </button>
    );
  }

  const confirm = (text: string) => new Promise<boolean>((answer) => setQuestion({ text, answer }));
  const answered = (yes: boolean) => {
    question?.answer(yes);
    setQuestion(null);
    if (yes) onStatus({ text: REMOVAL_PROGRESS, running: true, failed: false });
  };

  const remove = async () => {
    onStatus(null);
    const notices: string[] = [];
    // The backup's stage stands under the notices, replaced as the next begins.
    let stage = '';
    const show = () => onStatus({ text: [REMOVAL_PROGRESS, ...notices].join(' '), stage, running: true, failed: false });
    const notice = (text: string) => {
      notices.push(text);
      show();
    };
    const progress = (text: string) => {
      stage = text;
      show();
    };
    try {
      const result = await deleteCompany(companyId, notice, confirm, progress);
      const text = removalResultText(result);
      onStatus(text === null ? null : { text, running: false, failed: !result.ok });
    } catch {
      onStatus({ text: UNEXPECTED, running: false, failed: true });
    }
  };

  return (
    <span className="fuel-company-removal">
      <button
        type="button"
        className="fuel-company-remove"
        title="Create a complete Excel backup, then remove this company"
        disabled={disabled || question !== null}
        onClick={() => void remove()}
      >
        Backup &amp; remove…
      </button>
      {question && (
        <ConfirmOnPage question={question.text} confirmLabel="OK" onConfirm={() => answered(true)} onCancel={() => answered(false)} />
      )}
    </span>
  );
}
