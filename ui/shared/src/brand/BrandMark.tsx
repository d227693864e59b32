/** The suite's brand mark: a ledger sheet with a tick. */
export function BrandMark() {
  return (
    <svg className="brand-mark" role="img" aria-label="Ledvik" viewBox="0 0 32 32" width="32" height="32">
      <rect x="2" y="2" width="28" height="28" rx="7" fill="#0f1b2d" />
      <path d="M9 9h9M9 14h14M9 19h6" stroke="#fdfcf8" strokeWidth="2.2" strokeLinecap="round" />
      <path d="M17 21.5l3 3 6-7" fill="none" stroke="#1ba47e" strokeWidth="2.6" strokeLinecap="round" strokeLinejoin="round" />
    </svg>
  );
}
