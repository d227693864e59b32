// Test fixtures only: a minimal zip writer of stored or deflated entries (or
// entries given already deflated, `raw`), with a declared size that may lie.
import { deflateRawSync } from 'node:zlib';
import { joinedBytes } from './joinedBytes';

export function zip(
  entries: { name: string; data: Uint8Array; deflate?: boolean; raw?: boolean; declared?: number }[],
): Uint8Array {
  const parts: Uint8Array[] = [];
  const directory: Uint8Array[] = [];
  let offset = 0;
  for (const e of entries) {
    const name = new TextEncoder().encode(e.name);
    const body = e.deflate && !e.raw ? new Uint8Array(deflateRawSync(e.data)) : e.data;
    const method = e.deflate || e.raw ? 8 : 0;
    const local = new DataView(new ArrayBuffer(30));
    local.setUint32(0, 0x04034b50, true);
    local.setUint16(8, method, true);
    local.setUint32(18, body.byteLength, true);
    local.setUint32(22, e.declared ?? e.data.byteLength, true);
    local.setUint16(26, name.byteLength, true);
    const central = new DataView(new ArrayBuffer(46));
    central.setUint32(0, 0x02014b50, true);
    central.setUint16(10, method, true);
    central.setUint32(20, body.byteLength, true);
    central.setUint32(24, e.declared ?? e.data.byteLength, true);
    central.setUint16(28, name.byteLength, true);
    central.setUint32(42, offset, true);
    parts.push(new Uint8Array(local.buffer), name, body);
    directory.push(new Uint8Array(central.buffer), name);
    offset += 30 + name.byteLength + body.byteLength;
  }
  const size = directory.reduce((s, p) => s + p.byteLength, 0);
  const end = new DataView(new ArrayBuffer(22));
  end.setUint32(0, 0x06054b50, true);
  end.setUint16(8, entries.length, true);
  end.setUint16(10, entries.length, true);
  end.setUint32(12, size, true);
  end.setUint32(16, offset, true);
  return joinedBytes([...parts, ...directory, new Uint8Array(end.buffer)]);
}
