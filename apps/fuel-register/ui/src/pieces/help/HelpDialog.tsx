import type { ReactNode } from 'react';
import { ModalLayer } from './ModalLayer';

export interface HelpDialogProps {
  open: boolean;
  title: string;
  onClose: () => void;
  children: ReactNode;
}

/** A modal of workflow help over the dimmed page; the rest of the page is inert while it is open. */
export function HelpDialog({ open, title, onClose, children }: HelpDialogProps) {
  if (!open) return null;
  return (
    <ModalLayer onClose={onClose} label={title}>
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
    </ModalLayer>
  );
}
