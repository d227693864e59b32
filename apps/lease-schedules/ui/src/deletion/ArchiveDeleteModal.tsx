// The confirmation every deletion goes through: the archive is saved first,
// and while the command runs nothing on the modal can be pressed.

import { useEffect, useRef } from 'react';

export interface ArchiveDeleteModalProps {
  detail: string | null;
  error: string | null;
  running: boolean;
  onCancel: () => void;
  onConfirm: () => void;
}

export function ArchiveDeleteModal({ detail, error, running, onCancel, onConfirm }: ArchiveDeleteModalProps) {
  const pressedOnBackdrop = useRef(false);
  useEffect(() => {
    const key = (event: KeyboardEvent) => {
      if (event.key === 'Escape' && !running) onCancel();
    };
    window.addEventListener('keydown', key);
    return () => window.removeEventListener('keydown', key);
  }, [running, onCancel]);
  return (
    <div
      className="lease-modal-backdrop"
      onPointerDown={(event) => {
        pressedOnBackdrop.current = event.target === event.currentTarget;
      }}
      onPointerUp={(event) => {
        const released = event.target === event.currentTarget;
        if (pressedOnBackdrop.current && released && !running) onCancel();
        pressedOnBackdrop.current = false;
      }}
    >
      <section className="lease-modal" role="alertdialog" aria-modal="true" aria-labelledby="archive-delete-title">
        <h2 id="archive-delete-title">Archive &amp; Delete</h2>
        <p>Deleting this record is permanent. You must save a CSV archive of its history to proceed.</p>
        {detail ? <p className="lease-modal__detail">{detail}</p> : null}
        {error ? (
          <p role="alert" className="lease-error">
            {error}
          </p>
        ) : null}
        <div className="lease-actions">
          <button type="button" disabled={running} onClick={onCancel}>
            Cancel
          </button>
          <button type="button" disabled={running} onClick={onConfirm}>
            {running ? 'Saving archive…' : 'Save Archive & Delete'}
          </button>
        </div>
      </section>
    </div>
  );
}
