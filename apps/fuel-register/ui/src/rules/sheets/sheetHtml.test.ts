import jsQR from 'jsqr';
import { describe, expect, it } from 'vitest';
import { buildSheetHtml, codesBarText, EXAMPLE_CODES_BAR, sheetFormCss, type SheetMeta } from './sheetHtml';
import { createWeeklySheet } from './weeklySheet';

const NOW = '2026-07-01T08:00:00.000Z';
const sheet = createWeeklySheet('sheet-1', 'BOER', 'TA1', 'tank-1', 'acc-1', '2026-W28', 20, NOW);
const meta: SheetMeta = {
  businessName: 'Boer <&> "Farm"',
  vatNumber: '',
  tankName: 'Main tank',
  tankLocation: 'Yard',
  capacityLitres: 23000,
  assets: [{ code: 'TR01', name: 'Tractor 1' }],
  activities: [{ code: 'FIELD', name: '' }],
};

// The QR image drawn back from its SVG path into pixels and read.
function readQr(dataUrl: string): string | undefined {
  const svg = decodeURIComponent(dataUrl.slice('data:image/svg+xml;charset=utf-8,'.length));
  const side = Number(/viewBox="0 0 (\d+) \d+"/.exec(svg)?.[1]);
  const scale = 4;
  const px = side * scale;
  const rgba = new Uint8ClampedArray(px * px * 4).fill(255);
  for (const m of svg.matchAll(/M(\d+) (\d+)h1v1h-1z/g)) {
    const [x, y] = [Number(m[1]), Number(m[2])];
    for (let dy = 0; dy < scale; dy++) {
      for (let dx = 0; dx < scale; dx++) {
        const at = ((y * scale + dy) * px + x * scale + dx) * 4;
        rgba[at] = 0x0f;
        rgba[at + 1] = 0x1b;
        rgba[at + 2] = 0x2d;
      }
    }
  }
  return jsQR(rgba, px, px)?.data;
}

function sections(html: string): string[] {
  return html.split('<section ').slice(1);
}

describe('printable weekly sheet', () => {
  const html = buildSheetHtml(sheet, meta);

  it('prints every page with its masthead, rows and close page', () => {
    expect(html.startsWith('<!DOCTYPE html><html><head><meta charset="utf-8"><title>BOER-TA1-2026-W28</title><style>')).toBe(true);
    const pages = sections(html);
    expect(pages.map((p) => /PAGE (\d) OF (\d)/.exec(p)?.slice(1).join('/'))).toEqual(['1/3', '2/3', '3/3']);
    expect(pages.map((p) => [...p.matchAll(/data-row="(\d+)"/g)].map((m) => m[1]).join(','))).toEqual([
      '01,02,03,04,05,06,07,08,09,10',
      '11,12,13,14,15,16,17,18,19,20',
      '',
    ]);
    expect(pages.map((p) => (p.match(/class="reg (tl|tr|bl|br)" aria-hidden="true"/g) ?? []).length)).toEqual([4, 4, 4]);
    expect(pages[2]).toContain('WEEKLY CLOSE AND HANDOVER');
    expect(pages[2]).toContain('PAGES RETURNED 1 ☐ &nbsp; 2 ☐ &nbsp; 3 ☐');
    expect(pages[2]).toContain('data-region="identity-back"');
    expect(pages[0]).toContain('6 July 2026 to 12 July 2026 (2026-W28)');
    expect(pages[0]).toContain('23\u00a0000 L');
    expect(pages[0]).toContain('<div class="meta-value">n/a</div>');
    expect(pages[1]).toContain('BOER-TA1-2026-W28-p02 &nbsp;|&nbsp; LVFR|v3 &nbsp;|&nbsp; Page 2 of 3');
    expect(pages.map((p) => p.includes('class="codes-bar"'))).toEqual([true, false, false]);
  });

  it('escapes every text from the data', () => {
    expect(html).toContain('Boer &lt;&amp;&gt; &quot;Farm&quot;');
    expect(html).not.toContain('Boer <&>');
  });

  it('prints an old sheet without a close page as issue pages and a close page', () => {
    const older = { ...sheet, pages: sheet.pages.slice(0, 2).map((p) => ({ ...p, totalPages: 2 })) };
    const pages = sections(buildSheetHtml(older, meta));
    expect(pages).toHaveLength(3);
    expect(pages[2]).toContain('PAGE 3 OF 3');
    expect(pages[2]).toContain('data-region="close"');
  });

  it('shows eight codes and how many more, or the example codes', () => {
    const nine = Array.from({ length: 9 }, (_, i) => ({ code: `C${i + 1}`, name: `N${i + 1}` }));
    const bar = codesBarText({ assets: [{ code: '  ', name: 'blank' }, ...nine.slice(0, 5)], activities: nine.slice(5) });
    expect(bar).toBe(`YOUR CODES: ${nine.slice(0, 8).map((c) => `${c.code} = ${c.name}`).join(' &nbsp;|&nbsp; ')} &nbsp;|&nbsp; +1 more`);
    expect(codesBarText({ assets: [], activities: [] })).toBe(EXAMPLE_CODES_BAR);
    expect(codesBarText(meta)).toBe('YOUR CODES: TR01 = Tractor 1 &nbsp;|&nbsp; FIELD = FIELD');
  });

  it("each page's QR codes read back as the page's text", () => {
    const pages = sections(html);
    pages.forEach((p, index) => {
      const codes = [...p.matchAll(/alt="(Page QR|Sheet identity QR)" src="([^"]+)"/g)];
      expect(codes.length).toBe(index === 2 ? 2 : 1);
      for (const code of codes) {
        expect(readQr(code[2])).toBe(`BOER-TA1-2026-W28-p0${index + 1}\nLVFR|v3\npage=${index + 1}/3`);
      }
      expect(p).toContain('alt="Page barcode"');
    });
  });

  it('pads the page sides clear of the registration marks', () => {
    expect(sheetFormCss('v3')).toContain('padding:2.2mm 11.5mm');
    expect(sheetFormCss('v1')).toContain('padding:2.2mm 3mm');
    expect(sheetFormCss('v1')).not.toContain('box-shadow');
    expect(sheetFormCss('v3')).toContain('.reg.tl{top:10mm;left:10mm}');
  });
});
