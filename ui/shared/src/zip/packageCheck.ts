// The check every page runs on a zip package (an xlsx workbook) before a
// spreadsheet library opens it: the central directory is read by hand, every
// entry is inflated with its output counted against hard limits (declared
// sizes are not trusted), and XML parts that declare a DTD are refused.

export class PackageCheckError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'PackageCheckError';
  }
}

export interface PackageLimits {
  /** Most entries the package may hold. */
  maxEntries: number;
  /** Most bytes any one entry may inflate to. */
  maxEntryBytes: number;
  /** Most bytes all entries together may inflate to. */
  maxTotalBytes: number;
}

export const defaultPackageLimits: PackageLimits = {
  maxEntries: 4096,
  maxEntryBytes: 128 * 1024 * 1024,
  maxTotalBytes: 256 * 1024 * 1024,
};

export interface PackageEntry {
  name: string;
  method: number;
  compressedSize: number;
  declaredSize: number;
  inflatedSize: number;
}

const refuse = (detail: string): never => {
  throw new PackageCheckError(`The file is not a workbook Ledvik can open safely (${detail}). No data was changed.`);
};

function findEndOfDirectory(view: DataView): number {
  const last = view.byteLength - 22;
  const first = Math.max(0, last - 0xffff);
  for (let at = last; at >= first; at--) {
    if (view.getUint32(at, true) === 0x06054b50) return at;
  }
  return refuse('no zip directory');
}

function isXmlPart(name: string): boolean {
  const lower = name.toLowerCase();
  return lower.endsWith('.xml') || lower.endsWith('.rels') || lower.endsWith('.vml');
}

async function inflateCounted(data: Uint8Array, method: number, limit: number, xml: boolean, name: string): Promise<number> {
  if (method === 0) {
    if (data.byteLength > limit) refuse(`${name} is too large`);
    if (xml) scanForDtd(new TextDecoder().decode(data), name);
    return data.byteLength;
  }
  const stream = new Blob([data as BlobPart]).stream().pipeThrough(new DecompressionStream('deflate-raw'));
  const reader = stream.getReader();
  const decoder = new TextDecoder();
  let total = 0;
  let carry = '';
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      total += value.byteLength;
      if (total > limit) refuse(`${name} inflates beyond the size limit`);
      if (xml) {
        const text = carry + decoder.decode(value, { stream: true });
        scanForDtd(text, name);
        carry = text.slice(-16);
      }
    }
  } catch (error) {
    if (error instanceof PackageCheckError) {
      await reader.cancel().catch(() => undefined);
      throw error;
    }
    refuse(`${name} is damaged`);
  }
  return total;
}

function scanForDtd(text: string, name: string): void {
  if (/<!doctype|<!entity/i.test(text)) refuse(`${name} declares a document type`);
}

/** Checks a zip package's structure and counted inflation; throws PackageCheckError. */
export async function checkZipPackage(bytes: Uint8Array, limits: PackageLimits = defaultPackageLimits): Promise<PackageEntry[]> {
  if (bytes.byteLength < 22) refuse('too short');
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const end = findEndOfDirectory(view);
  const count = view.getUint16(end + 10, true);
  const directorySize = view.getUint32(end + 12, true);
  const directoryOffset = view.getUint32(end + 16, true);
  if (count === 0xffff || directoryOffset === 0xffffffff) refuse('zip64 packages are not read');
  if (count > limits.maxEntries) refuse(`${count} entries`);
  if (directoryOffset + directorySize > end) refuse('the zip directory lies outside the file');
  const entries: PackageEntry[] = [];
  const names = new Set<string>();
  let total = 0;
  let at = directoryOffset;
  for (let i = 0; i < count; i++) {
    if (at + 46 > end || view.getUint32(at, true) !== 0x02014b50) refuse('a damaged zip directory');
    const flags = view.getUint16(at + 8, true);
    const method = view.getUint16(at + 10, true);
    const compressedSize = view.getUint32(at + 20, true);
    const declaredSize = view.getUint32(at + 24, true);
    const nameLength = view.getUint16(at + 28, true);
    const extraLength = view.getUint16(at + 30, true);
    const commentLength = view.getUint16(at + 32, true);
    const localOffset = view.getUint32(at + 42, true);
    const name = new TextDecoder().decode(bytes.subarray(at + 46, at + 46 + nameLength));
    at += 46 + nameLength + extraLength + commentLength;
    if (flags & 0x1) refuse('an encrypted entry');
    if (method !== 0 && method !== 8) refuse(`an entry stored with method ${method}`);
    if (names.has(name)) refuse(`the entry ${name} appears twice`);
    names.add(name);
    if (name.endsWith('/')) {
      entries.push({ name, method, compressedSize, declaredSize, inflatedSize: 0 });
      continue;
    }
    if (localOffset + 30 > bytes.byteLength || view.getUint32(localOffset, true) !== 0x04034b50) refuse(`a damaged entry ${name}`);
    const dataStart = localOffset + 30 + view.getUint16(localOffset + 26, true) + view.getUint16(localOffset + 28, true);
    if (dataStart + compressedSize > bytes.byteLength) refuse(`a damaged entry ${name}`);
    const limit = Math.min(limits.maxEntryBytes, limits.maxTotalBytes - total);
    const inflatedSize = await inflateCounted(bytes.subarray(dataStart, dataStart + compressedSize), method, limit, isXmlPart(name), name);
    if (inflatedSize !== declaredSize) refuse(`${name} does not match its declared size`);
    total += inflatedSize;
    entries.push({ name, method, compressedSize, declaredSize, inflatedSize });
  }
  return entries;
}
