import { useEffect, useRef } from 'react';
import { backdropClickCloses, closesOnKey, complianceInScope, complianceOutOfScope, complianceText } from './compliance';

export function ComplianceDialog({ onClose }: { onClose: () => void }) {
  const backdrop = useRef<HTMLDivElement>(null);
  const pressedOn = useRef<EventTarget | null>(null);
  useEffect(() => {
    const key = (event: KeyboardEvent) => {
      if (closesOnKey(event.key)) onClose();
    };
    document.addEventListener('keydown', key);
    return () => document.removeEventListener('keydown', key);
  }, [onClose]);
  return (
    <div
      ref={backdrop}
      className="lease-modal-backdrop"
      onPointerDown={(event) => {
        pressedOn.current = event.target;
      }}
      onClick={(event) => {
        if (backdropClickCloses(pressedOn.current, event.target, backdrop.current)) onClose();
        pressedOn.current = null;
      }}
    >
      <section className="lease-modal" role="dialog" aria-modal="true" aria-labelledby="compliance-title">
        <header className="lease-modal__header">
          <p className="lease-kicker">What this scheduler covers</p>
          <h2 id="compliance-title">Engine compliance</h2>
          <button type="button" className="lease-icon-button" aria-label="Close compliance disclaimer" onClick={onClose}>
            ×
          </button>
        </header>
        <p>{complianceText}</p>
        <h3>In scope</h3>
        <ul>
          {complianceInScope.map(([title, detail]) => (
            <li key={title}>
              <strong>{title}</strong> {detail}
            </li>
          ))}
        </ul>
        <h3>Out of scope</h3>
        <ul>
          {complianceOutOfScope.map(([title, detail]) => (
            <li key={title}>
              <strong>{title}</strong> {detail}
            </li>
          ))}
        </ul>
        <p className="lease-modal__closing">Final audit judgment rests with the User.</p>
      </section>
    </div>
  );
}
