// The two home-card illustrations: money coming in and money going out.

export function ReceivableIllustration() {
  return (
    <svg className="illustration" viewBox="0 0 96 64" width="96" height="64" aria-hidden="true" focusable="false">
      <rect x="8" y="14" width="56" height="36" rx="6" fill="none" stroke="currentColor" strokeWidth="3" />
      <circle cx="36" cy="32" r="8" fill="none" stroke="currentColor" strokeWidth="3" />
      <path d="M88 32H70m0 0 8-8m-8 8 8 8" fill="none" stroke="currentColor" strokeWidth="3" strokeLinecap="round" strokeLinejoin="round" />
    </svg>
  );
}

export function PayableIllustration() {
  return (
    <svg className="illustration" viewBox="0 0 96 64" width="96" height="64" aria-hidden="true" focusable="false">
      <rect x="32" y="14" width="56" height="36" rx="6" fill="none" stroke="currentColor" strokeWidth="3" />
      <circle cx="60" cy="32" r="8" fill="none" stroke="currentColor" strokeWidth="3" />
      <path d="M26 32H8m0 0 8-8m-8 8 8 8" fill="none" stroke="currentColor" strokeWidth="3" strokeLinecap="round" strokeLinejoin="round" />
    </svg>
  );
}
