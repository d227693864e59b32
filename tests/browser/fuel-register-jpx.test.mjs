// A returned sheet scanned with a JPEG 2000 image, drawn by the fuel
// register's own page: PDF.js decodes the image with the openjpeg decoder it
// loads from the program's own files (/pdfjs/wasm/), and the rendered page
// holds the image's four coloured quarters where they were drawn, not a
// blank page.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { isolatedEnvironment, startProgram } from './harness.mjs';
import { pdfOfObjects } from './hand-pdf.mjs';
import { bundleTestPage, loadTestPage } from './page-bundle.mjs';

const appFolder = resolve(import.meta.dirname, '..', '..', 'apps', 'fuel-register', 'ui');
const entry = resolve(import.meta.dirname, 'fuel-register-jpx-page.mjs');
const base = '/__jpx/';

// The four quarters: top left, top right, bottom left, bottom right.
const quarters = [
  [200, 30, 30],
  [30, 160, 60],
  [40, 60, 200],
  [240, 200, 40],
];

/** A 64 x 64 JPEG 2000 codestream of the four quarters, made losslessly by Debian's Pillow on openjpeg. */
function jpxQuarters() {
  const folder = mkdtempSync(join(tmpdir(), 'ledvik-jpx-'));
  try {
    const out = join(folder, 'quarters.j2k');
    const script = [
      'import sys',
      'from PIL import Image',
      'q = ' + JSON.stringify(quarters),
      "im = Image.new('RGB', (64, 64))",
      'px = im.load()',
      'for y in range(64):',
      '    for x in range(64):',
      '        px[x, y] = tuple(q[(y >= 32) * 2 + (x >= 32)])',
      "im.save(sys.argv[1], 'JPEG2000', irreversible=False, no_jp2=True)",
    ].join('\n');
    execFileSync('/usr/bin/python3', ['-c', script, out]);
    return readFileSync(out);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

/** A one-page PDF, 64 x 64 points, the image drawn over the whole page. */
function pdfOfImage(codestream) {
  const content = 'q 64 0 0 64 0 0 cm /Im1 Do Q';
  return pdfOfObjects(
    [
      ['<< /Type /Catalog /Pages 2 0 R >>'],
      ['<< /Type /Pages /Kids [3 0 R] /Count 1 >>'],
      ['<< /Type /Page /Parent 2 0 R /MediaBox [0 0 64 64] /Contents 4 0 R /Resources << /XObject << /Im1 5 0 R >> >> >>'],
      [`<< /Length ${content.length} >>\nstream\n${content}\nendstream`],
      [
        `<< /Type /XObject /Subtype /Image /Width 64 /Height 64 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /JPXDecode /Length ${codestream.length} >>\nstream\n`,
        codestream,
        '\nendstream',
      ],
    ],
    '1.5',
  );
}

describe('a JPEG 2000 image in a returned sheet PDF', () => {
  let app;
  let iso;
  const decoders = [];

  before(async () => {
    iso = isolatedEnvironment();
    app = await startProgram({ program: 'ledvik_fuel_register', isolation: iso, env: iso.env });
    app.page.context().on('response', (response) => {
      if (response.url().includes('/pdfjs/wasm/')) decoders.push([new URL(response.url()).pathname, response.status()]);
    });
    await loadTestPage(app.page, await bundleTestPage({ appFolder, entry, base }), base, '__fuelJpx');
  });
  after(async () => {
    await app?.stop();
    iso?.cleanup();
  });

  it('is decoded by the page from the program files and drawn as its pixels', async () => {
    const pdf = pdfOfImage(jpxQuarters());
    const centres = [
      [16, 16],
      [48, 16],
      [16, 48],
      [48, 48],
    ];
    const drawn = await app.page.evaluate(([bytes, points]) => window.__fuelJpx.render(bytes, points), [[...pdf], centres]);
    assert.equal(drawn.width, 64);
    assert.equal(drawn.height, 64);
    drawn.colours.forEach((colour, i) => {
      const off = colour.map((c, k) => Math.abs(c - quarters[i][k]));
      assert.ok(Math.max(...off) <= 8, `quarter ${i}: drew ${colour}, the image holds ${quarters[i]}`);
    });
    // The decoder was PDF.js's own WebAssembly one, served by the program.
    assert.deepEqual(decoders, [['/pdfjs/wasm/openjpeg.wasm', 200]]);
  });
});
