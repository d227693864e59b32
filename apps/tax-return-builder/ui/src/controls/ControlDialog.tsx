// The in-app confirmation of the tax screens: a dimmed modal layer with a
// centred alert dialog. The focus starts on Cancel, stays inside the dialog
// and returns where it was when the dialog goes; Escape cancels. A dialog
// with more than two answers puts its further buttons in the footer between
// Cancel and the confirm button.

import { useEffect, useRef, type ReactNode } from 'react';

export interface ControlDialogProps {
  title: string;
  /** The small line above the title. */
  caption?: string;
  children: ReactNode;
  confirmLabel: string;
  cancelLabel?: string;
  target: string;
  /** Further footer buttons, between the cancel and the confirm button. */
  actions?: ReactNode;
  onCancel: () => void;
  onConfirm: () => void;
}

const focusable = 'button:not([disabled]), a[href], input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

export function ControlDialog({
  title,
  caption = 'Workbook control',
  children,
  confirmLabel,
  cancelLabel = 'Cancel',
  target,
  actions,
  onCancel,
  onConfirm,
}: ControlDialogProps) {
  const dialog = useRef<HTMLDivElement>(null);
  const cancel = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    const before = document.activeElement as HTMLElement | null;
    cancel.current?.focus();
    return () => {
      if (before && document.contains(before)) before.focus();
    };
  }, []);
  return (
    <div className="tax-dialog-layer">
      <div
        ref={dialog}
        className="tax-dialog"
        role="alertdialog"
        aria-modal="true"
        aria-labelledby={`${target}-title`}
        aria-describedby={`${target}-description`}
        data-guide-target={target}
        onKeyDown={(event) => {
          if (event.key === 'Escape') {
            event.preventDefault();
            event.stopPropagation();
            onCancel();
          } else if (event.key === 'Tab') {
            const items = [...(dialog.current?.querySelectorAll<HTMLElement>(focusable) ?? [])];
            if (items.length === 0) return;
            const index = items.indexOf(document.activeElement as HTMLElement);
            const next = event.shiftKey ? (index <= 0 ? items.length - 1 : index - 1) : index === items.length - 1 ? 0 : index + 1;
            event.preventDefault();
            items[next]!.focus();
          }
        }}
      >
        <header>
          <p className="tax-dialog__eyebrow">{caption}</p>
          <h2 id={`${target}-title`}>{title}</h2>
        </header>
        <div id={`${target}-description`} className="tax-dialog__body">
          {children}
        </div>
        <footer className="tax-dialog__footer">
          <button ref={cancel} type="button" onClick={onCancel}>
            {cancelLabel}
          </button>
          {actions}
          <button type="button" className="tax-button--primary" onClick={onConfirm}>
            {confirmLabel}
          </button>
        </footer>
      </div>
    </div>
  );
}
