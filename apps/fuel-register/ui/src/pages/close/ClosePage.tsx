// The period close page: what is still open before the lock, the close
// checks, closing the clean weeks, locking and reasoned unlocking, and the
// open and resolved exceptions of the period.

import { useState } from 'react';
import { selectedPeriod, type DieselDocument } from '../../document/claimDocument';
import { exceptionStatusText, exceptionsInScope, documentScopeRecords, type ExceptionRecord } from '../../rules/register/issueRegister';
import { reviewerStamp } from '../../rules/registers/registers';
import { weeksWithoutSheet } from '../../rules/sheets/weeklySheet';
import {
  cleanWeeksMessage,
  closeChecks,
  closeCleanWeeks,
  isSelectedPeriodLocked,
  lockSelectedPeriod,
  openExceptionsLine,
  openHeading,
  postedTankIssuesText,
  resolutionButtons,
  resolveException,
  stampedBy,
  unlockSelectedPeriod,
} from '../../rules/close/periodClose';
import { stampText } from '../../rules/dates/stamps';
import { countOf, displayDate } from '@ledvik/ui-shared/display';

export interface ClosePageProps {
  doc: DieselDocument;
  updateDoc: (change: (latest: DieselDocument) => DieselDocument) => void;
  exceptionId?: string | null;
  now?: () => Date;
}

export function ClosePage({ doc, updateDoc, exceptionId = null, now = () => new Date() }: ClosePageProps) {
  const [reason, setReason] = useState('');
  const [message, setMessage] = useState<string | null>(null);
  const [counts, setCounts] = useState<string[]>([]);
  const period = selectedPeriod(doc);
  const initials = reviewerStamp(doc.business);
  const locked = isSelectedPeriodLocked(doc);
  const checks = closeChecks(doc, period);
  const inScope = exceptionsInScope(doc.exceptions as unknown as ExceptionRecord[], period?.startDate, period?.endDate, documentScopeRecords(doc));
  const open = inScope.filter((e) => e.status === 'Open');
  const resolved = inScope.filter((e) => e.status !== 'Open');
  const missing = period ? weeksWithoutSheet(doc, period.startDate, period.endDate) : [];
  const canLock = !!period && checks.ready && !locked && initials !== '' && missing.length === 0;
  const meta = period?.lockMetadata;
  const lockedAt = typeof meta?.lockedAt === 'string' && meta.lockedAt !== '' ? stampText(meta.lockedAt) : 'an unrecorded time';
  const lockedBy = typeof meta?.lockedBy === 'string' && meta.lockedBy !== '' ? meta.lockedBy : 'an unknown reviewer';

  const closeClean = () => {
    const time = now().toISOString();
    const result = closeCleanWeeks(doc, time);
    setMessage(cleanWeeksMessage(result));
    setCounts(result.dirtyReasonCounts.map((c) => `${c.label}: ${c.count}`));
    if (result.closedCount > 0) updateDoc((latest) => (isSelectedPeriodLocked(latest) ? latest : closeCleanWeeks(latest, time).doc));
  };
  const lock = () => {
    const time = now().toISOString();
    updateDoc((latest) => (isSelectedPeriodLocked(latest) ? latest : lockSelectedPeriod(latest, time, initials)));
  };
  const unlock = () => {
    const time = now().toISOString();
    const why = reason.trim();
    updateDoc((latest) => (isSelectedPeriodLocked(latest) ? unlockSelectedPeriod(latest, time, initials, why) : latest));
    setReason('');
  };
  const resolve = (exception: ExceptionRecord, toStatus: string, action: string) => {
    const at = now();
    updateDoc((latest) => ({
      ...latest,
      exceptions: latest.exceptions.map((e) => (e.id === exception.id && e.status === 'Open' ? resolveException(e, { at, by: initials, action, reason, toStatus }) : e)),
    }));
  };

  return (
    <section className="fuel-close" aria-labelledby="fuel-close-title">
      <h2 id="fuel-close-title">What is still open before you lock</h2>
      <p>{openHeading(doc, period, open.length)}</p>
      {initials === '' && <p role="note">Set your initials under Company setup so resolutions and lock actions are stamped.</p>}
      {period && locked && (
        <div className="fuel-close-locked" role="status">
          <p>The selected period is locked.</p>
          <p>
            Locked at {displayDate(lockedAt)} by {lockedBy}.
          </p>
          <p>
            Eligibility and VAT201 review actions are read-only. Review the history below, then enter a specific correction reason in the unlock field if changes are required. The unlock
            records your initials and timestamp and returns the period to In review.
          </p>
        </div>
      )}
      {period && (
        <div className="fuel-close-control" aria-label="Ready to lock">
          <h3>
            Ready to lock <span className="fuel-badge">{checks.ready && missing.length === 0 ? 'Ready to lock' : 'Not ready'}</span>
          </h3>
          {missing.length > 0 && (
            <p>
              {countOf(missing.length, 'week')} of this period still {missing.length === 1 ? 'has' : 'have'} no issue sheet: {missing.join(', ')}. Generate them before locking.
            </p>
          )}
          <ul aria-label="Close checks">
            {checks.lines.map((l) => (
              <li key={l.text} data-passed={l.passed}>
                {l.passed ? '✓ ' : '✗ '}
                {l.text}
              </li>
            ))}
          </ul>
          <p>{postedTankIssuesText(checks.tankIssueMl)}</p>
          <p>{openExceptionsLine(open.length)}</p>
          <p>Weeks that are signed, posted, dipped, and balanced can be closed together. Weeks with a variance, missing dip, or open exception stay for individual review.</p>
          <button type="button" onClick={closeClean} disabled={locked}>
            Close all clean weeks
          </button>
          <button type="button" onClick={lock} disabled={!canLock}>
            Lock period
          </button>
          {message && <p role="status">{message}</p>}
          {counts.length > 0 && (
            <ul aria-label="Weeks needing attention">
              {counts.map((c) => (
                <li key={c}>{c}</li>
              ))}
            </ul>
          )}
          <label>
            Required reason for unlocking
            <input value={reason} placeholder="e.g. Correct supplier invoice allocation" disabled={!locked} onChange={(e) => setReason(e.target.value)} />
          </label>
          <button type="button" onClick={unlock} disabled={!locked || reason.trim() === '' || initials === ''}>
            Unlock with reason
          </button>
          {typeof meta?.unlockReason === 'string' && meta.unlockReason !== '' && <p>Last unlock: {meta.unlockReason}</p>}
        </div>
      )}
      <h3>Open exceptions</h3>
      <p>
        Review these first. They block period close until reviewed or approved. Closing a tank variance note changes workflow status only; it does not change the adjustment or claim
        eligibility.
      </p>
      {open.length === 0 ? (
        <p>Nothing open. Dip differences from week check-in will show up here.</p>
      ) : (
        <table aria-label="Open exceptions">
          <thead>
            <tr>
              <th>Title</th>
              <th>Status</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {open.map((e) => (
              <tr key={e.id}>
                <td>
                  {e.title}
                  {e.detail && <small> {e.detail}</small>}
                  {e.id === exceptionId && <strong> Continue landed here</strong>}
                </td>
                <td>{exceptionStatusText(e)}</td>
                <td>
                  {resolutionButtons(e.kind).map((b) => (
                    <button key={b.label} type="button" disabled={initials === ''} onClick={() => resolve(e, b.toStatus, b.action)}>
                      {b.label}
                    </button>
                  ))}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      <h3>Resolved</h3>
      <table aria-label="Resolved exceptions">
        <thead>
          <tr>
            <th>Title</th>
            <th>Status</th>
            <th>Stamped by</th>
          </tr>
        </thead>
        <tbody>
          {resolved.map((e) => (
            <tr key={e.id}>
              <td>{e.title}</td>
              <td>{exceptionStatusText(e)}</td>
              <td>{stampedBy(e)}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </section>
  );
}
