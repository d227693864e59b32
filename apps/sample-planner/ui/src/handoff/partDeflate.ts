// One part of a workbook package deflated as the workbook library's zip
// deflates it (raw deflate, the default level, the same deflate), with the
// CRC-32 and size its zip entry records.
import { deflateRaw } from 'pako/lib/deflate';
import { crc32 } from '@ledvik/ui-shared/zip/crc32';

export interface DeflatedPart {
  crc: number;
  size: number;
  data: Uint8Array;
}

export function deflatePart(bytes: Uint8Array): DeflatedPart {
  return { crc: crc32(bytes), size: bytes.length, data: deflateRaw(bytes, { level: -1 }) };
}
