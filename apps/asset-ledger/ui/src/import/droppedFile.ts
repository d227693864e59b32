// A file dropped on an import page, read only when it is within the import
// sources' limit (the native picker refuses a larger one from its size too).

/** The largest file an import reads, in bytes (50 MB). */
export const importSourceLimit = 52_428_800;
export const importSourceTooLarge = 'Choose a file of up to 50 MB.';

/** The dropped file's bytes, or a refusal before any of them is read. */
export async function droppedFileBytes(file: Blob): Promise<Uint8Array> {
  if (file.size > importSourceLimit) throw new Error(importSourceTooLarge);
  return new Uint8Array(await file.arrayBuffer());
}
