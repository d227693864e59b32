// The deferred tax schedule in a full-screen workspace: its header row in
// view while the body scrolls, the actions and the consistency chip in the
// footer. Escape closes it; the page behind does not scroll; the focus
// starts on "Close schedule" and returns where it was.

import { useEffect, useRef, type ReactNode } from 'react';
import { rowNearestCentre } from './deferredPage';

/** The schedule row nearest the centre of the workspace's visible body, read from the rows' marks. */
function rowAtCentre(body: HTMLElement | null): string | undefined {
  if (!body) return undefined;
  const area = body.getBoundingClientRect();
  const rows = Array.from(body.querySelectorAll<HTMLElement>('[data-guide-deferred-row-id]'), (element) => {
    const r = element.getBoundingClientRect();
    return { id: element.dataset.guideDeferredRowId ?? '', top: r.top, bottom: r.bottom };
  });
  return rowNearestCentre(rows, { top: Math.max(area.top, 0), bottom: Math.min(area.bottom, window.innerHeight) });
}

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
  /** The workspace's "Guide", when the shell offers the guide: given the row nearest the centre of the view. */
  onGuide?: (opener: HTMLElement, rowId?: string) => void;
  children: ReactNode;
}) {
  const close = useRef<HTMLButtonElement>(null);
  const body = useRef<HTMLDivElement>(null);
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
          <button type="button" data-guide-target="tax-guide-entry-deferred-workspace" onClick={(event) => onGuide(event.currentTarget, rowAtCentre(body.current))}>
            Guide
          </button>
        )}
        <button ref={close} type="button" onClick={onClose}>
          Close schedule
        </button>
      </header>
      <div className="tax-worksheet-frame__body" ref={body}>
        {children}
      </div>
      <footer className="tax-differences__footer tax-topbar">
        {actions}
        <span>
          Consistency check <span className={chip === 'Agrees' ? 'tax-chip tax-chip--good' : chip === 'Review' ? 'tax-chip tax-chip--review' : 'tax-chip'}>{chip}</span>
        </span>
      </footer>
    </div>
  );
}
