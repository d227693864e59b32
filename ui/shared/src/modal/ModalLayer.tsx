// A modal layer: while it is open the page behind it (and any layer below
// it) is inert and does not scroll, focus moves into it, Tab and Shift+Tab
// cycle through its controls, Escape cancels it, and closing it gives focus
// back to the element that had it when it opened. Every page of the suite
// builds its dialogs on it.

import { useEffect, useId, useRef, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { cycleIndex, focusableIn, initialFocusIn } from './focus';
import { holdsOpenPopup } from './popup';

const openLayers: HTMLElement[] = [];

function pageRoot(): HTMLElement | null {
  return document.getElementById('root');
}

function settleInert(): void {
  const top = openLayers[openLayers.length - 1] ?? null;
  const root = pageRoot();
  if (root) root.inert = top !== null;
  for (const layer of openLayers) layer.inert = layer !== top;
  document.body.style.overflow = top === null ? '' : 'hidden';
}

export interface ModalLayerProps {
  /** Escape (and the host's Cancel) call this. */
  onCancel: () => void;
  children: ReactNode;
}

export function ModalLayer({ onCancel, children }: ModalLayerProps) {
  const layer = useRef<HTMLDivElement>(null);
  const cancel = useRef(onCancel);
  cancel.current = onCancel;
  useEffect(() => {
    const element = layer.current!;
    const before = document.activeElement as HTMLElement | null;
    openLayers.push(element);
    settleInert();
    const dialog = element.querySelector<HTMLElement>('[role="dialog"], [role="alertdialog"]') ?? element;
    if (!dialog.hasAttribute('tabindex')) dialog.tabIndex = -1;
    initialFocusIn(dialog).focus();
    // On the document: a control that was disabled while it ran leaves focus on the body.
    const onKeyDown = (event: KeyboardEvent) => {
      if (openLayers[openLayers.length - 1] !== element) return;
      if (event.key === 'Escape') {
        // An open pop-up inside the dialog (a date field's calendar) takes its own Escape first.
        if (event.target instanceof Element && holdsOpenPopup(event.target, dialog, (id) => document.getElementById(id))) return;
        event.preventDefault();
        event.stopPropagation();
        cancel.current();
        return;
      }
      if (event.key !== 'Tab') return;
      const controls = focusableIn(element);
      event.preventDefault();
      const next = cycleIndex(controls.length, controls.indexOf(document.activeElement as HTMLElement), event.shiftKey);
      if (next >= 0) controls[next]!.focus();
    };
    document.addEventListener('keydown', onKeyDown, true);
    return () => {
      document.removeEventListener('keydown', onKeyDown, true);
      const at = openLayers.indexOf(element);
      if (at >= 0) openLayers.splice(at, 1);
      settleInert();
      if (before && before.isConnected) before.focus();
    };
  }, []);
  return createPortal(
    <div ref={layer} className="modal-layer">
      {children}
    </div>,
    document.body,
  );
}

export interface DialogProps {
  title: string;
  eyebrow?: string;
  intro?: string;
  onCancel: () => void;
  className?: string;
  children: ReactNode;
}

/** A titled dialog on the modal layer. */
export function Dialog({ title, eyebrow, intro, onCancel, className, children }: DialogProps) {
  const id = useId();
  return (
    <ModalLayer onCancel={onCancel}>
      <div className="modal-backdrop">
        <div className={`modal ${className ?? ''}`} role="dialog" aria-modal="true" aria-labelledby={`${id}-title`}>
          {eyebrow && <p className="eyebrow">{eyebrow}</p>}
          <h2 id={`${id}-title`}>{title}</h2>
          {intro && <p>{intro}</p>}
          {children}
        </div>
      </div>
    </ModalLayer>
  );
}
