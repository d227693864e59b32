// The records the VAT desk's native commands answer with.

/** `load_vat_workbook`: the stored document (null on a first start) and how it was found. */
export interface LoadWorkbookReply {
  workbook: unknown;
  recoveryNotice: string | null;
  recoveredFromBackup: boolean;
  /** The loaded file's revision, which the next save names; null when there is no file. */
  revision: string | null;
}

/** One file `pick_vat201_pdfs` or `pick_statement_pdf` chose: its name and every byte. */
export interface PickedPdf {
  name: string;
  bytes: Uint8Array<ArrayBuffer>;
}

/** One word of a page's text layer, in points; y runs up from the page's bottom edge. */
export interface PdfTextItem {
  text: string;
  x: number;
  y: number;
  width: number;
  height: number;
  endsLine: boolean;
}

export interface PdfTextPage {
  rotation: number;
  width: number;
  height: number;
  items: PdfTextItem[];
}

/** `read_pdf_text`: the file's digest and size, and each page's words in the order asked (reading or content). */
export interface PdfText {
  sha256: string;
  sizeBytes: number;
  pages: PdfTextPage[];
}
