// The first-lease introduction: a modal over a new lease (the page behind
// inert, the focus held inside, Escape closes it) that breaks the capture
// down into four things; every way out marks it seen.

import { ModalLayer } from '@ledvik/ui-shared/modal';

const cards: ReadonlyArray<[string, string]> = [
  [
    'The three dates',
    'Start date is when the lease begins and interest starts running. Contract end date is the last instalment on the agreement. First payment date is when instalments actually begin — often a month or two after delivery. Get these three right and most of the work is done.',
  ],
  [
    'The instalment, not the debit order',
    'Enter the finance instalment on its own. A monthly service or insurance fee is not a lease payment, so the amount you capture is usually a little less than the debit order that leaves the bank account.',
  ],
  [
    'The rate at commencement',
    "Use the rate on the signed agreement, as at the start date. If it is linked to prime, leave it there — later prime moves are captured as rate changes on their own dates, so never type today's rate into the day-one field.",
  ],
  [
    'What you paid up front',
    'A deposit or trade-in goes under Prepayments at commencement. It lifts the asset rather than reducing the liability, because the liability is only what is still owed. Anything already financed inside the instalments must not be entered a second time.',
  ],
];

export function NewLeaseIntro({ onDismiss, onOpenGuide }: { onDismiss: () => void; onOpenGuide?: () => void }) {
  return (
    <ModalLayer onCancel={onDismiss}>
    <div className="lease-modal-backdrop">
      <div className="lease-modal lease-intro" role="dialog" aria-modal="true" aria-labelledby="lease-intro-title" tabIndex={-1}>
        <svg className="lease-intro__mark" viewBox="0 0 24 24" width="28" height="28" aria-hidden="true">
          <path d="M4 19V5h10l6 6v8z M14 5v6h6" fill="none" stroke="currentColor" strokeWidth="1.5" />
        </svg>
        <p className="lease-overline">Your first lease</p>
        <h2 id="lease-intro-title">We know this looks like a lot. Let us break it down.</h2>
        <p>Most leases captured here are an ordinary instalment sale — a vehicle or a machine, financed monthly. Four things carry almost all of it.</p>
        <button type="button" aria-label="Close introduction" onClick={onDismiss}>
          Skip
        </button>
        <ol className="lease-intro__cards" data-guide-target="persona-options">
          {cards.map(([title, body]) => (
            <li key={title}>
              <h3>{title}</h3>
              <p>{body}</p>
            </li>
          ))}
        </ol>
        <footer className="lease-intro__footer">
          <p>Compile previews the numbers. Nothing is stored until you save.</p>
          {onOpenGuide ? (
            <button
              type="button"
              onClick={() => {
                onOpenGuide();
                onDismiss();
              }}
            >
              Open the full guide
            </button>
          ) : null}
          <button type="button" className="lease-button--primary" data-guide-target="persona-continue" onClick={onDismiss}>
            Start capturing
          </button>
        </footer>
      </div>
    </div>
    </ModalLayer>
  );
}
