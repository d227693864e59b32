// What the page knows of the working-paper export: the engagement it names,
// the service that hands a finished workbook to the native command (built
// over the commands in `commands/exportService`), the command's failure
// sentences and the file name both exports offer.

/** The engagement the page is on, as the export command takes it. */
export interface ExportContext {
  root: string;
  clientName: string;
  yearEnd: string;
}

export const EXPORT_NEEDS_DESKTOP = 'Open the desktop app to export this working paper.';

const EXPORT_MESSAGES: Readonly<Record<string, string>> = {
  EXPORT_REVISION_STALE: 'Another save changed this engagement. Reopen the saved paper before exporting.',
  EXPORT_WRITE_FAILED: 'The Excel file could not be written. Your saved paper is unchanged.',
  EXPORT_XLSX_INVALID: 'The Excel export was invalid. Your saved paper is unchanged.',
  EXPORT_NAME_INVALID: 'The Excel export was invalid. Your saved paper is unchanged.',
};
export const EXPORT_OTHER = 'Working paper export could not finish. Your saved paper is unchanged.';

/** The sentence the page shows for the command's failure code (any other code, the setup ones included, is the generic one). */
export function exportMessage(code: string): string {
  return EXPORT_MESSAGES[code.trim()] ?? EXPORT_OTHER;
}

export interface OpeningExportService {
  /** True only inside the desktop shell. */
  readonly available: boolean;
  /** The path written, or null when the user closed the dialog; fails with the page's sentence. */
  saveXlsx(context: ExportContext, frozenRevision: number, bytes: Uint8Array, suggestedName: string): Promise<string | null>;
}

const NOT_NAME_CHARACTER = /[^\p{L}\p{N} ._-]/gu;

/**
 * The file name both exports offer: the client name (NFKC, every character
 * other than a letter, a digit, a space, ".", "_" or "-" made "_", trimmed,
 * its first 80 UTF-16 units, "Client" when nothing is left), the year end and
 * " Opening Balance.xlsx".
 */
export function suggestedWorkingPaperName(clientName: string, yearEnd: string): string {
  const cleaned = clientName.normalize('NFKC').replace(NOT_NAME_CHARACTER, '_').trim().slice(0, 80);
  return `${cleaned === '' ? 'Client' : cleaned} ${yearEnd} Opening Balance.xlsx`;
}
