// Step 2: the open project, its workbooks and the scan.

import { RELINK_MESSAGE, type WorkbookEntry } from '../engine/project';
import { WORKBOOK_SIZE_NOTE } from '../engine/scan/load';
import { SCAN_BUDGET_NOTE } from '../engine/scan/warnings';
import type { FrameState, ScrubberFrame } from '../frame/frame';
import { SaveState } from './SaveState';
import { countOf } from '@ledvik/ui-shared/display';

interface Props {
  frame: ScrubberFrame;
  state: FrameState;
}

/** Most warnings listed under a workbook; the rest are counted. */
export const WARNINGS_SHOWN = 6;

export function warning_lines(file: WorkbookEntry): string[] {
  const lines = file.warnings.slice(0, WARNINGS_SHOWN).map((warning) => warning.message);
  if (file.warnings.length > WARNINGS_SHOWN) lines.push(`…and ${file.warnings.length - WARNINGS_SHOWN} more (see report)`);
  return lines;
}

const BADGES = {
  scanned: { tone: 'green', text: 'scanned' },
  imported: { tone: 'grey', text: 'not scanned yet' },
  error: { tone: 'red', text: 'error' },
} as const;

/**
 * A reopened project's workbook is listed by name only, by design (its
 * place on disk is never stored): it waits to be added again, and is no
 * failure.
 */
const awaitsRelink = (file: WorkbookEntry) => file.status === 'error' && file.error === RELINK_MESSAGE;

export function workbook_badge(file: WorkbookEntry): { tone: string; text: string } {
  return awaitsRelink(file) ? { tone: 'grey', text: 'add again to relink' } : BADGES[file.status];
}

export function ProjectScreen({ frame, state }: Props) {
  const session = state.session;
  if (!session) return null;
  const busy = state.busy !== null;
  const entries = session.vault.entries.length;
  const anyScanned = session.files.some((file) => file.status === 'scanned');
  return (
    <section className="screen project">
      <header className="screen-heading">
        <h2>{session.meta.projectName}</h2>
        <p className="path">{session.root}</p>
        <span className="badge green">Vault unlocked (encrypted on disk)</span>{' '}
        <SaveState frame={frame} session={session} busy={busy} />
      </header>
      {session.recoveryNotices.map((notice) => (
        <div className="notice warning" key={notice}>
          Project recovery completed. {notice} Review the project, then save once you are satisfied.
        </div>
      ))}
      <section className="panel" aria-labelledby="continue-title">
        <h3 id="continue-title">Continue this protected project</h3>
        <p>
          {countOf(entries, 'protected mapping')} · {countOf(session.vault.runs.length, 'scan run')} · {countOf(session.vault.exports.length, 'previous export run')}
        </p>
        <div className="buttons">
          <button type="button" disabled={busy} onClick={() => void frame.addWorkbooks()}>
            Sanitize more files
          </button>
          <button type="button" disabled={busy || entries === 0} onClick={() => void frame.restoreOriginalNames()}>
            Restore original names
          </button>
          <button type="button" disabled={busy || entries === 0} onClick={() => frame.goTo('review')}>
            Review saved mappings
          </button>
        </div>
        <p className="note">
          Restore original names uses exact, bounded placeholder matches. Formulas, altered tokens, and unknown placeholders are left unchanged for manual
          review. A new copy is always created.
        </p>
        {state.restoreNotice !== null && (
          <div className="notice success" role="status">
            {state.restoreNotice}
          </div>
        )}
        {state.restoreReview.length > 0 && (
          <ul className="restore-review" aria-label="Items that require review">
            {state.restoreReview.map((line, at) => (
              <li key={at}>{line}</li>
            ))}
          </ul>
        )}
      </section>
      <section className="panel" aria-labelledby="workbooks-title">
        <h3 id="workbooks-title">Workbooks</h3>
        <p>Add the Excel files for this engagement. Originals are only ever read - never modified.</p>
        <p className="note">{WORKBOOK_SIZE_NOTE}</p>
        <button type="button" disabled={busy} onClick={() => void frame.addWorkbooks()}>
          Add Excel files…
        </button>
        {session.files.length === 0 ? (
          <p className="empty">No workbooks added yet.</p>
        ) : (
          <ul className="workbooks">
            {session.files.map((file) => (
              <li key={file.path} className="workbook">
                <div className="workbook-head">
                  <strong>{file.fileName}</strong> <span className={`badge ${workbook_badge(file).tone}`}>{workbook_badge(file).text}</span>
                  <button type="button" className="small" disabled={busy} onClick={() => frame.removeWorkbook(file.path)}>
                    Remove
                  </button>
                </div>
                <div className="path">{file.path}</div>
                {file.error !== undefined && <div className={awaitsRelink(file) ? 'muted' : 'workbook-error'}>{file.error}</div>}
                {file.status === 'scanned' && (
                  <div className="counts">
                    {file.detections} detections
                    {file.warnings.length > 0 && ` · ${file.warnings.length} warnings`}
                  </div>
                )}
                {file.warnings.length > 0 && (
                  <ul className="warnings">
                    {warning_lines(file).map((line, at) => (
                      <li key={at}>{line}</li>
                    ))}
                  </ul>
                )}
              </li>
            ))}
          </ul>
        )}
      </section>
      <div className="buttons">
        <button type="button" className="primary" disabled={busy || session.files.length === 0} onClick={() => void frame.scanWorkbooks()}>
          {anyScanned ? 'Re-scan workbooks' : 'Scan workbooks'}
        </button>
        <button type="button" disabled={busy || entries === 0} onClick={() => frame.goTo('review')}>
          Go to review ({entries} mappings)
        </button>
      </div>
      <div className="notice info">
        Scanning runs entirely on this machine. Detected values start as pending - nothing is replaced until you approve it on the review screen.
        <p>{SCAN_BUDGET_NOTE}</p>
      </div>
      <div className="notice warning">
        <strong>Detector scope:</strong> Ledvik checks labelled SA IDs, VAT/tax/company registration, bank accounts, phone/email/address/name/company values,
        passport numbers, VIN/vehicle registrations and clearly labelled medical information. It cannot reliably classify all free-text medical/payroll
        narrative or text inside images, charts, shapes, macros and other embedded objects. Review those locations manually before export.
      </div>
    </section>
  );
}
