// Stage 01: choose the general-ledger export.

import { useEffect, useRef } from 'react';
import { messageOf } from '@ledvik/ui-shared/failure';
import { lastWorkbookName } from '../stages/session';
import type { ScreenContext } from '../stages/windowState';
import { displayDate } from '@ledvik/ui-shared/display';

export function OpenScreen({ context }: { context: ScreenContext }) {
  const { commands, state, busy } = context;
  const live = useRef(true);
  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
    };
  }, []);

  const lastName = lastWorkbookName(state.opened, state.lastSession);
  const launchBoth = state.launchClientName !== null && state.launchYearEnd !== null;
  const disabled = !commands.available || busy || !state.launchKnown;

  const open = () => {
    context.reportProblem(null);
    context.run({
      busyLabel: 'Reading the workbook.',
      call: () => commands.pickSourceWorkbook(),
      stillWanted: () => live.current,
      onAnswer: (reply) => {
        if (reply) context.takeOpened(reply);
      },
      onProblem: (problem) => context.reportProblem(messageOf(problem, 'The workbook could not be opened.')),
    });
  };

  return (
    <section className="screen open-screen" aria-labelledby="open-heading">
      <div className="columns open-columns">
        <div className="main-column">
          <p className="eyebrow">Stage 01</p>
          <h1 id="open-heading">Open a general ledger</h1>
          <p className="lede">
            Choose an Excel workbook or UTF-8 comma CSV from this computer. The next page will show the sheet so you can
            confirm how it is laid out.
          </p>
          {launchBoth && (
            <p className="message info">
              This window is for {state.launchClientName} · {displayDate(state.launchYearEnd)}. Save will go into that client's folder.
            </p>
          )}
          {!commands.available && (
            <p className="message warning" data-testid="no-bridge">
              This page is running in a browser, so nothing can be opened from disk. Open the desktop app to clean a ledger.
            </p>
          )}
          {lastName && <p>Last workbook: {lastName}. Continue with it, or open a different one.</p>}
          <div className="actions">
            {lastName && (
              <button
                type="button"
                className="primary"
                disabled={disabled}
                onClick={() => {
                  context.reportProblem(null);
                  context.continueWorkbook();
                }}
              >
                Continue with this workbook
              </button>
            )}
            <button type="button" className={lastName ? 'quiet' : 'primary'} disabled={disabled} onClick={open}>
              {lastName ? 'Open a different workbook' : 'Open workbook'}
            </button>
          </div>
        </div>
        <aside className="side-column">
          <figure className="illustration">
            <LedgerPicture />
            <figcaption>
              The rows that are not postings are the ones to find. You will confirm the reading before anything is written.
            </figcaption>
          </figure>
        </aside>
      </div>
    </section>
  );
}

/** A ledger sheet whose non-posting rows are picked out. */
function LedgerPicture() {
  const rows = [0, 1, 2, 3, 4, 5, 6];
  return (
    <svg viewBox="0 0 240 170" width="100%" role="presentation" aria-hidden="true" className="picture">
      <rect x="6" y="6" width="228" height="158" rx="10" fill="#fdfcf8" stroke="#d9d6c8" />
      {rows.map((i) => {
        const y = 22 + i * 20;
        const odd = i === 0 || i === 4;
        return (
          <g key={i}>
            <rect x="18" y={y} width="204" height="14" rx="3" fill={odd ? '#fbefe0' : i % 2 ? '#efeee5' : '#f4f3ec'} />
            <rect x="24" y={y + 4} width={odd ? 80 : 40} height="6" rx="3" fill={odd ? '#b45309' : '#5d6572'} opacity="0.55" />
            {!odd && <rect x="150" y={y + 4} width="60" height="6" rx="3" fill="#1ba47e" opacity="0.7" />}
          </g>
        );
      })}
    </svg>
  );
}
