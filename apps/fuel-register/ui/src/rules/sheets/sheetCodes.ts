// The machine-readable marks of a printed page: the QR code (level M, drawn
// as one SVG path with its 4-module quiet zone) and the CODE128 page barcode.

import JsBarcode from 'jsbarcode';
import QRCode from 'qrcode';

export const SHEET_INK = '#0f1b2d';
const QUIET_ZONE = 4;

function svgDataUrl(svg: string): string {
  return `data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg)}`;
}

/** The QR code of the text as an SVG data URL of the nominal size in pixels. */
export function qrSvgDataUrl(text: string, sizePx: number): string {
  const modules = QRCode.create(text, { errorCorrectionLevel: 'M' }).modules;
  const n = modules.size;
  const side = n + QUIET_ZONE * 2;
  let path = '';
  for (let y = 0; y < n; y++) {
    for (let x = 0; x < n; x++) {
      if (modules.get(y, x)) path += `M${x + QUIET_ZONE} ${y + QUIET_ZONE}h1v1h-1z`;
    }
  }
  const svg =
    `<svg xmlns="http://www.w3.org/2000/svg" width="${sizePx}" height="${sizePx}" viewBox="0 0 ${side} ${side}" shape-rendering="crispEdges">` +
    `<rect width="${side}" height="${side}" fill="#ffffff"/><path fill="${SHEET_INK}" d="${path}"/></svg>`;
  return svgDataUrl(svg);
}

const BAR_HEIGHT = 28;
const BAR_WIDTH = 1.1;

/** The CODE128 barcode of the text as an SVG data URL: bars only, no margin and no printed text. */
export function code128SvgDataUrl(text: string): string {
  const target: { encodings?: { data: string }[] } = {};
  JsBarcode(target, text, { format: 'CODE128', height: BAR_HEIGHT, width: BAR_WIDTH, margin: 0, displayValue: false });
  const bits = (target.encodings ?? []).map((e) => e.data).join('');
  let bars = '';
  for (let i = 0; i < bits.length; ) {
    if (bits[i] !== '1') {
      i++;
      continue;
    }
    let run = 1;
    while (bits[i + run] === '1') run++;
    bars += `<rect x="${+(i * BAR_WIDTH).toFixed(2)}" y="0" width="${+(run * BAR_WIDTH).toFixed(2)}" height="${BAR_HEIGHT}"/>`;
    i += run;
  }
  const width = +(bits.length * BAR_WIDTH).toFixed(2);
  const svg =
    `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${BAR_HEIGHT}" viewBox="0 0 ${width} ${BAR_HEIGHT}" shape-rendering="crispEdges">` +
    `<rect width="${width}" height="${BAR_HEIGHT}" fill="#ffffff"/><g fill="${SHEET_INK}">${bars}</g></svg>`;
  return svgDataUrl(svg);
}
