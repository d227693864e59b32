// The week check-in on a weekly sheet: the foreman's signature, the
// physical closing dip previewed against the tank week, and its acceptance
// or reopening. Nothing is posted until the dip is accepted. A closing dip
// read from the sheet's returned close page is only a suggestion for the
// entry.

import { useState } from 'react';
import type { DieselDocument } from '../../document/claimDocument';
import { LITRE_BOUNDS, litresText, mlToLitres, wholeMl } from '../../rules/ledger/units';
import { reviewerStamp } from '../../rules/registers/registers';
import { activeRunOf } from '../../rules/review/applyImport';
import { withoutSheetAcknowledgements } from '../../rules/review/fieldReview';
import { importRunsOf } from '../../rules/review/importRun';
import type { WeeklySheet } from '../../rules/sheets/weeklySheet';
import { checkInFingerprint } from '../../rules/tanks/tankPosition';
import { acceptClosingDip, ensureTankWeek, isWeekLocked, previewClosingDip, reopenTankWeek, unpostedLitresMessage, unpostedSheetMl } from '../../rules/tanks/tankWeeks';
import { OpeningDipAfterWeek } from '../../pieces/tanks/OpeningDipAfterWeek';

export interface WeekCheckInPanelProps {
  doc: DieselDocument;
  sheet: WeeklySheet;
  updateDoc: (change: (doc: DieselDocument) => DieselDocument) => void;
  now?: () => Date;
  /** Called after the dip is accepted while the foreman signature is still missing. */
  onSignatureNeeded?: () => void;
  /** The closing dip in whole millilitres read from the sheet's returned close page, when there is one. */
  importedDipMl?: number | null;
}

/** The dip entry in whole millilitres, or null outside 0 … 10,000,000 litres. */
export function readDipEntry(text: string): number | null {
  if (text.trim() === '') return null;
  const litres = Number(text.trim());
  if (!Number.isFinite(litres) || litres < LITRE_BOUNDS.min || litres > LITRE_BOUNDS.max) return null;
  return wholeMl(litres);
}

/** The sentence under the preview for a required adjustment. */
export function adjustmentSentence(requiredMl: number): string {
  if (requiredMl < 0) return `${mlToLitres(-requiredMl)} L will be recorded as an unexplained shortage and excluded from the claim. The stock adjustment posts tank → unexplained variance.`;
  if (requiredMl > 0) return `${mlToLitres(requiredMl)} L will be recorded as a tank surplus for review. The stock adjustment posts unexplained variance → tank and creates no eligible litres.`;
  return 'No variance adjustment is required.';
}

/**
 * The physical closing dip, in whole millilitres, that the sheet's active
 * returned-sheet import read (or a reviewer corrected) on its close page;
 * null without such a run or a usable reading.
 */
export function importedClosingDipMl(doc: DieselDocument, sheetId: string): number | null {
  const review = activeRunOf(importRunsOf(doc), sheetId)?.close?.fields?.physicalClosingLitres;
  if (!review || review.reviewState === 'unreadable' || typeof review.acceptedValue !== 'number') return null;
  return readDipEntry(String(review.acceptedValue));
}

const withSignature = (doc: DieselDocument, sheetId: string, present: boolean, now: Date): DieselDocument => ({
  ...doc,
  sheets: doc.sheets.map((s) => (s.id === sheetId ? { ...s, closeBlock: { ...(s.closeBlock as object), foremanSignaturePresent: present }, updatedAt: now.toISOString() } : s)),
  updatedAt: now.toISOString(),
});

export function WeekCheckInPanel({ doc, sheet, updateDoc: saveDoc, now = () => new Date(), onSignatureNeeded, importedDipMl = null }: WeekCheckInPanelProps) {
  // Every save of the check-in makes an acknowledged imported draft of the sheet stale.
  const updateDoc = (change: (d: DieselDocument) => DieselDocument) =>
    saveDoc((d) => {
      const next = change(d);
      return next === d ? d : withoutSheetAcknowledgements(next, sheet.id);
    });
  const { doc: withWeek, week } = ensureTankWeek(doc, sheet);
  const [entry, setEntry] = useState(() =>
    typeof week.acceptedClosingMl === 'number' ? String(mlToLitres(week.acceptedClosingMl)) : typeof sheet.closeBlock?.physicalClosingLitres === 'number' ? String(sheet.closeBlock.physicalClosingLitres) : '',
  );
  const [tick, setTick] = useState<string | null>(null);
  const [message, setMessage] = useState('');
  const [confirmReopen, setConfirmReopen] = useState(false);
  const locked = isWeekLocked(doc, week);
  const signed = sheet.closeBlock?.foremanSignaturePresent === true;
  const dipMl = readDipEntry(entry);
  const preview = dipMl === null ? null : previewClosingDip(withWeek, week.id, dipMl);
  const fingerprint = preview && dipMl !== null ? checkInFingerprint(withWeek, week, dipMl, preview.reconciliation.expectedClosingMl, preview.requiredAdjustmentMl) : null;
  const needsTick = preview !== null && preview.requiredAdjustmentMl !== 0;
  const ticked = fingerprint !== null && tick === fingerprint;
  const unposted = unpostedSheetMl(doc, sheet);
  const accepted = typeof week.acceptedClosingMl === 'number';
  const stamp = reviewerStamp(doc.business);
  // Once the suggested dip is the accepted one it is no longer a suggestion.
  const suggestion = importedDipMl !== null && week.acceptedClosingMl !== importedDipMl ? importedDipMl : null;
  const acceptedView = typeof week.acceptedClosingMl === 'number' ? previewClosingDip(withWeek, week.id, week.acceptedClosingMl) : null;

  if (locked) {
    return (
      <section className="week-check-in">
        <h3>Week check-in</h3>
        <p>This claim period is locked. Signature and closing dip cannot be changed.</p>
      </section>
    );
  }

  const accept = () => {
    if (dipMl === null) return;
    const at = now();
    const run = (d: DieselDocument) => acceptClosingDip(ensureTankWeek(d, sheet, at).doc, { tankWeekId: week.id, sheetId: sheet.id, dipMl, at, initials: stamp });
    const result = run(doc);
    if (!result.ok) {
      setMessage(result.message);
      return;
    }
    if (result.changed) {
      updateDoc((d) => {
        const again = run(d);
        return again.ok ? again.doc : d;
      });
    }
    setTick(null);
    if (!signed) {
      setMessage('Dip accepted. This week still needs the foreman signature before its litres leave pending review.');
      onSignatureNeeded?.();
    } else setMessage(result.changed ? `${result.status}. The accepted dip and litre movement audit trail are saved.` : `${result.status}. Nothing changed.`);
  };

  const reopen = () => {
    const at = now();
    const result = reopenTankWeek(withWeek, { tankWeekId: week.id, sheetId: sheet.id, at, initials: stamp });
    setConfirmReopen(false);
    if (!result.ok) {
      setMessage(result.message);
      return;
    }
    updateDoc((d) => {
      const again = reopenTankWeek(ensureTankWeek(d, sheet, at).doc, { tankWeekId: week.id, sheetId: sheet.id, at, initials: stamp });
      return again.ok ? again.doc : d;
    });
    setMessage('Tank week reopened. Any current variance adjustment was reversed; enter and accept a new dip when ready.');
  };

  return (
    <section className="week-check-in">
      <h3>Week check-in</h3>
      <p>Enter the physical dip to preview the reconciliation. Nothing is posted until you accept it.</p>
      <OpeningDipAfterWeek doc={doc} sheet={sheet} />
      <label className="week-check-in-signature">
        <input type="checkbox" checked={signed} onChange={(e) => updateDoc((d) => withSignature(d, sheet.id, e.target.checked, now()))} />
        Was the sheet signed by the foreman?
        {!signed && <span className="required-mark">Required</span>}
      </label>
      <label>
        Physical closing dip (L)
        <input value={entry} inputMode="decimal" onChange={(e) => setEntry(e.target.value)} />
      </label>
      {suggestion !== null && (
        <p className="week-check-in-suggestion">
          {`Imported suggestion — not accepted: ${litresText(suggestion, 3)} `}
          <button type="button" onClick={() => setEntry(String(mlToLitres(suggestion)))}>
            Use in preview
          </button>
        </p>
      )}
      {entry.trim() !== '' && dipMl === null && <p role="alert">{`Enter a physical dip from 0 to ${LITRE_BOUNDS.max.toLocaleString('en-US')} L.`}</p>}
      {preview && (
        <dl className="week-check-in-preview">
          <dt>Opening</dt>
          <dd>{litresText(preview.reconciliation.openingMl, 3)}</dd>
          <dt>Purchases in</dt>
          <dd>{litresText(preview.reconciliation.purchasesMl, 3)}</dd>
          <dt>Issues out</dt>
          <dd>{litresText(preview.reconciliation.issuesMl, 3)}</dd>
          <dt>Expected closing</dt>
          <dd>{litresText(preview.reconciliation.expectedClosingMl, 3)}</dd>
          <dt>Physical dip</dt>
          <dd>{litresText(dipMl ?? 0, 3)}</dd>
          <dt>Signed raw variance</dt>
          <dd>{litresText(preview.requiredAdjustmentMl, 3)}</dd>
          <dt>Stock adjustment if accepted</dt>
          <dd>{litresText(preview.requiredAdjustmentMl, 3)}</dd>
        </dl>
      )}
      {preview && <p>{adjustmentSentence(preview.requiredAdjustmentMl)}</p>}
      {needsTick && fingerprint && (
        <label>
          <input type="checkbox" checked={ticked} onChange={(e) => setTick(e.target.checked ? fingerprint : null)} />
          I reviewed this exact variance and accept the adjustment shown above.
        </label>
      )}
      {unposted > 0 && <p role="alert">{unpostedLitresMessage(unposted)}</p>}
      <button type="button" disabled={dipMl === null || (needsTick && !ticked) || unposted > 0} onClick={accept}>
        {accepted && week.acceptedClosingMl !== dipMl ? 'Reconfirm and replace adjustment' : 'Accept closing dip'}
      </button>
      {accepted && (
        <div className="week-check-in-accepted">
          {acceptedView && (
            <dl>
              <dt>Current accepted status</dt>
              <dd>{acceptedView.status}</dd>
              <dt>Posted variance adjustment</dt>
              <dd>{litresText(acceptedView.reconciliation.postedVarianceAdjustmentMl, 3)}</dd>
              <dt>Accepted final ledger close</dt>
              <dd>{litresText(acceptedView.reconciliation.finalLedgerClosingMl, 3)}</dd>
            </dl>
          )}
          {confirmReopen ? (
            <>
              <p>Reopening reverses the current adjustment and clears the accepted dip.</p>
              <button type="button" onClick={reopen}>
                Confirm reopen
              </button>
              <button type="button" onClick={() => setConfirmReopen(false)}>
                Cancel
              </button>
            </>
          ) : (
            <button type="button" onClick={() => setConfirmReopen(true)}>
              Reopen accepted tank week
            </button>
          )}
        </div>
      )}
      {message && <p role="status">{message}</p>}
    </section>
  );
}
