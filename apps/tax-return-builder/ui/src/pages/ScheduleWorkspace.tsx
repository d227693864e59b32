// The deferred tax schedule in a full-screen workspace: its header row in
// view while the body scrolls, the actions and the consistency chip in the
// footer. Escape closes it; the page behind does not scroll; the focus
// starts on "Close schedule" and returns where it was.

import { useEffect, useRef, type ReactNode } from 'react';

export function ScheduleWorkspace({
  chip,
  actions,
  onClose,
  onGuide,
  children,
}: {
  chip: 'No linked rows' | 'Agrees' | 'Review';
  actions: ReactNode;
  onClose: () => void;
  /** The workspace's "Guide", when the shell offers the guide. */
  onGuide?: (opener: HTMLElement) => void;
  children: ReactNode;
}) {
  const close = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    const before = document.activeElement as HTMLElement | null;
    const overflow = document.body.style.overflow;
    document.body.style.overflow = 'hidden';
    close.current?.focus();
    return () => {
      document.body.style.overflow = overflow;
      if (before && document.contains(before)) before.focus();
    };
  }, []);
  return (
    <div
      className="tax-worksheet-frame tax-schedule-workspace"
      role="dialog"
      aria-modal="true"
      aria-labelledby="tax-schedule-workspace-title"
      data-guide-target="tax-deferred-workspace"
      onKeyDown={(event) => {
        if (event.key === 'Escape' && !event.defaultPrevented) {
          event.preventDefault();
          onClose();
        }
      }}
    >
      <header className="tax-panel__heading tax-topbar">
        <h2 id="tax-schedule-workspace-title">Deferred tax schedule</h2>
        {onGuide && (
          <button type="button" data-guide-target="tax-guide-entry-deferred-workspace" onClick={(event) => onGuide(event.currentTarget)}>
            Guide
          </button>
        )}
        <button ref={close} type="button" onClick={onClose}>
          Close schedule
        </button>
      </header>
      <div className="tax-worksheet-frame__body">{children}</div>
      <footer className="tax-differences__footer tax-topbar">
        {actions}
        <span>
          Consistency check <span className={chip === 'Agrees' ? 'tax-chip tax-chip--good' : chip === 'Review' ? 'tax-chip tax-chip--review' : 'tax-chip'}>{chip}</span>
        </span>
      </footer>
    </div>
  );
}
