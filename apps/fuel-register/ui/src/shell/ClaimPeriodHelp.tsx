// "How does this work?": the claim-period help, six slides in a modal that
// always opens at the first; Escape or a press outside closes it and the
// page behind does not scroll meanwhile.

import { useEffect, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import { FOCUSABLE_SELECTOR, holdOutside, nextInCycle, restOfPage } from '../help/focusTrap';
import { claimPeriodSlides, slideButtons, slideHeading } from './claimPeriodSlides';
import '../help/help.css';

function ClaimPeriodSlides({ onClose }: { onClose: () => void }) {
  const [index, setIndex] = useState(0);
  const hostRef = useRef<HTMLDivElement>(null);
  const dialogRef = useRef<HTMLDivElement>(null);
  const closeRef = useRef(onClose);
  closeRef.current = onClose;

  useEffect(() => {
    const host = hostRef.current;
    const dialog = dialogRef.current;
    if (!host || !dialog) return;
    const before = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const release = holdOutside(restOfPage(host));
    const overflow = document.body.style.overflow;
    document.body.style.overflow = 'hidden';
    dialog.focus();
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') {
        event.preventDefault();
        closeRef.current();
      } else if (event.key === 'Tab') {
        event.preventDefault();
        const focusable = Array.from(dialog.querySelectorAll<HTMLElement>(FOCUSABLE_SELECTOR));
        const current = document.activeElement instanceof HTMLElement ? document.activeElement : null;
        (nextInCycle(focusable, current, event.shiftKey) ?? dialog).focus();
      }
    };
    document.addEventListener('keydown', onKey, true);
    return () => {
      document.removeEventListener('keydown', onKey, true);
      release();
      document.body.style.overflow = overflow;
      before?.focus();
    };
  }, []);

  const slide = claimPeriodSlides[index]!;
  const buttons = slideButtons(index);
  return createPortal(
    <div
      ref={hostRef}
      className="help-backdrop"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <div ref={dialogRef} className="help-dialog period-help" role="dialog" aria-modal="true" aria-labelledby="period-help-title" tabIndex={-1}>
        <p className="help-dialog-kicker">{slideHeading(index)}</p>
        <h2 id="period-help-title" className="help-dialog-title">
          {slide.title}
        </h2>
        <p>{slide.text}</p>
        <div className="period-help-dots">
          {claimPeriodSlides.map((s, i) => (
            <button
              key={s.title}
              type="button"
              className={`period-help-dot${i === index ? ' is-current' : ''}`}
              aria-label={`Step ${i + 1}: ${s.title}`}
              aria-current={i === index ? 'step' : undefined}
              onClick={() => setIndex(i)}
            />
          ))}
        </div>
        <div className="period-help-buttons">
          <button type="button" onClick={() => (index === 0 ? onClose() : setIndex(index - 1))}>
            {buttons.back}
          </button>
          <button type="button" onClick={() => (index === claimPeriodSlides.length - 1 ? onClose() : setIndex(index + 1))}>
            {buttons.next}
          </button>
        </div>
      </div>
    </div>,
    document.body,
  );
}

export function ClaimPeriodHelp() {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button type="button" onClick={() => setOpen(true)}>
        How does this work?
      </button>
      {open && <ClaimPeriodSlides onClose={() => setOpen(false)} />}
    </>
  );
}
