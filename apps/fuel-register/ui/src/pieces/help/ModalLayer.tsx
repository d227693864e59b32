// A modal over the dimmed page, and its hold on the page while it is shown:
// the rest of the page inert and hidden, the page behind not scrolling, the
// focus on the modal's first control (or the modal itself), Tab cycling
// inside it, Escape and a press outside closing it; on closing, everything
// as it was and the focus back where it was.

import { useEffect, useRef, type ReactNode, type RefObject } from 'react';
import { createPortal } from 'react-dom';
import { FOCUSABLE_SELECTOR, holdOutside, nextInCycle, restOfPage } from './focusTrap';
import './help.css';

function focusableIn(dialog: HTMLElement): HTMLElement[] {
  return Array.from(dialog.querySelectorAll<HTMLElement>(FOCUSABLE_SELECTOR));
}

function useModalHold(host: RefObject<HTMLElement | null>, dialog: RefObject<HTMLElement | null>, onClose: () => void, focusDialog: boolean): void {
  const closeRef = useRef(onClose);
  closeRef.current = onClose;

  useEffect(() => {
    const box = dialog.current;
    const outer = host.current;
    if (!box || !outer) return;
    const before = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const release = holdOutside(restOfPage(outer));
    const overflow = document.body.style.overflow;
    document.body.style.overflow = 'hidden';
    (focusDialog ? box : (focusableIn(box)[0] ?? box)).focus();
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') {
        event.preventDefault();
        closeRef.current();
      } else if (event.key === 'Tab') {
        event.preventDefault();
        const current = document.activeElement instanceof HTMLElement ? document.activeElement : null;
        (nextInCycle(focusableIn(box), current, event.shiftKey) ?? box).focus();
      }
    };
    document.addEventListener('keydown', onKey, true);
    return () => {
      document.removeEventListener('keydown', onKey, true);
      release();
      document.body.style.overflow = overflow;
      before?.focus();
    };
  }, [host, dialog, focusDialog]);
}

export interface ModalLayerProps {
  onClose: () => void;
  /** The dialog's name, or the id of the element that names it. */
  label?: string;
  labelledBy?: string;
  className?: string;
  /** The focus goes to the dialog itself rather than its first control. */
  focusDialog?: boolean;
  children: ReactNode;
}

export function ModalLayer({ onClose, label, labelledBy, className, focusDialog = false, children }: ModalLayerProps) {
  const hostRef = useRef<HTMLDivElement>(null);
  const dialogRef = useRef<HTMLDivElement>(null);
  useModalHold(hostRef, dialogRef, onClose, focusDialog);
  return createPortal(
    <div
      ref={hostRef}
      className="help-backdrop"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <div
        ref={dialogRef}
        className={`help-dialog${className ? ` ${className}` : ''}`}
        role="dialog"
        aria-modal="true"
        aria-label={label}
        aria-labelledby={labelledBy}
        tabIndex={-1}
      >
        {children}
      </div>
    </div>,
    document.body,
  );
}
