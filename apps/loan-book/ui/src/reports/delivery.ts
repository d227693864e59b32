// What a report's delivery answers, and the status line the page shows for it.

export type SaveExportResult = { kind: 'saved'; path: string } | { kind: 'downloaded' } | { kind: 'cancelled' };

/** The save helper's shape: bytes, file name, content type and the abort signal to a delivery. */
export type Deliver = (bytes: Uint8Array, fileName: string, contentType: string, abortSignal?: AbortSignal) => Promise<SaveExportResult>;

/** The status line of a save: none for a cancelled one. */
export function saveExportStatus(result: SaveExportResult, fileName: string): string | null {
  if (result.kind === 'saved') return `Saved: ${result.path}`;
  if (result.kind === 'downloaded') return `Downloaded ${fileName}.`;
  return null;
}
