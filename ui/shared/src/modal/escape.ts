// Escape closes an inline panel (a prompt or a fold-out laid in the page, not
// a modal layer) as it cancels a dialog. A modal layer above the panel takes
// Escape first (it listens in the capture phase and stops it), and so does a
// control that handles its own Escape (a date field's calendar, a select):
// one that marks the key as handled leaves the panel open.

import { useEffect, useRef } from 'react';

export function useEscapeCloses(open: boolean, close: () => void): void {
  const latest = useRef(close);
  latest.current = close;
  useEffect(() => {
    if (!open) return;
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || event.defaultPrevented) return;
      event.preventDefault();
      latest.current();
    };
    document.addEventListener('keydown', onKeyDown);
    return () => document.removeEventListener('keydown', onKeyDown);
  }, [open]);
}
