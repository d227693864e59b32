// Where a finished workbook goes: a save target the window shell hands in
// (the program's own, in ../commands/nativeSave, asks the native save dialog
// and writes through `write_binary_file`).

export interface SaveTarget {
  /** The path the user chose, or null when the dialog was cancelled. */
  choosePath(defaultPath: string, title: string): Promise<string | null>;
  write(path: string, bytes: Uint8Array): Promise<void>;
}

export const excelFilter = { name: 'Excel Workbook', extensions: ['xlsx'] } as const;
