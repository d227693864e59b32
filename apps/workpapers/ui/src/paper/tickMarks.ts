// The 28 hand-drawn tick marks a per-transaction procedure is drawn with, in
// their order, and each one's outline: one SVG path in a 24 by 24 box, drawn
// as a 2-unit stroke with round ends. The screens and the workbook export
// draw the same outlines.

export const tickMarkNames = [
  'agreed', 'authorised', 'reasonable', 'query', 'double', 'box', 'wedge', 'wave', 'star', 'plus', 'diamond', 'arrow', 'hook', 'coil',
  'dots', 'caret', 'back', 'ring', 'tilde', 'clip', 'cross', 'bars', 'hash', 'bolt', 'zed', 'crescent', 'hourglass', 'loop',
] as const;

export type TickMarkName = (typeof tickMarkNames)[number];

export const tickMarkOutlines: Readonly<Record<TickMarkName, string>> = {
  agreed: 'M4 13 Q7 15 9 19 Q13 10 20 4',
  authorised: 'M3 13 Q6 15 8 19 Q12 10 18 4 M14 19 L21 19',
  reasonable: 'M4 12 Q7 14 9 18 Q13 10 20 5 M4 21 Q12 19 20 21',
  query: 'M8 8 Q8 3 12 3 Q17 3 16 8 Q15 11 12 12 L12 15 M12 19 L12 20',
  double: 'M2 13 Q4 15 6 19 Q9 11 13 5 M10 13 Q12 15 14 19 Q17 11 22 5',
  box: 'M5 5 Q12 4 19 5 Q20 12 19 19 Q12 20 5 19 Q4 12 5 5 M8 12 L11 15 L16 8',
  wedge: 'M4 6 L12 19 L20 6',
  wave: 'M2 12 Q5 6 8 12 Q11 18 14 12 Q17 6 20 12 L22 13',
  star: 'M12 3 L14.5 9.5 L21 9.5 L16 13.5 L18 20 L12 16 L6 20 L8 13.5 L3 9.5 L9.5 9.5 Z',
  plus: 'M12 4 Q11.5 12 12 20 M4 12 Q12 11.5 20 12',
  diamond: 'M12 3 L20 12 L12 21 L4 12 Z',
  arrow: 'M4 12 Q12 11 19 12 M14 7 L19 12 L14 17',
  hook: 'M8 4 L8 15 Q8 20 13 20 Q17 20 17 16',
  coil: 'M4 14 Q6 6 9 12 Q10 17 12 11 Q14 6 15 12 Q16 17 18 11 Q19 8 21 10',
  dots: 'M6 12 L6.1 12 M12 12 L12.1 12 M18 12 L18.1 12',
  caret: 'M5 17 L12 6 L19 17',
  back: 'M20 13 Q17 15 15 19 Q11 10 4 4',
  ring: 'M12 4 Q20 4 20 12 Q20 20 12 20 Q4 20 4 12 Q4 4 12 4',
  tilde: 'M3 13 Q7 8 11 12 Q15 16 21 10',
  clip: 'M9 20 L9 6 Q9 3 12 3 Q15 3 15 6 L15 17 Q15 19 13 19 Q11 19 11 17 L11 8',
  cross: 'M5 5 Q12 12 19 19 M19 5 Q12 12 5 19',
  bars: 'M8 4 L8 20 M16 4 L16 20',
  hash: 'M9 3 L7 21 M17 3 L15 21 M3 9 L21 9 M3 15 L21 15',
  bolt: 'M14 2 L6 13 L12 13 L9 22 L18 10 L12 10 Z',
  zed: 'M5 5 L19 5 L5 19 L19 19',
  crescent: 'M15 3 Q6 5 6 12 Q6 19 15 21 Q10 17 10 12 Q10 7 15 3',
  hourglass: 'M6 4 L18 4 L6 20 L18 20 Z',
  loop: 'M3 18 Q9 18 12 12 Q15 5 11 5 Q7 5 10 12 Q13 18 21 18',
};

/** A mark as a standalone SVG document, stroked in the colour given (default the text colour). */
export function tickMarkSvg(name: TickMarkName, colour = '#17202A', size = 24): string {
  return (
    `<svg xmlns="http://www.w3.org/2000/svg" width="${size}" height="${size}" viewBox="0 0 24 24">` +
    `<path d="${tickMarkOutlines[name]}" fill="none" stroke="${colour}" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/></svg>`
  );
}
