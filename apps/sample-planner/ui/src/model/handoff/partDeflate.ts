// One part of a workbook package deflated as the workbook library's zip
// deflates it (raw deflate, the default level, the same deflate), with the
// CRC-32 and size its zip entry records: at once, or as its pieces come (the
// deflate gives the same bytes however its input is cut).
import { Deflate, deflateRaw } from 'pako/lib/deflate';
import { crc32 } from '@ledvik/ui-shared/zip/crc32';

export interface DeflatedPart {
  crc: number;
  size: number;
  data: Uint8Array;
}

export function deflatePart(bytes: Uint8Array): DeflatedPart {
  return { crc: crc32(bytes), size: bytes.length, data: deflateRaw(bytes, { level: -1 }) };
}

/** A part deflated a piece at a time: `finish` gives what `deflatePart` gives for the pieces joined. */
export class PartDeflater {
  private readonly deflate = new Deflate({ raw: true, level: -1 });
  private crc = 0;
  private size = 0;

  push(piece: Uint8Array): void {
    if (piece.length === 0) return;
    this.crc = crc32(piece, this.crc);
    this.size += piece.length;
    if (!this.deflate.push(piece, false)) throw new Error(this.deflate.msg || 'The part could not be deflated.');
  }

  finish(): DeflatedPart {
    if (!this.deflate.push(new Uint8Array(0), true)) throw new Error(this.deflate.msg || 'The part could not be deflated.');
    return { crc: this.crc, size: this.size, data: this.deflate.result };
  }
}
