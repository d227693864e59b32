// Test fixtures only: small xlsx packages written part by part, so a test
// can put exactly the XML it needs (or a hostile part) into a workbook.
import { columnLetters } from '../display/display';
import { zip } from '../zip/zipFixture';

const text = (s: string) => new TextEncoder().encode(s);

export interface FixtureSheet {
  name: string;
  /** The inside of <sheetData>. */
  rows: string;
  /** XML after <sheetData> (merges), or before it (cols) with `before`. */
  after?: string;
  before?: string;
  state?: 'hidden' | 'veryHidden';
}

export interface FixtureWorkbook {
  sheets: FixtureSheet[];
  shared?: string[];
  /** The inside of <styleSheet>. */
  styles?: string;
  extra?: { name: string; data: Uint8Array; deflate?: boolean; raw?: boolean; declared?: number }[];
  /** Replaces a part's text by name. */
  replace?: Record<string, string>;
}

const escape = (s: string) => s.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/"/g, '&quot;');

export function workbookParts(book: FixtureWorkbook): { name: string; data: Uint8Array; deflate?: boolean; raw?: boolean; declared?: number }[] {
  const ns = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"';
  const parts: Record<string, string> = {
    '[Content_Types].xml': '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>',
    'xl/workbook.xml': `<?xml version="1.0"?><workbook ${ns}><sheets>${book.sheets
      .map((s, i) => `<sheet name="${escape(s.name)}" sheetId="${i + 1}"${s.state ? ` state="${s.state}"` : ''} r:id="rId${i + 1}"/>`)
      .join('')}</sheets></workbook>`,
    'xl/_rels/workbook.xml.rels': `<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">${book.sheets
      .map((_s, i) => `<Relationship Id="rId${i + 1}" Type="worksheet" Target="worksheets/sheet${i + 1}.xml"/>`)
      .join('')}</Relationships>`,
  };
  if (book.shared) parts['xl/sharedStrings.xml'] = `<?xml version="1.0"?><sst ${ns}>${book.shared.map((s) => `<si><t>${escape(s)}</t></si>`).join('')}</sst>`;
  if (book.styles) parts['xl/styles.xml'] = `<?xml version="1.0"?><styleSheet ${ns}>${book.styles}</styleSheet>`;
  book.sheets.forEach((s, i) => {
    parts[`xl/worksheets/sheet${i + 1}.xml`] = `<?xml version="1.0"?><worksheet ${ns}>${s.before ?? ''}<sheetData>${s.rows}</sheetData>${s.after ?? ''}</worksheet>`;
  });
  Object.assign(parts, book.replace ?? {});
  return [...Object.entries(parts).map(([name, xml]) => ({ name, data: text(xml), deflate: true })), ...(book.extra ?? [])];
}

export const workbookBytes = (book: FixtureWorkbook): Uint8Array => zip(workbookParts(book));

/** A row of inline-string or number cells from column A: strings become inline strings, numbers values. */
export function row(r: number, values: (string | number | null)[]): string {
  const cells = values
    .map((v, i) => {
      const address = `${columnName(i + 1)}${r}`;
      if (v === null) return '';
      if (typeof v === 'number') return `<c r="${address}"><v>${v}</v></c>`;
      return `<c r="${address}" t="inlineStr"><is><t>${escape(v)}</t></is></c>`;
    })
    .join('');
  return `<row r="${r}">${cells}</row>`;
}

/** The spreadsheet letters of a 1-based column. */
export const columnName = (column: number): string => columnLetters(column - 1);
