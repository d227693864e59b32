// The header the screens before an open workbook share.

import type { ReactNode } from 'react';
import { LoaderAccent } from '../controls/LoaderAccent';

export function ProgramMark() {
  return (
    <span className="tax-mark" role="img" aria-label="Ledvik">
      <svg width="22" height="22" viewBox="0 0 22 22" aria-hidden="true" focusable="false">
        <path d="M5 5l6 6-6 6" fill="none" stroke="currentColor" strokeWidth="2.4" />
        <circle cx="16" cy="16" r="2.6" fill="#25c2b0" />
      </svg>
    </span>
  );
}

export function EntryFrame({ children }: { children: ReactNode }) {
  return (
    <div className="tax-entry">
      <header className="tax-entry__header">
        <ProgramMark />
        <div>
          <p className="tax-entry__kicker">CORPORATE TAX WORKPAPER</p>
          <h1>
            Ledvik Tax Return Builder <LoaderAccent />
          </h1>
        </div>
      </header>
      <main className="tax-entry__column">{children}</main>
    </div>
  );
}
