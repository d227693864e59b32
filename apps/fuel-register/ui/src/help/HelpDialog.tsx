import { useEffect, useRef, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { FOCUSABLE_SELECTOR, holdOutside, nextInCycle, restOfPage } from './focusTrap';
import './help.css';

export interface HelpDialogProps {
  open: boolean;
  title: string;
  onClose: () => void;
  children: ReactNode;
}

function focusableIn(dialog: HTMLElement): HTMLElement[] {
  return Array.from(dialog.querySelectorAll<HTMLElement>(FOCUSABLE_SELECTOR));
}

/** A modal of workflow help over the dimmed page; the rest of the page is inert while it is open. */
export function HelpDialog({ open, title, onClose, children }: HelpDialogProps) {
  const dialogRef = useRef<HTMLDivElement>(null);
  const hostRef = useRef<HTMLDivElement>(null);
  const closeRef = useRef(onClose);
  closeRef.current = onClose;

  useEffect(() => {
    if (!open) return;
    const dialog = dialogRef.current;
    const host = hostRef.current;
    if (!dialog || !host) return;
    const before = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const release = holdOutside(restOfPage(host));
    const overflow = document.body.style.overflow;
    document.body.style.overflow = 'hidden';
    (focusableIn(dialog)[0] ?? dialog).focus();
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') {
        event.preventDefault();
        closeRef.current();
      } else if (event.key === 'Tab') {
        event.preventDefault();
        const current = document.activeElement instanceof HTMLElement ? document.activeElement : null;
        const next = nextInCycle(focusableIn(dialog), current, event.shiftKey);
        (next ?? dialog).focus();
      }
    };
    document.addEventListener('keydown', onKey, true);
    return () => {
      document.removeEventListener('keydown', onKey, true);
      release();
      document.body.style.overflow = overflow;
      before?.focus();
    };
  }, [open]);

  if (!open) return null;
  return createPortal(
    <div
      ref={hostRef}
      className="help-backdrop"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <div ref={dialogRef} className="help-dialog" role="dialog" aria-modal="true" aria-label={title} tabIndex={-1}>
        <div className="help-dialog-header">
          <div>
            <p className="help-dialog-kicker">Workflow help</p>
            <h2 className="help-dialog-title">{title}</h2>
          </div>
          <button type="button" onClick={onClose}>
            Close
          </button>
        </div>
        {children}
      </div>
    </div>,
    document.body,
  );
}
