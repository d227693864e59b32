// The tiles' marks: 48 by 48 line drawings in the ink colour, each with one
// coloured accent.

const green = '#1d7f78';
const blue = '#2f6fb3';
const purple = '#6b4aa8';

const line = {
  fill: 'none',
  stroke: 'currentColor',
  strokeWidth: 2.5,
  strokeLinecap: 'round' as const,
  strokeLinejoin: 'round' as const,
};

function drawing(key: string) {
  switch (key) {
    case 'ldg': // a page with three text lines
      return (
        <>
          <rect x="11" y="6" width="26" height="36" rx="2" {...line} />
          <path d="M17 16h14M17 23h14M17 30h9" {...line} />
          <circle cx="36" cy="37" r="4.5" fill={green} data-accent="" />
        </>
      );
    case 'lease': // a calendar with two entries
      return (
        <>
          <rect x="7" y="10" width="34" height="30" rx="3" {...line} />
          <path d="M7 18h34M16 6v8M32 6v8" {...line} />
          <path d="M13 25h8M13 32h8" {...line} />
          <circle cx="31" cy="29" r="4.5" fill={blue} data-accent="" />
        </>
      );
    case 'tax': // a page with a folded corner and a percent sign
      return (
        <>
          <path d="M11 6h18l8 8v28H11z" {...line} />
          <path d="M29 6v8h8" {...line} />
          <path d="M18 34l12-14" {...line} />
          <circle cx="19" cy="22" r="2.2" {...line} />
          <circle cx="29" cy="32" r="2.2" {...line} />
          <circle cx="37" cy="40" r="4" fill={green} data-accent="" />
        </>
      );
    case 'scrubber': // an eye
      return (
        <>
          <path d="M4 24c5-9 12-13 20-13s15 4 20 13c-5 9-12 13-20 13S9 33 4 24z" {...line} />
          <circle cx="24" cy="24" r="6" {...line} />
          <path d="M14 15.5c3-2 6.5-3 10-3" {...line} stroke={blue} data-accent="" />
        </>
      );
    case 'loans': // three falling bars on a base line
      return (
        <>
          <path d="M6 41h36" {...line} />
          <rect x="9" y="16" width="7" height="25" {...line} />
          <rect x="20.5" y="23" width="7" height="18" {...line} />
          <rect x="32" y="30" width="7" height="11" {...line} />
          <g data-accent="">
            <circle cx="36" cy="11" r="6" fill={purple} />
            <path d="M33 11h6" stroke="#fff" strokeWidth="2" strokeLinecap="round" />
          </g>
        </>
      );
    case 'vat': // a crosshair
      return (
        <>
          <circle cx="24" cy="24" r="15" {...line} />
          <path d="M24 4v10M24 34v10M4 24h10M34 24h10" {...line} />
          <circle cx="24" cy="24" r="4.5" fill={green} data-accent="" />
        </>
      );
    default:
      return null;
  }
}

export function ToolMark({ toolKey }: { toolKey: string }) {
  return (
    <svg
      className={`tile__mark tile__mark--${toolKey}`}
      viewBox="0 0 48 48"
      width="44"
      height="44"
      aria-hidden="true"
      focusable="false"
    >
      {drawing(toolKey)}
    </svg>
  );
}
