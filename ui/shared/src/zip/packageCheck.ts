// The check every page runs on a zip package (an xlsx workbook) before a
// spreadsheet library opens it: the central directory is read by hand, every
// entry is inflated with its output counted against hard limits (declared
// sizes are not trusted: the bytes each stream actually produces are counted
// across all entries and stop the read at once), the declared sizes are summed
// against the same limit first, XML parts that declare a DTD are refused, and a
// cancel signal stops the read between chunks.

/** Why a package was refused: it would inflate past a limit, it is damaged or unsafe, or the read was cancelled. */
export type PackageRefusal = 'limit' | 'damaged' | 'cancelled';

export class PackageCheckError extends Error {
  readonly refusal: PackageRefusal;
  constructor(message: string, refusal: PackageRefusal = 'damaged') {
    super(message);
    this.name = 'PackageCheckError';
    this.refusal = refusal;
  }
}

export interface PackageLimits {
  /** Most file entries (folders not counted) the package may hold. */
  maxEntries: number;
  /** Most bytes any one entry may inflate to. */
  maxEntryBytes: number;
  /** Most bytes all entries together may declare and may inflate to. */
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
  /** The inflated bytes, for the entries the caller asked to keep. */
  bytes?: Uint8Array;
}

export interface PackageCheckOptions {
  /** Entries whose inflated bytes the check hands back. */
  keep?: (name: string) => boolean;
  /** Once aborted, the check stops at the next chunk with the refusal 'cancelled'. */
  signal?: AbortSignal;
}

const refuse = (detail: string, refusal: PackageRefusal = 'damaged'): never => {
  throw new PackageCheckError(
    `The file is not a workbook Ledvik can open safely (${detail}). No data was changed.`,
    refusal,
  );
};

function findEndOfDirectory(view: DataView): number {
  const last = view.byteLength - 22;
  const first = Math.max(0, last - 0xffff);
  for (let at = last; at >= first; at--) {
    if (view.getUint32(at, true) === 0x06054b50) return at;
  }
  return refuse('no zip directory');
}

function stopWhenCancelled(signal: AbortSignal | undefined): void {
  if (signal?.aborted) throw new PackageCheckError('The package check was cancelled.', 'cancelled');
}

function isXmlPart(name: string): boolean {
  const lower = name.toLowerCase();
  return lower.endsWith('.xml') || lower.endsWith('.rels') || lower.endsWith('.vml');
}

async function inflateCounted(
  data: Uint8Array,
  method: number,
  limit: number,
  xml: boolean,
  name: string,
  chunks: Uint8Array[] | null,
  signal: AbortSignal | undefined,
): Promise<number> {
  if (method === 0) {
    if (data.byteLength > limit) refuse(`${name} is too large`, 'limit');
    if (xml) scanForDtd(new TextDecoder().decode(data), name);
    chunks?.push(data);
    return data.byteLength;
  }
  const stream = new Blob([data as BlobPart]).stream().pipeThrough(new DecompressionStream('deflate-raw'));
  const reader = stream.getReader();
  const decoder = new TextDecoder();
  let total = 0;
  let carry = '';
  try {
    for (;;) {
      stopWhenCancelled(signal);
      const { done, value } = await reader.read();
      stopWhenCancelled(signal);
      if (done) break;
      total += value.byteLength;
      if (total > limit) refuse(`${name} inflates beyond the size limit`, 'limit');
      chunks?.push(value);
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

export interface DirectoryEntry {
  name: string;
  flags: number;
  method: number;
  /** The CRC-32 of the entry's inflated bytes, as the directory gives it. */
  crc: number;
  compressedSize: number;
  declaredSize: number;
  localOffset: number;
  /** The system the entry was made on (0 DOS, 3 Unix): the high byte of "version made by". */
  madeBy: number;
  /** The entry's modification time as the directory holds it: DOS date and time, no zone. */
  dosDate: number;
  dosTime: number;
}

/** The zip directory's entries as it lists them, nothing inflated; throws PackageCheckError. */
export function readZipDirectory(bytes: Uint8Array, maxEntries: number = defaultPackageLimits.maxEntries): DirectoryEntry[] {
  if (bytes.byteLength < 22) refuse('too short');
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const end = findEndOfDirectory(view);
  const count = view.getUint16(end + 10, true);
  const directorySize = view.getUint32(end + 12, true);
  const directoryOffset = view.getUint32(end + 16, true);
  if (count === 0xffff || directoryOffset === 0xffffffff) refuse('zip64 packages are not read');
  if (directoryOffset + directorySize > end) refuse('the zip directory lies outside the file');
  const entries: DirectoryEntry[] = [];
  let at = directoryOffset;
  for (let i = 0; i < count; i++) {
    if (at + 46 > end || view.getUint32(at, true) !== 0x02014b50) refuse('a damaged zip directory');
    const nameLength = view.getUint16(at + 28, true);
    const extraLength = view.getUint16(at + 30, true);
    const commentLength = view.getUint16(at + 32, true);
    entries.push({
      name: new TextDecoder().decode(bytes.subarray(at + 46, at + 46 + nameLength)),
      flags: view.getUint16(at + 8, true),
      method: view.getUint16(at + 10, true),
      crc: view.getUint32(at + 16, true),
      compressedSize: view.getUint32(at + 20, true),
      declaredSize: view.getUint32(at + 24, true),
      localOffset: view.getUint32(at + 42, true),
      madeBy: view.getUint8(at + 5),
      dosDate: view.getUint16(at + 14, true),
      dosTime: view.getUint16(at + 12, true),
    });
    at += 46 + nameLength + extraLength + commentLength;
  }
  // Folders hold no bytes: only the files count against the limit.
  const files = entries.filter((entry) => !entry.name.endsWith('/')).length;
  if (files > maxEntries) refuse(`${files} entries`, 'limit');
  return entries;
}

function joined(chunks: Uint8Array[], size: number): Uint8Array {
  if (chunks.length === 1) return chunks[0];
  const out = new Uint8Array(size);
  let at = 0;
  for (const chunk of chunks) {
    out.set(chunk, at);
    at += chunk.byteLength;
  }
  return out;
}

/** Checks a zip package's structure and counted inflation; throws PackageCheckError. */
export async function checkZipPackage(
  bytes: Uint8Array,
  limits: PackageLimits = defaultPackageLimits,
  options: PackageCheckOptions = {},
): Promise<PackageEntry[]> {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const entries: PackageEntry[] = [];
  const names = new Set<string>();
  let total = 0;
  stopWhenCancelled(options.signal);
  const directory = readZipDirectory(bytes, limits.maxEntries);
  let declaredTotal = 0;
  for (const { name, declaredSize } of directory) {
    declaredTotal += declaredSize;
    if (declaredTotal > limits.maxTotalBytes) refuse(`${name} declares more than the size limit`, 'limit');
  }
  for (const { name, flags, method, compressedSize, declaredSize, localOffset } of directory) {
    stopWhenCancelled(options.signal);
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
    const chunks = options.keep?.(name) ? [] : null;
    const inflatedSize = await inflateCounted(
      bytes.subarray(dataStart, dataStart + compressedSize),
      method,
      limit,
      isXmlPart(name),
      name,
      chunks,
      options.signal,
    );
    if (inflatedSize !== declaredSize) refuse(`${name} does not match its declared size`);
    total += inflatedSize;
    const entry: PackageEntry = { name, method, compressedSize, declaredSize, inflatedSize };
    if (chunks) entry.bytes = joined(chunks, inflatedSize);
    entries.push(entry);
  }
  return entries;
}
