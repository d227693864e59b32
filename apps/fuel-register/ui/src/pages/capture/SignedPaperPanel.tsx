// "Signed paper on file" on the capture screen: the evidence kept for the
// sheet and, for a scanned page in force on an editable sheet in the desktop
// program, its correction by the right PDF.

import { useState } from 'react';
import type { DieselDocument } from '../../document/claimDocument';
import { readReturnedSheetPdf, storeReturnedSheetPdf } from '../../services/intake/files';
import { inspectReturnedPdf } from '../../services/intake/intake';
import type { ImportEnvironment } from '../../pieces/import-wizard/ReturnedSheetImportWizard';
import { sha256Hex } from '../../services/recognition/cells';
import type { WeeklySheet } from '../../rules/sheets/weeklySheet';
import { CORRECTION_INTRO, correctSignedPaper, SIGNED_PAPER_INTRO, signedPaperOf, type CorrectionServices } from '../../services/intake/signedPaper';

/** The correction's services over the desktop program's commands and the page's PDF intake. */
export function pageCorrectionServices(environment: ImportEnvironment, entityId: string, now: () => Date): CorrectionServices {
  return {
    choosePdf: () => environment.choosePdf(),
    readPdf: (path) => readReturnedSheetPdf(path, environment.call),
    inspect: async (bytes) => {
      try {
        const result = await inspectReturnedPdf(bytes);
        return { sha256: result.sha256, identity: result.pages.find((p) => p.filePageNumber === 1)?.decodedIdentity ?? null };
      } catch {
        // A file whose first page says nothing of itself is filed as unverified.
        return { sha256: await sha256Hex(bytes), identity: null };
      }
    },
    store: (path, sha256) => storeReturnedSheetPdf({ entityId, sourcePath: path, expectedSha256: sha256 }, environment.call),
    now,
  };
}

export interface SignedPaperPanelProps {
  doc: DieselDocument;
  sheet: WeeklySheet;
  /** The sheet can be changed here and the desktop program's commands are at hand. */
  editable: boolean;
  services: CorrectionServices | null;
  updateDoc: (change: (doc: DieselDocument) => DieselDocument) => void;
}

export function SignedPaperPanel({ doc, sheet, editable, services, updateDoc }: SignedPaperPanelProps) {
  const [open, setOpen] = useState(false);
  const [reason, setReason] = useState('');
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState<string | null>(null);
  const paper = signedPaperOf(doc, sheet);
  if (!paper) return null;
  const active = paper.active;

  const choose = async () => {
    if (!services || !active) return;
    setBusy(true);
    try {
      const outcome = await correctSignedPaper(doc, sheet, active.id, reason, services);
      if (outcome.kind === 'none') return;
      setMessage(outcome.message);
      if (outcome.kind === 'corrected') {
        updateDoc(outcome.change);
        setOpen(false);
        setReason('');
      }
    } finally {
      setBusy(false);
    }
  };

  return (
    <section className="capture-signed-paper" aria-label="Signed paper on file">
      <h3>Signed paper on file</h3>
      <p>{SIGNED_PAPER_INTRO}</p>
      {paper.superseded.map((r) => (
        <div key={r.id} className="capture-evidence-superseded">
          <p>
            <s>{r.description}</s>
          </p>
          <p>{r.note}</p>
        </div>
      ))}
      {active && (
        <div className="capture-evidence-active">
          <p>{active.description}</p>
          {active.lines.map((line) => (
            <p key={line}>{line}</p>
          ))}
        </div>
      )}
      {active?.scanned && editable && services && !open && (
        <button type="button" onClick={() => setOpen(true)}>
          Correct this evidence…
        </button>
      )}
      {active?.scanned && editable && services && open && (
        <div className="capture-evidence-correction" role="group" aria-label="Correct this evidence">
          <p>{CORRECTION_INTRO}</p>
          <label>
            Reason for the correction
            <input required placeholder="e.g. wrong PDF was filed against this sheet" value={reason} onChange={(e) => setReason(e.target.value)} />
          </label>
          <button type="button" disabled={busy} onClick={() => void choose()}>
            Choose the correct PDF
          </button>
          <button type="button" disabled={busy} onClick={() => setOpen(false)}>
            Cancel
          </button>
        </div>
      )}
      {message && (
        <p className="capture-evidence-message" role="status">
          {message}
        </p>
      )}
    </section>
  );
}
