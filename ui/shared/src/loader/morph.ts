// The morph style's outlines: 24 points round the centre of a 100 by 100
// box at radius 46, through evenly spaced directions starting straight up
// (y pointing down), pulled in to the shape's edge.

export type MorphShape = 'circle' | 'square' | 'triangle' | 'hexagon' | 'diamond';

const polygons: Record<Exclude<MorphShape, 'circle'>, { sides: number; turn: number }> = {
  square: { sides: 4, turn: Math.PI / 4 },
  triangle: { sides: 3, turn: 0 },
  hexagon: { sides: 6, turn: 0 },
  diamond: { sides: 4, turn: 0 },
};

/** The order the outline passes the shapes in, back to the circle at the end. */
export const morphSequence: readonly MorphShape[] = ['circle', 'square', 'triangle', 'hexagon', 'diamond', 'circle'];

const positiveModulo = (value: number, by: number) => ((value % by) + by) % by;

/** How far out the shape reaches in the direction `angle`, as a part of the radius. */
export function morphReach(shape: MorphShape, angle: number): number {
  if (shape === 'circle') return 1;
  const { sides, turn } = polygons[shape];
  const sector = (2 * Math.PI) / sides;
  const reach = Math.cos(Math.PI / sides) / Math.cos(positiveModulo(angle - turn, sector) - Math.PI / sides);
  return Math.min(reach, 1.05);
}

/** The 24 points of a shape's outline, each coordinate with two decimals. */
export function morphPoints(shape: MorphShape): Array<[string, string]> {
  const points: Array<[string, string]> = [];
  for (let i = 0; i < 24; i += 1) {
    const angle = -Math.PI / 2 + (i * 2 * Math.PI) / 24;
    const radius = 46 * morphReach(shape, angle);
    const x = 50 + radius * Math.cos(angle);
    const y = 50 + radius * Math.sin(angle);
    points.push([(Math.abs(x) < 0.005 ? 0 : x).toFixed(2), (Math.abs(y) < 0.005 ? 0 : y).toFixed(2)]);
  }
  return points;
}

/** The outline as an SVG path. */
export function morphPath(shape: MorphShape): string {
  return `M${morphPoints(shape)
    .map(([x, y]) => `${x} ${y}`)
    .join('L')}Z`;
}
