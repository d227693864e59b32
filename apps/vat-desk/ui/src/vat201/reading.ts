// Reading a VAT201 return: the text layer of the PDF SARS eFiling produces,
// then the tax period, the VAT number, the declaration's details and the box
// amounts found in that text, with warnings and a confidence grade. Nothing
// is guessed: a box that was not found stays null, never 0, and a box whose
// text is not one amount in the order its digits stand keeps the return low.

import { amountsAgree, parsePrintedAmount, readsAsOneAmount } from './amounts';
import { boxDefinition, emptyVat201Values, type Vat201BoxField, type Vat201Values } from './boxes';
import { checkBoxRelationships, vatRate } from './relationships';

export const unreadablePdfMessage =
  'Ledvik could not read this PDF reliably. Please upload the SARS-generated VAT201 PDF, not a scanned copy.';

export type ExtractionErrorCode = 'image_only_or_no_text' | 'protected' | 'invalid_pdf' | 'read_error';

export interface ExtractionResult {
  text: string;
  error?: string;
  errorCode?: ExtractionErrorCode;
  /** The reader's own sentence when it refused the file for what it would unpack ("This PDF holds a part that unpacks to more than 128 MB, …"). */
  budgetRefusal?: string;
}

/** Whether the reader's message is its refusal of a file that unpacks past what it reads or shows. */
function isBudgetRefusal(message: string): boolean {
  return /more than Ledvik (?:reads|shows) from one PDF/.test(message);
}

/** The PDF reader's text layer, as the native reader gives it. */
export interface PdfTextLayer {
  pages: { items: { text: string; endsLine: boolean }[] }[];
}

/** Reads a PDF's text layer from its bytes; rejects with the reader's message. */
export type PdfTextReader = (bytes: Uint8Array) => Promise<PdfTextLayer>;

export type Confidence = 'high' | 'medium' | 'low';

export interface Vat201Reading {
  values: Vat201Values;
  warnings: string[];
  readable: boolean;
  confidence: Confidence;
}

const minimumTextLength = 40;

function messageOf(reason: unknown): string {
  if (reason instanceof Error) return reason.message;
  if (typeof reason === 'string') return reason;
  if (typeof reason === 'object' && reason !== null && typeof (reason as { message?: unknown }).message === 'string') {
    return (reason as { message: string }).message;
  }
  return String(reason);
}

function openingErrorCode(message: string): ExtractionErrorCode {
  if (/password|encrypted|protected/i.test(message)) return 'protected';
  if (/invalid pdf|missing pdf|unexpected response|format error/i.test(message)) return 'invalid_pdf';
  return 'read_error';
}

function collapsed(text: string): string {
  return text.replace(/\s+/g, ' ').trim();
}

/** The page texts of the PDF, each item followed by a line break when it ends a line, else a space; never throws. */
export async function extractVat201Text(bytes: Uint8Array, readPdf: PdfTextReader): Promise<ExtractionResult> {
  let layer: PdfTextLayer;
  try {
    layer = await readPdf(bytes);
  } catch (reason) {
    const message = messageOf(reason);
    const refused: ExtractionResult = { text: '', error: `${unreadablePdfMessage} (${message})`, errorCode: openingErrorCode(message) };
    if (refused.errorCode === 'read_error' && isBudgetRefusal(message)) refused.budgetRefusal = message;
    return refused;
  }
  try {
    const pages = layer.pages.map((page) => page.items.map((item) => item.text + (item.endsLine ? '\n' : ' ')).join(''));
    const text = pages.join('\n');
    if (collapsed(text).length < minimumTextLength) return { text, error: unreadablePdfMessage, errorCode: 'image_only_or_no_text' };
    return { text };
  } catch (reason) {
    return { text: '', error: `${unreadablePdfMessage} (${messageOf(reason)})`, errorCode: 'read_error' };
  }
}

// ---- Recognition and the declaration's details ----------------------------------------

function recognised(text: string): boolean {
  const flat = collapsed(text);
  return /VAT201/i.test(flat) && (/Tax Period/i.test(flat) || /\d{6}\s*P/.test(flat) || /TOTAL OUTPUT TAX/i.test(flat) || /TOTAL INPUT TAX/i.test(flat));
}

class Warnings {
  readonly list: string[] = [];
  add(text: string): void {
    this.list.push(text);
  }
  addOnce(text: string): void {
    if (!this.list.includes(text)) this.list.push(text);
  }
}

function readTaxPeriod(text: string): string | null {
  return (
    /Tax Period\s*\(CCYYMM\)\s*(\d{6})(?!\d)/i.exec(text)?.[1] ?? /(?<![\p{L}\p{N}_])(\d{6})\s*P(?![\p{L}\p{N}_])/u.exec(text)?.[1] ?? null
  );
}

function readVatNumbers(text: string): string[] {
  const found: string[] = [];
  for (const m of text.matchAll(/VAT Reg(?:istration)? No\.?\s*(\d{10})(?!\d)/gi)) found.push(m[1]!);
  for (const m of text.matchAll(/(?<![\p{L}\p{N}_])(\d{10})\s*NO(?![\p{L}\p{N}_])/gu)) found.push(m[1]!);
  return [...new Set(found)];
}

function readTradingName(text: string): string | null {
  const m = /Other Name[^\S\n]+([^\n]+?)[^\S\n]+VAT Reg No\./i.exec(text);
  const name = m ? collapsed(m[1]!) : '';
  return name === '' ? null : name;
}

function readDeclarationDate(text: string): string | null {
  const m = /Date\s*\(CCYYMMDD\)\s*(\d{4})(\d{2})(\d{2})(?!\d)/i.exec(text);
  return m ? `${m[1]}-${m[2]}-${m[3]}` : null;
}

function readPaymentReference(text: string): string | null {
  return /(\d{10}VC\d{7})\s*Payment/i.exec(text)?.[1] ?? /Payment\s*Reference No\.\s*(\S+)/i.exec(text)?.[1] ?? null;
}

// ---- Box lines -----------------------------------------------------------------------------

const code = '(1A|2A|4A|14A|15A|38|2[0-5]|1[0-9]|[1-9])';
// An amount token; the run after its first digit is bounded, so a long line
// of figures is read in time linear in its length.
const amount = '(\\(?\\s*-?\\s*\\d[\\d \\u00a0.,]{0,40}?\\)?)';
const letterOrEnd = '(?=\\s|[a-z]|$)';
const twoLettersOrEnd = '(?=\\s+[a-z]{2}|$)';
// A match may not start inside another number or right after a sign.
const startRule = '(?<![\\d.,+\\-(\\u2010-\\u2015][ \\t\\u00a0]*)(?<!\\))';

const wholeLineShapes: readonly { pattern: RegExp; codeFirst: boolean }[] = [
  { pattern: new RegExp(`^${code}\\s+${amount}\\s*R${letterOrEnd}`, 'i'), codeFirst: true },
  { pattern: new RegExp(`^${code}\\s+R\\s+${amount}${twoLettersOrEnd}`, 'i'), codeFirst: true },
  { pattern: new RegExp(`^${amount}\\s+${code}\\s*R${letterOrEnd}`, 'i'), codeFirst: false },
  { pattern: new RegExp(`^R\\s+${amount}\\s+${code}${twoLettersOrEnd}`, 'i'), codeFirst: false },
];
const litreLine = new RegExp(`^${amount}\\s+(2[1-4])\\s+(?=[a-z])`, 'i');
const inLineSearches: readonly RegExp[] = [
  new RegExp(`${startRule}${amount}\\s+${code}\\s*R${letterOrEnd}`, 'gi'),
  new RegExp(`${startRule}(?<![\\p{L}\\p{N}_])R\\s+${amount}\\s+${code}${twoLettersOrEnd}`, 'giu'),
];
const runTogether = new RegExp(`${startRule}(-?\\d+)\\.(\\d{2})(\\d+[A-Z]?)\\s*R(?=[A-Za-z]|\\s|$)`, 'g');

/**
 * The warning of a box whose printed text, as read, is not one amount in
 * the order its digits stand: its digit groups were joined out of their
 * order, so the figure was not read as printed whatever the sums say.
 */
export function notOneAmountWarning(code: string, printed: string): string {
  return `Box ${code} as read ("${printed}") is not one amount in the order its digits stand, so it was not read as printed. Check it against the PDF before importing.`;
}

const notOneAmountPattern = /^Box (\d+A?) as read \(".*"\) is not one amount in the order its digits stand, so it was not read as printed\./;

/** The box a warning says was not read as one amount, else null. */
export function notOneAmountBox(warning: string): string | null {
  return notOneAmountPattern.exec(warning)?.[1] ?? null;
}

class BoxStore {
  /** Whether a box was stored from text that is not one amount in order. */
  notOneAmount = false;

  constructor(
    readonly values: Vat201Values,
    private readonly warnings: Warnings,
  ) {}

  /** Stores the amount `printed` reads as, when it reads as one; `printed` null for an amount made from a run-together figure. */
  store(boxCode: string, printed: string | null, value: number | null = printed === null ? null : parsePrintedAmount(printed)): void {
    if (value === null) return;
    const box = boxDefinition(boxCode);
    if (!box) return;
    const field: Vat201BoxField = box.field;
    const held = this.values[field];
    if (held === null) {
      this.values[field] = value;
      if (printed !== null && !readsAsOneAmount(printed)) {
        this.notOneAmount = true;
        this.warnings.addOnce(notOneAmountWarning(box.code, collapsed(printed.replace(/[\u00a0\u202f]/g, ' '))));
      }
      return;
    }
    if (!amountsAgree(held, value)) {
      this.warnings.addOnce(`Box ${box.code} appears more than once with different amounts; the first amount was retained for review.`);
    }
  }
}

function readBoxLines(text: string, boxes: BoxStore): void {
  const kept: string[] = [];
  for (const raw of text.replace(/\u00a0/g, ' ').split(/\r\n|\r|\n/)) {
    const line = raw.trim();
    if (line === '') continue;
    let done = false;
    for (const shape of wholeLineShapes) {
      const m = shape.pattern.exec(line);
      if (!m) continue;
      const [boxCode, token] = shape.codeFirst ? [m[1]!, m[2]!] : [m[2]!, m[1]!];
      boxes.store(boxCode, token);
      done = true;
      break;
    }
    if (done) continue;
    const litres = litreLine.exec(line);
    if (litres) boxes.store(litres[2]!, litres[1]!);
    kept.push(line);
  }
  for (const line of kept) {
    // Both searches capture the amount first and the box code second.
    for (const search of inLineSearches) {
      for (const m of line.matchAll(search)) boxes.store(m[2]!, m[1]!);
    }
  }
  for (const m of text.matchAll(runTogether)) {
    const sign = m[1]!.startsWith('-') ? -1 : 1;
    const value = Number(`${m[1]!.replace('-', '')}.${m[2]}`);
    boxes.store(m[3]!, null, value === 0 ? 0 : sign * value);
  }
}

// ---- The reading ---------------------------------------------------------------------------

const requiredFields: readonly [keyof Vat201Values, string][] = [
  ['taxPeriod', 'tax period'],
  ['vatNumber', 'VAT number'],
  ['standardRateSuppliesBox1', 'box 1'],
  ['standardRateOutputTaxBox4', 'box 4'],
  ['totalOutputTaxBox13', 'box 13'],
  ['capitalGoodsInputBox14', 'box 14'],
  ['otherGoodsInputBox15', 'box 15'],
  ['totalInputTaxBox19', 'box 19'],
  ['vatPayableRefundableBox20', 'box 20'],
  ['totalPayableRefundableBox38', 'box 38'],
];

const dieselBoxes = ['21', '22', '23', '24', '25'] as const;

function unreadable(): Vat201Reading {
  return { values: emptyVat201Values(), warnings: [unreadablePdfMessage], readable: false, confidence: 'low' };
}

/** The warning of a Box 4 that is neither 15/115 nor 15% of Box 1 as read. */
export const box4ShareWarning =
  'Box 4 as read is not the VAT in Box 1 as read (15/115 of it), so one of the two was not read as printed. Check them against the PDF before importing.';

/**
 * What the return's own arithmetic says against the values read: each box
 * total that differs from its boxes, and a Box 4 that is neither 15/115 of
 * Box 1 nor 15% of it (the VAT-exclusive capture the relationships name).
 */
export function boxArithmeticWarnings(values: Vat201Values): string[] {
  const out: string[] = [];
  for (const r of checkBoxRelationships(values).relationships) {
    if (r.status !== 'breaks' || r.difference === null) continue;
    out.push(`The return's own boxes do not add up as read (${r.description.replace(/\.$/, '')}): Box ${r.totalBox} differs by ${r.difference.toFixed(2)}. Check the figures against the PDF before importing.`);
  }
  const box1 = values.standardRateSuppliesBox1;
  const box4 = values.standardRateOutputTaxBox4;
  if (typeof box1 === 'number' && typeof box4 === 'number' && box1 !== 0) {
    const inclusive = Math.round(((box1 * vatRate) / (1 + vatRate)) * 100) / 100;
    const exclusive = Math.round(box1 * vatRate * 100) / 100;
    if (!amountsAgree(box4, inclusive) && !amountsAgree(box4, exclusive)) {
      out.push(box4ShareWarning);
    }
  }
  return out;
}

/** The return's values, warnings and confidence from its extracted text; never throws. */
export function parseVat201Text(extracted: string | null | undefined): Vat201Reading {
  try {
    return read(extracted ?? '');
  } catch {
    return unreadable();
  }
}

function read(extracted: string): Vat201Reading {
  const text = extracted.trim();
  if (text.length < minimumTextLength || !recognised(text)) return unreadable();
  const values = emptyVat201Values();
  const warnings = new Warnings();

  values.taxPeriod = readTaxPeriod(text);
  if (values.taxPeriod === null) warnings.add('Tax period could not be read from the VAT201 text.');
  const numbers = readVatNumbers(text);
  values.vatNumber = numbers[0] ?? null;
  if (numbers.length === 0) warnings.add('VAT number could not be read from the VAT201 text.');
  if (numbers.length > 1) {
    warnings.add(`More than one VAT number was found (${numbers.join(', ')}); confirm the correct vendor before importing.`);
  }
  values.tradingName = readTradingName(text);
  values.declarationDate = readDeclarationDate(text);
  values.paymentReference = readPaymentReference(text);

  const boxes = new BoxStore(values, warnings);
  readBoxLines(text.replace(/[\u2212\ufe63\uff0d]/g, '-'), boxes);

  if (/DIESEL REFUND/i.test(text)) {
    const blank = dieselBoxes.filter((c) => values[boxDefinition(c)!.field] === null);
    if (blank.length > 0) {
      const one = blank.length === 1;
      warnings.add(
        `Diesel refund section is present but ${one ? 'box' : 'boxes'} ${blank.join(', ')} ${one ? 'is' : 'are'} blank or could not be extracted. Review the source; blank values were not changed to zero.`,
      );
    }
  }

  let missing = false;
  for (const [field, name] of requiredFields) {
    if (values[field] === null) {
      missing = true;
      warnings.add(`Could not parse ${name} from VAT201.`);
    }
  }
  // A box whose text is not one amount in the order its digits stand was
  // not read as printed, whichever box it is: never high. A return whose own
  // boxes do not add up was not read as printed either (a digit group lost,
  // one misread that the form of its text does not show): the sums are the
  // second check.
  const arithmeticBreaks = boxArithmeticWarnings(values);
  for (const warning of arithmeticBreaks) warnings.add(warning);
  const misread = boxes.notOneAmount || arithmeticBreaks.length > 0;
  const confidence: Confidence = missing || misread ? 'low' : warnings.list.length > 0 ? 'medium' : 'high';
  return { values, warnings: warnings.list, readable: true, confidence };
}
