// A small delete button with a waste-bin icon; the caller names it.

export function QuietDeleteButton({ name, label = 'Delete', onClick, disabled }: { name: string; label?: string; onClick: () => void; disabled?: boolean }) {
  return (
    <button type="button" className="tax-quiet-delete" aria-label={name} title={name} onClick={onClick} disabled={disabled}>
      <svg width="12" height="12" viewBox="0 0 16 16" aria-hidden="true" focusable="false">
        <path d="M3 4h10M6 4V2.5h4V4M4.5 4l.7 9.5h5.6l.7-9.5" fill="none" stroke="currentColor" strokeWidth="1.4" />
      </svg>
      <span>{label}</span>
    </button>
  );
}
