// What the washes of the journal cards mean.

export const COLOUR_KEY: readonly [string, string][] = [
  ['weekend', 'Blue wash: posted on a Saturday or Sunday.'],
  ['posted-after', 'Grey wash: dated or posted after the financial year end.'],
  ['unusual', 'Green wash: an unusual watch-word matched.'],
  ['material-line', 'Green line: that line is at or above performance materiality.'],
];

export function ColourKey() {
  return (
    <section className="colour-key" aria-label="What the colours mean">
      <p className="small-label">What the colours mean</p>
      <ul>
        {COLOUR_KEY.map(([tone, text]) => (
          <li key={tone}>
            <span className="swatch" data-tone={tone} aria-hidden="true" />
            {text}
          </li>
        ))}
      </ul>
    </section>
  );
}
