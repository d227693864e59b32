import { describe, expect, it } from 'vitest';
import {
  alignmentFromMarks,
  alignPage,
  applyTransform,
  cropAligned,
  formGeometry,
  ISSUE_COLUMN_WIDTHS_MM,
  rectToPixels,
  solveLinear,
  type Alignment,
  type Corner,
} from './geometry';
import { drawPaper, sheetShapes } from './pagesDrawn.test-support';

const W = 2339;
const H = 1654;

describe('form geometry', () => {
  it('gives the close page its 13 cells and an issue page 12 cells a row', () => {
    const close = formGeometry('V3', 3, 3);
    expect(close.pageKind).toBe('close');
    expect(close.regions).toHaveLength(13);
    expect(close.regions[0].key).toBe('v3.page.3.close.openingPhysicalLitres');
    const first = formGeometry('v3', 1);
    expect(first.pageKind).toBe('issue');
    expect(first.regions).toHaveLength(120);
    expect(new Set(first.regions.map((r) => r.key)).size).toBe(120);
    expect(formGeometry('v3', 2).regions[0].key).toBe('v3.page.2.row.11.date');
    expect(() => formGeometry('v4', 1)).toThrow('Unsupported weekly-sheet form geometry: v4.');
    expect(() => formGeometry('v3', 4, 3)).toThrow('Weekly-sheet form v1 has no page 4.');
  });

  it('cuts the issue cells at the printed column widths', () => {
    // The printed table fills the frame's inner width: 297 mm less 7 mm and 1.25 pt each side.
    const inner = 297 - 2 * (7 + (1.25 * 25.4) / 72);
    expect(ISSUE_COLUMN_WIDTHS_MM.reduce((a, b) => a + b, 0)).toBeCloseTo(inner, 9);
    const mm = (key: string) => {
      const r = formGeometry('v3', 1).regions.find((region) => region.key === key)!.rect;
      return { x: r.x * 297, y: r.y * 210, width: r.width * 297, height: r.height * 210 };
    };
    const frame = 7 + (1.25 * 25.4) / 72;
    const litres = mm('v3.page.1.row.01.litres');
    expect(litres.x).toBeCloseTo(frame + 8 + 28 + 14 + 28 + 1, 9);
    expect(litres.width).toBeCloseTo(22, 9);
    expect(litres.y).toBeCloseTo(64.2, 9);
    expect(litres.height).toBeCloseTo(9.62, 9);
    const voided = mm('v3.page.1.row.01.voided');
    expect(voided.width).toBeCloseTo(5.5, 9);
    expect(voided.x + voided.width / 2).toBeCloseTo(297 - frame - 10 - 4.5, 9);
    expect(mm('v3.page.1.row.01.voidInitials').x + mm('v3.page.1.row.01.voidInitials').width).toBeCloseTo(297 - frame - 1, 9);
    expect(mm('v3.page.1.row.02.date').y).toBeCloseTo(63.2 + 11.62 + 1, 9);
    const later = formGeometry('v3', 2).regions.find((r) => r.key === 'v3.page.2.row.12.date')!.rect;
    expect(later.y * 210).toBeCloseTo(63.2 + 12.14 + 1, 9);
    expect(mm('v3.page.1.row.01.replacementRowNumber')).toEqual(mm('v3.page.1.row.01.notes'));
  });

  it('maps rectangles to whole pixels and refuses invalid ones', () => {
    expect(rectToPixels({ x: 0.1, y: 0.1, width: 0.25, height: 0.5 }, 100, 10)).toEqual({ x0: 10, y0: 1, x1: 35, y1: 6 });
    for (const rect of [
      { x: Number.NaN, y: 0, width: 0.1, height: 0.1 },
      { x: -0.1, y: 0, width: 0.1, height: 0.1 },
      { x: 0, y: 0, width: 0, height: 0.1 },
      { x: 0.95, y: 0, width: 0.1, height: 0.1 },
    ]) {
      expect(() => rectToPixels(rect, 100, 100)).toThrow('Cannot map an invalid PDF crop rectangle.');
    }
  });
});

describe('registration', () => {
  const page = (marks: Corner[]) => drawPaper(sheetShapes({ marks, masthead: false }), W, H);

  it('finds all four marks where the form puts them', () => {
    const alignment = alignPage(page(['top_left', 'top_right', 'bottom_left', 'bottom_right']), 'v3', null);
    expect(alignment.status).toBe('projective');
    expect(alignment.warnings).toEqual([]);
    expect(alignment.quality).toBeCloseTo(1, 6);
    const centre = applyTransform(alignment.canonicalToSource, W / 2, H / 2);
    expect(centre.x).toBeCloseTo(W / 2, 0);
    expect(centre.y).toBeCloseTo(H / 2, 0);
  });

  it('falls back to an affine alignment with one mark covered', () => {
    const alignment = alignPage(page(['top_left', 'top_right', 'bottom_left']), 'v3', null, { identityVerified: true });
    expect(alignment.status).toBe('affine_fallback');
    expect(alignment.registrationMarks).toHaveLength(3);
    const mean = alignment.registrationMarks.reduce((s, m) => s + m.quality, 0) / 3;
    expect(alignment.quality).toBeCloseTo(0.82 * mean, 12);
    expect(alignment.warnings).toEqual(['One registration mark was unavailable; a lower-confidence affine alignment was used.']);
  });

  it('gives up with two marks covered', () => {
    const alignment = alignPage(page(['top_left', 'bottom_right']), 'v3', null, { identityVerified: true });
    expect(alignment).toMatchObject({ status: 'unavailable', canonicalToSource: [], quality: 0 });
    expect(alignment.warnings).toEqual(['Only 2 reliable registration marks were found; handwriting recognition was skipped for this page.']);
    expect(() => cropAligned(page([]), alignment, { x: 0, y: 0, width: 0.1, height: 0.1 })).toThrow(
      'Cannot crop a weekly PDF page without safe alignment.',
    );
  });

  it('finds marks by their shape when the scan moved the sheet', () => {
    // Scaled 97 % about the page centre and shifted 3 mm right and down.
    const view = (x: number, y: number): [number, number] => [(x - 148.5 - 3) / 0.97 + 148.5, (y - 105 - 3) / 0.97 + 105];
    const image = drawPaper(sheetShapes({ masthead: false }), W, H, view);
    expect(alignPage(image, 'v3', null).status).toBe('unavailable');
    const alignment = alignPage(image, 'v3', null, { identityVerified: true });
    expect(alignment.status).toBe('projective');
    expect(alignment.warnings).toEqual([
      'The sheet was located by the shape of its registration marks rather than their expected position; check a sample of the imported rows against the paper.',
    ]);
    // The ideal form's centre lands where the scan put it.
    const centre = applyTransform(alignment.canonicalToSource, W / 2, H / 2);
    expect(centre.x).toBeCloseTo(W / 2 + (3 / 297) * W, -0.5);
    expect(centre.y).toBeCloseTo(H / 2 + (3 / 210) * H, -0.5);
  });

  it('completes a faint fourth mark where the other three put it, only where the printed frame is seen', () => {
    const view = (x: number, y: number): [number, number] => [(x - 148.5 - 3) / 0.97 + 148.5, (y - 105 - 3) / 0.97 + 105];
    const faint = drawPaper(sheetShapes({ masthead: false, frame: true, faint: ['bottom_right'] }), W, H, view);
    const alignment = alignPage(faint, 'v3', null, { identityVerified: true });
    expect(alignment.status).toBe('projective');
    const completed = alignment.registrationMarks.find((m) => m.corner === 'bottom_right')!;
    expect(completed.quality).toBe(0.8);
    const expected = { x: ((148.5 + 3 + (297 - 12.5 - 148.5) * 0.97) / 297) * W, y: ((105 + 3 + (210 - 12.5 - 105) * 0.97) / 210) * H };
    expect(Math.abs(completed.x - expected.x)).toBeLessThan(4);
    expect(Math.abs(completed.y - expected.y)).toBeLessThan(4);
    // Without the printed frame the faint mark is not trusted, and neither is the form it belongs to.
    const frameless = drawPaper(sheetShapes({ masthead: false, faint: ['bottom_right'] }), W, H, view);
    expect(alignPage(frameless, 'v3', null, { identityVerified: true }).status).toBe('unavailable');
  });

  it('refuses a singular system and a transform beyond the page', () => {
    expect(solveLinear([[1, 2], [2, 4]], [1, 2])).toBeNull();
    expect(solveLinear([[1, 2]], [1, 2])).toBeNull();
    const m = 12.5;
    const at = (corner: Corner, x: number, y: number) => ({ corner, x, y, quality: 1 });
    const px = (mmX: number, mmY: number) => [(mmX / 297) * W, (mmY / 210) * H] as const;
    // Four marks found at one point leave the projective system without a unique solution.
    const collinear = alignmentFromMarks(
      [at('top_left', 500, 500), at('top_right', 500, 500), at('bottom_left', 500, 500), at('bottom_right', 500, 500)],
      W,
      H,
      'v3',
    );
    expect(collinear.status).toBe('unavailable');
    expect(collinear.warnings.at(-1)).toBe('Registration marks did not define a stable page transform.');
    const [x0, y0] = px(m, m);
    const [x1] = px(297 - m, m);
    const [, y1] = px(m, 210 - m);
    const far = alignmentFromMarks(
      [at('top_left', x0, y0), at('top_right', x1 * 1.3, y0), at('bottom_left', x0, y1), at('bottom_right', x1 * 1.3, y1)],
      W,
      H,
      'v3',
    );
    expect(far.status).toBe('unavailable');
    expect(far.warnings).toEqual(['The registration-mark transform exceeded safe page bounds.']);
    expect(() => applyTransform([1, 0, 0], 1, 1)).toThrow('Alignment transform must contain eight coefficients.');
    expect(() => applyTransform([1, 0, 0, 0, 1, 0, -1, 0], 1, 1)).toThrow('Alignment transform maps outside the source page.');
  });

  it('crops straight through the transform and reads white outside the page', () => {
    const image = drawPaper(sheetShapes({ masthead: false }), W, H);
    const identity: Alignment = { ...alignPage(image, 'v3', null), canonicalToSource: [1, 0, 0, 0, 1, 0, 0, 0] };
    const mark = cropAligned(image, identity, { x: 10 / 297, y: 10 / 210, width: 5 / 297, height: 5 / 210 });
    expect(mark.width).toBe(Math.ceil((15 / 297) * W) - Math.floor((10 / 297) * W));
    const centre = ((mark.height >> 1) * mark.width + (mark.width >> 1)) * 4;
    expect([mark.data[centre], mark.data[centre + 1], mark.data[centre + 2]]).toEqual([15, 27, 45]);
    const away: Alignment = { ...identity, canonicalToSource: [1, 0, W * 2, 0, 1, 0, 0, 0] };
    const blank = cropAligned(image, away, { x: 10 / 297, y: 10 / 210, width: 5 / 297, height: 5 / 210 });
    expect(blank.data.every((v) => v === 255)).toBe(true);
  });
});
