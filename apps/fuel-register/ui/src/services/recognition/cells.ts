// One straightened cell of a returned sheet made ready for reading: the pen
// ink told apart from the printed form (rules, comb guides), its coverage,
// and the digest that lets identical cells share one reading.

export interface CellImage {
  width: number;
  height: number;
  data: Uint8ClampedArray;
}

export type InkKind = 'blue' | 'black' | 'none';

export interface PreparedCell {
  original: CellImage;
  processed: CellImage;
  mask: Uint8Array;
  inkKind: InkKind;
  inkCoverage: number;
  occupancyCoverage: number;
  cropHash: string;
}

export const ERR_NO_WEB_CRYPTO = 'Local crop hashing requires Web Crypto.';

const COMB_FIELDS = new Set(['date', 'assetCode', 'litres', 'voided']);

export const cellOccupancy = (cell: Pick<PreparedCell, 'occupancyCoverage' | 'inkCoverage'>) =>
  Number.isFinite(cell.occupancyCoverage) ? cell.occupancyCoverage : cell.inkCoverage;

function blueMask({ width, height, data }: CellImage): Uint8Array {
  const mask = new Uint8Array(width * height);
  for (let i = 0; i < mask.length; i++) {
    const r = data[i * 4];
    const g = data[i * 4 + 1];
    const b = data[i * 4 + 2];
    if (b - r >= 34 && b - g >= 15 && b <= 245) mask[i] = 1;
  }
  return mask;
}

function darkMask({ width, height, data }: CellImage, comb: boolean, allTall: boolean): Uint8Array {
  const dark = new Uint8Array(width * height);
  for (let i = 0; i < dark.length; i++) {
    if (0.299 * data[i * 4] + 0.587 * data[i * 4 + 1] + 0.114 * data[i * 4 + 2] < 145) dark[i] = 1;
  }
  const reach = height >= 12 ? 1 : 0;
  const mask = dark.slice();
  for (let y = 0; y < height; y++) {
    let columns = 0;
    for (let x = 0; x < width; x++) {
      for (let dy = -reach; dy <= reach; dy++) {
        const yy = y + dy;
        if (yy >= 0 && yy < height && dark[yy * width + x]) {
          columns++;
          break;
        }
      }
    }
    if (columns >= 0.72 * width) for (let x = 0; x < width; x++) mask[y * width + x] = 0;
  }
  if (comb) {
    const tall = new Uint8Array(width);
    for (let x = 0; x < width; x++) {
      let rows = 0;
      for (let y = 0; y < height; y++) {
        for (let dx = -reach; dx <= reach; dx++) {
          const xx = x + dx;
          if (xx >= 0 && xx < width && dark[y * width + xx]) {
            rows++;
            break;
          }
        }
      }
      if (rows >= 0.68 * height) tall[x] = 1;
    }
    const widest = Math.max(5, Math.round(width * 0.04));
    for (let x = 0; x < width; ) {
      if (!tall[x]) {
        x++;
        continue;
      }
      let end = x;
      while (end < width && tall[end]) end++;
      if (allTall || end - x <= widest) {
        for (let cx = x; cx < end; cx++) for (let y = 0; y < height; y++) mask[y * width + cx] = 0;
      }
      x = end;
    }
  }
  const mx = Math.max(1, Math.round(width * 0.015));
  const my = Math.max(1, Math.round(height * 0.05));
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      if (x < mx || x >= width - mx || y < my || y >= height - my) mask[y * width + x] = 0;
    }
  }
  return mask;
}

function dilate(mask: Uint8Array, width: number, height: number): Uint8Array {
  const out = new Uint8Array(mask.length);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      let set = 0;
      for (let dy = -1; dy <= 1 && !set; dy++) {
        for (let dx = -1; dx <= 1; dx++) {
          const xx = x + dx;
          const yy = y + dy;
          if (xx >= 0 && yy >= 0 && xx < width && yy < height && mask[yy * width + xx]) {
            set = 1;
            break;
          }
        }
      }
      out[y * width + x] = set;
    }
  }
  return out;
}

const coverage = (mask: Uint8Array) => {
  let n = 0;
  for (const v of mask) n += v;
  return mask.length ? n / mask.length : 0;
};

export async function sha256Hex(bytes: Uint8Array | Uint8ClampedArray): Promise<string> {
  const subtle = globalThis.crypto?.subtle;
  if (!subtle) throw new Error(ERR_NO_WEB_CRYPTO);
  const digest = new Uint8Array(await subtle.digest('SHA-256', new Uint8Array(bytes)));
  return Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
}

export function inkKindOf(field: string, blue: number, dark: number): InkKind {
  if (field === 'voided') return dark >= 0.1 ? 'black' : blue >= 0.2 ? 'blue' : 'none';
  if (COMB_FIELDS.has(field) && dark < 0.001 && blue < 0.08) return 'none';
  if (blue >= 0.001 && blue >= 0.75 * dark) return 'blue';
  return dark >= 0.001 ? 'black' : 'none';
}

export async function prepareCell(original: CellImage, field: string): Promise<PreparedCell> {
  const { width, height } = original;
  const comb = COMB_FIELDS.has(field);
  const blue = dilate(blueMask(original), width, height);
  const dark = dilate(darkMask(original, comb, false), width, height);
  const inkKind = inkKindOf(field, coverage(blue), coverage(dark));
  const empty = new Uint8Array(width * height);
  const mask = inkKind === 'blue' ? blue : inkKind === 'black' ? dark : empty;
  const occupancy = comb && inkKind === 'black' ? dilate(darkMask(original, comb, true), width, height) : mask;
  const processed: CellImage =
    inkKind === 'none' ? { width: 1, height: 1, data: new Uint8ClampedArray([255, 255, 255, 255]) } : original;
  return {
    original,
    processed,
    mask,
    inkKind,
    inkCoverage: coverage(mask),
    occupancyCoverage: coverage(occupancy),
    cropHash: await sha256Hex(processed.data),
  };
}
