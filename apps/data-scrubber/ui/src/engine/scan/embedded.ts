// Embedded images, drawings and legacy drawings, counted and stripped at the
// level of the workbook package. Legacy drawings also carry the shapes of
// cell comments, so they count and go only when the package has no comments.

import JSZip from 'jszip';

export interface EmbeddedObjectCount {
  mediaCount: number;
  drawingPartCount: number;
  orphanVmlCount: number;
  commentPartCount: number;
}

const isMedia = (lower: string) => lower.startsWith('xl/media/');
const isDrawing = (lower: string) => /^xl\/drawings\/drawing[^/]*\.xml$/u.test(lower) && !lower.includes('vml');
const isVml = (lower: string) => lower.includes('vmldrawing');
const isComments = (lower: string) => /^xl\/comments\d*\.xml$/u.test(lower);
const isDrawingRels = (lower: string) => /^xl\/drawings\/_rels\/drawing[^/]*\.xml\.rels$/u.test(lower);

function countNames(names: readonly string[]): EmbeddedObjectCount {
  const lower = names.map((name) => name.toLowerCase());
  const commentPartCount = lower.filter(isComments).length;
  return {
    mediaCount: lower.filter(isMedia).length,
    drawingPartCount: lower.filter(isDrawing).length,
    orphanVmlCount: commentPartCount === 0 ? lower.filter(isVml).length : 0,
    commentPartCount,
  };
}

export function object_count(count: EmbeddedObjectCount): number {
  return count.mediaCount + count.drawingPartCount + count.orphanVmlCount;
}

const fileNames = (zip: JSZip) => Object.values(zip.files).filter((file) => !file.dir).map((file) => file.name);

export async function count_embedded_objects(bytes: Uint8Array): Promise<EmbeddedObjectCount> {
  return countNames(fileNames(await JSZip.loadAsync(bytes)));
}

/** The package without its embedded objects; the same bytes when there was nothing to remove. */
export async function strip_embedded_objects(bytes: Uint8Array): Promise<Uint8Array> {
  const zip = await JSZip.loadAsync(bytes);
  const names = fileNames(zip);
  const keepVml = countNames(names).commentPartCount > 0;
  let changed = false;
  for (const name of names) {
    const lower = name.toLowerCase();
    if (isMedia(lower) || isDrawing(lower) || isDrawingRels(lower) || (!keepVml && isVml(lower))) {
      zip.remove(name);
      changed = true;
    }
  }
  const relType = keepVml ? /\/drawing"/u : /\/(?:drawing|vmlDrawing)"/u;
  for (const name of names) {
    const lower = name.toLowerCase();
    if (/^xl\/worksheets\/_rels\/[^/]+\.xml\.rels$/u.test(lower)) {
      const xml = await zip.file(name)!.async('string');
      const next = xml.replace(/<Relationship\b[^>]*\/>/gu, (element) => {
        const type = /\bType="([^"]*)"/u.exec(element)?.[1] ?? '';
        return relType.test(`${type}"`) ? '' : element;
      });
      if (next !== xml) {
        zip.file(name, next);
        changed = true;
      }
    } else if (/^xl\/worksheets\/[^/]+\.xml$/u.test(lower)) {
      const xml = await zip.file(name)!.async('string');
      let next = xml.replace(/<drawing\b[^>]*\/>/gu, '');
      if (!keepVml) next = next.replace(/<legacyDrawing\b[^>]*\/>/gu, '');
      if (next !== xml) {
        zip.file(name, next);
        changed = true;
      }
    }
  }
  if (!changed) return bytes;
  return zip.generateAsync({ type: 'uint8array', compression: 'DEFLATE' });
}
