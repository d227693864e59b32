// The exports page: the claim document's full JSON backup, exported as a
// page download and restored from a chosen file after the user confirms.

import { useRef, useState } from 'react';
import type { DieselDocument } from '../document/claimDocument';
import { ConfirmOnPage } from '../shell/ConfirmOnPage';
import { JSON_BACKUP_ACCEPT, JSON_BACKUP_TYPE, importJsonBackup, jsonBackupFileName, jsonBackupText } from '../backup/jsonBackup';

export interface ExportsPageProps {
  doc: DieselDocument;
  updateDoc: (change: (doc: DieselDocument) => DieselDocument) => void;
  /** Asks the user; a question on the page unless a caller gives another way. */
  confirm?: (question: string) => boolean | Promise<boolean>;
  now?: () => Date;
}

/** Hands the text to the page as a file download. */
function downloadText(text: string, fileName: string, type: string): void {
  const url = URL.createObjectURL(new Blob([text], { type }));
  const link = document.createElement('a');
  link.href = url;
  link.download = fileName;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 0);
}

export function JsonBackupSection({ doc, updateDoc, confirm, now = () => new Date() }: ExportsPageProps) {
  const [error, setError] = useState<string | null>(null);
  const [question, setQuestion] = useState<{ text: string; answer: (yes: boolean) => void } | null>(null);
  const chooser = useRef<HTMLInputElement>(null);
  const askOnPage = (text: string) => new Promise<boolean>((resolve) => setQuestion({ text, answer: resolve }));
  const answer = (yes: boolean) => {
    question?.answer(yes);
    setQuestion(null);
  };

  const exportBackup = () => {
    downloadText(jsonBackupText(doc), jsonBackupFileName(doc.business.name, now()), JSON_BACKUP_TYPE);
  };

  const restore = async (file: File) => {
    const result = await importJsonBackup({
      readText: () => file.text(),
      confirm: confirm ?? askOnPage,
      replace: (backup) => updateDoc(() => backup),
      now,
    });
    if (result.outcome === 'replaced') setError(null);
    else if (result.outcome === 'refused') setError(result.error);
  };

  return (
    <section className="fuel-card" aria-labelledby="json-backup-title">
      <h2 id="json-backup-title">Full JSON backup</h2>
      <p>Export or restore the full working document across all periods. This is a backup, not an accountant claim-support workbook.</p>
      <div className="fuel-actions">
        <button type="button" onClick={exportBackup}>
          Export JSON backup
        </button>
        <button type="button" onClick={() => chooser.current?.click()}>
          Choose backup file
        </button>
        <input
          ref={chooser}
          type="file"
          accept={JSON_BACKUP_ACCEPT}
          hidden
          aria-label="Backup file"
          onChange={(event) => {
            const input = event.currentTarget;
            const file = input.files?.[0];
            input.value = '';
            if (file) void restore(file);
          }}
        />
      </div>
      {question && (
        <ConfirmOnPage question={question.text} confirmLabel="Replace document" onConfirm={() => answer(true)} onCancel={() => answer(false)} />
      )}
      {error !== null && (
        <p role="alert" className="fuel-errors">
          {error}
        </p>
      )}
    </section>
  );
}

export function ExportsPage(props: ExportsPageProps) {
  return (
    <div className="fuel-exports">
      <JsonBackupSection {...props} />
    </div>
  );
}
