// A worksheet in a full-screen frame: title, optional "Guide", "Close
// worksheet", the content and "Done". Escape closes it; the page does not
// scroll while it is open; the focus returns to where it was on closing.

import { useEffect, useId, useRef, type ReactNode } from 'react';

export interface WorksheetFrameProps {
  title: string;
  guideAnchor: string;
  /** The frame's "Guide", given the button that asked. */
  onGuide?: (opener: HTMLElement) => void;
  /** The mark of the "Guide" button, where the focus returns when the guide closes. */
  guideEntry?: string;
  onClose: () => void;
  children: ReactNode;
}

export function WorksheetFrame({ title, guideAnchor, onGuide, guideEntry, onClose, children }: WorksheetFrameProps) {
  const titleId = useId();
  const closeButton = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    const before = document.activeElement as HTMLElement | null;
    const overflow = document.body.style.overflow;
    document.body.style.overflow = 'hidden';
    closeButton.current?.focus();
    return () => {
      document.body.style.overflow = overflow;
      if (before && document.contains(before)) before.focus();
    };
  }, []);
  return (
    <div
      className="tax-worksheet-frame"
      role="dialog"
      aria-modal="true"
      aria-labelledby={titleId}
      data-guide-target={guideAnchor}
      onKeyDown={(event) => {
        if (event.key === 'Escape' && !event.defaultPrevented) {
          event.preventDefault();
          onClose();
        }
      }}
    >
      <header className="tax-worksheet-frame__header">
        <h2 id={titleId}>{title}</h2>
        {onGuide && (
          <button type="button" data-guide-target={guideEntry} onClick={(event) => onGuide(event.currentTarget)}>
            Guide
          </button>
        )}
        <button ref={closeButton} type="button" onClick={onClose}>
          Close worksheet
        </button>
      </header>
      <div className="tax-worksheet-frame__body">{children}</div>
      <footer className="tax-worksheet-frame__footer">
        <button type="button" onClick={onClose}>
          Done
        </button>
      </footer>
    </div>
  );
}
