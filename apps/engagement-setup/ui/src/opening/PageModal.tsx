// The page's modal dialog: a labelled dialog over a backdrop that closes on
// Escape and moves the focus to the element marked data-autofocus (else
// the dialog itself) when it opens.

import { useEffect, useRef, type ReactNode } from 'react';

interface Props {
  label: string;
  onClose(): void;
  className?: string;
  children: ReactNode;
}

export function PageModal({ label, onClose, className, children }: Props) {
  const box = useRef<HTMLDivElement>(null);
  const close = useRef(onClose);
  close.current = onClose;
  useEffect(() => {
    const node = box.current;
    const first = node?.querySelector<HTMLElement>('[data-autofocus]');
    (first ?? node)?.focus();
  }, []);
  return (
    <div className="dialog-backdrop">
      <div
        ref={box}
        className={className ? `dialog ${className}` : 'dialog'}
        role="dialog"
        aria-modal="true"
        aria-label={label}
        tabIndex={-1}
        onKeyDown={(e) => {
          if (e.key === 'Escape') {
            e.stopPropagation();
            close.current();
          }
        }}
      >
        {children}
      </div>
    </div>
  );
}
