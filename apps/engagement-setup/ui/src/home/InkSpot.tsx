// The small hand-drawn icons of the home screen: a few round-capped strokes
// and dots in the three ink colours, passed through a fixed fractal-noise
// displacement so the lines wobble like ink. Each icon has its own seed and
// so looks the same every time. Decorative: hidden from assistive technology.

const colours = { ink: '#0f1b2d', green: '#0c7257', teal: '#1ba47e' } as const;

export interface InkMark {
  d: string;
  colour: keyof typeof colours;
  width?: number;
}

interface Props {
  seed: number;
  marks: readonly InkMark[];
  size?: number;
}

export function InkSpot({ seed, marks, size = 40 }: Props) {
  const filter = `ink-wobble-${seed}`;
  return (
    <svg className="ink-spot" viewBox="0 0 100 100" width={size} height={size} aria-hidden="true" focusable="false">
      <defs>
        <filter id={filter}>
          <feTurbulence type="fractalNoise" baseFrequency="0.009" numOctaves={1} seed={seed} />
          <feDisplacementMap in="SourceGraphic" scale={0.9} xChannelSelector="R" yChannelSelector="G" />
        </filter>
      </defs>
      <g filter={`url(#${filter})`} fill="none" strokeLinecap="round" strokeLinejoin="round">
        {marks.map((m, i) => (
          <path key={i} d={m.d} stroke={colours[m.colour]} strokeWidth={m.width ?? 6} />
        ))}
      </g>
    </svg>
  );
}

/** A tool's drawing: a sheet with lines, its accent placed by the tool's place in the list. */
export function toolMarks(index: number): InkMark[] {
  const y = 30 + (index % 5) * 10;
  return [
    { d: 'M28 18 L72 18 L72 82 L28 82 Z', colour: 'ink', width: 5 },
    { d: `M38 ${y} L62 ${y}`, colour: index % 2 === 0 ? 'green' : 'teal' },
    { d: `M38 ${y + 12} L${52 + (index % 3) * 5} ${y + 12}`, colour: 'ink', width: 4 },
    { d: `M${40 + (index % 4) * 6} 70 l0.1 0`, colour: 'teal', width: 9 },
  ];
}

/** The opening-balance row's drawing: two columns that meet. */
export const openingMarks: InkMark[] = [
  { d: 'M22 30 L46 30 M22 46 L46 46 M22 62 L46 62', colour: 'ink', width: 5 },
  { d: 'M56 30 L80 30 M56 46 L80 46 M56 62 L80 62', colour: 'green', width: 5 },
  { d: 'M30 78 L72 78', colour: 'teal' },
];
