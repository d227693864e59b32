// The workpapers' busy mark: a chevron on a 48-unit grid with a dot that
// circles (22, 24) once every 1.5 seconds (still when the user asks for
// reduced motion).

export function WorkpapersBusyMark() {
  return (
    <svg className="wp-busy-mark" viewBox="0 0 48 48" width="34" height="34" aria-hidden="true">
      <path
        d="M28.75 9 L16 24 L28.75 39"
        fill="none"
        stroke="var(--wp-ink, #0f1b2d)"
        strokeWidth="3.9"
        strokeLinecap="round"
        strokeLinejoin="round"
      />
      <g className="wp-busy-orbit">
        <circle cx="31" cy="24" r="3.4" fill="var(--wp-signal, #1ba47e)" />
      </g>
    </svg>
  );
}
