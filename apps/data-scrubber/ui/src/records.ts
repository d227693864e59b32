// The records the native commands answer with, as the page reads them.

/** One entry of a folder listing; the key is snake_case on purpose. */
export interface DirEntryInfo {
  name: string;
  is_dir: boolean;
}

/** A project file as read, its text as the raw UTF-8 bytes; `notice` is set only when it came from its backup. */
export interface RecoveredText {
  contents: Uint8Array;
  recoveredFromBackup: boolean;
  notice: string | null;
}
