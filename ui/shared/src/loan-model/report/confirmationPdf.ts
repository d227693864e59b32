// The confirmation letter as an A4 PDF in the standard fonts: the entity's
// header, the rows of the confirmation model, the two responses with lines for
// the differences, the limitation and the two signature blocks, and a footer
// with page numbers on every page. Widths come from the fonts' own measures.

import { PDFDocument, StandardFonts, rgb, type PDFFont, type PDFImage, type PDFPage, type RGB } from 'pdf-lib';
import { base64ToBytes } from '../../bytes/base64';
import { brandMarkPng128 } from '../../workbook/brandMark';
import { formatCents } from '../money';
import type { ConfirmationModel } from './confirmation';

const pageWidth = 595.28;
const pageHeight = 841.89;
const margin = 44;
const contentWidth = pageWidth - 2 * margin;
const top = 798;
const bottomLimit = 54;
const signatureLimit = 40;

const colour = (r: number, g: number, b: number): RGB => rgb(r / 255, g / 255, b / 255);
const navy = colour(15, 27, 45);
const teal = colour(20, 184, 166);
const warm = colour(239, 244, 247);
const border = colour(203, 213, 225);
const text = colour(23, 32, 42);
const muted = colour(82, 96, 109);
const white = colour(255, 255, 255);

export const continuedHeading = 'LOAN BALANCE CONFIRMATION \u2014 CONTINUED';

/**
 * The lines a text takes at a width: carriage returns become line feeds, each
 * paragraph is filled greedily word by word, a word wider than the line is
 * broken between characters, and an empty paragraph is an empty line.
 */
export function wrapPdfText(value: string, measure: (text: string) => number, width: number): string[] {
  const lines: string[] = [];
  for (const paragraph of value.replace(/\r\n?/g, '\n').split('\n')) {
    const words = paragraph.split(/\s+/).filter((w) => w !== '');
    if (words.length === 0) {
      lines.push('');
      continue;
    }
    let line = '';
    const place = (word: string) => {
      const candidate = line === '' ? word : `${line} ${word}`;
      if (measure(candidate) <= width) {
        line = candidate;
        return;
      }
      if (line !== '') lines.push(line);
      line = '';
      if (measure(word) <= width) {
        line = word;
        return;
      }
      // A word wider than the line goes character by character.
      let piece = '';
      for (const ch of word) {
        if (piece !== '' && measure(piece + ch) > width) {
          lines.push(piece);
          piece = '';
        }
        piece += ch;
      }
      line = piece;
    };
    for (const word of words) place(word);
    lines.push(line);
  }
  return lines;
}

interface Face {
  font: PDFFont;
  known: Set<number>;
}

class Letter {
  readonly pages: PDFPage[] = [];
  page!: PDFPage;
  y = top;

  constructor(
    private readonly doc: PDFDocument,
    private readonly faces: { body: Face; bold: Face; serif: Face },
    private readonly dateLabel: string,
  ) {}

  /** The text with every character the standard font cannot encode shown as a question mark. */
  plain(face: Face, value: string): string {
    let out = '';
    for (const ch of value) out += ch === '\n' || face.known.has(ch.codePointAt(0)!) ? ch : '?';
    return out;
  }

  lines(face: Face, value: string, size: number, width: number): string[] {
    return wrapPdfText(this.plain(face, value), (t) => face.font.widthOfTextAtSize(t, size), width);
  }

  newPage(continued: boolean): void {
    this.page = this.doc.addPage([pageWidth, pageHeight]);
    this.pages.push(this.page);
    this.y = top;
    if (!continued) return;
    const { bold, body } = this.faces;
    this.page.drawText(continuedHeading, { x: margin, y: this.y, size: 8.5, font: bold.font, color: navy });
    const date = this.plain(body, this.dateLabel);
    const width = body.font.widthOfTextAtSize(date, 8.5);
    this.page.drawText(date, { x: margin + contentWidth - width, y: this.y, size: 8.5, font: body.font, color: muted });
    this.page.drawLine({ start: { x: margin, y: this.y - 8 }, end: { x: margin + contentWidth, y: this.y - 8 }, thickness: 0.7, color: teal });
    this.y -= 27;
  }

  reserve(need: number, limit = bottomLimit): void {
    if (this.y - need < limit) this.newPage(true);
  }

  header(entityName: string, logo: PDFImage): void {
    const { serif, body } = this.faces;
    this.page.drawImage(logo, { x: margin, y: this.y - 43, width: 46, height: 46 });
    const names = this.lines(serif, entityName, 15, contentWidth - 64).slice(0, 3);
    names.forEach((line, i) => {
      this.page.drawText(line, { x: 106, y: this.y - 12 - 17 * i, size: 15, font: serif.font, color: navy });
    });
    this.page.drawText('Loan Book', { x: 106, y: this.y - 12 - 17 * (names.length - 1) - 14, size: 8.5, font: body.font, color: muted });
    this.y -= Math.max(62, 38 + 17 * Math.min(2, names.length - 1));
  }

  band(title: string): void {
    this.reserve(31);
    this.page.drawRectangle({ x: margin, y: this.y - 21, width: contentWidth, height: 21, color: navy });
    this.page.drawText(this.plain(this.faces.bold, title), { x: margin + 9, y: this.y - 14, size: 8.5, font: this.faces.bold.font, color: white });
    this.y -= 31;
  }

  paragraph(value: string, face: Face, size: number, lineHeight: number, after: number, color: RGB, x = margin, width = contentWidth): void {
    const lines = this.lines(face, value, size, width);
    this.reserve(lines.length * lineHeight + after);
    lines.forEach((line, i) => {
      this.page.drawText(line, { x, y: this.y - size - i * lineHeight, size, font: face.font, color });
    });
    this.y -= lines.length * lineHeight + after;
  }

  /** A labelled row; one taller than what is left of a page goes on over the next pages. */
  row(label: string, value: string): void {
    const { bold, body } = this.faces;
    const labels = this.lines(bold, label, 8.2, 146 - 12);
    let values = this.lines(body, value, 9.2, contentWidth - 158);
    let first = true;
    for (;;) {
      const wanted = Math.max(values.length, first ? labels.length : 0);
      const height = wanted * 11.2 + 5;
      if (this.y - height < bottomLimit) {
        const fits = Math.floor((this.y - bottomLimit - 5) / 11.2);
        // Too little room for even a few lines: the row starts on the next page.
        if (fits < Math.max(3, first ? labels.length : 1)) {
          this.newPage(true);
          continue;
        }
        this.rowPart(first ? labels : [], values.slice(0, fits), fits * 11.2 + 5);
        values = values.slice(fits);
        first = false;
        this.newPage(true);
        continue;
      }
      this.rowPart(first ? labels : [], values, height);
      return;
    }
  }

  private rowPart(labels: string[], values: string[], height: number): void {
    const { bold, body } = this.faces;
    this.page.drawRectangle({ x: margin, y: this.y - height, width: 146, height, color: warm });
    labels.forEach((line, i) => {
      this.page.drawText(line, { x: margin + 6, y: this.y - 10 - i * 11.2, size: 8.2, font: bold.font, color: muted });
    });
    values.forEach((line, i) => {
      this.page.drawText(line, { x: margin + 158, y: this.y - 10 - i * 11.2, size: 9.2, font: body.font, color: text });
    });
    this.page.drawLine({ start: { x: margin, y: this.y - height }, end: { x: margin + contentWidth, y: this.y - height }, thickness: 0.35, color: border });
    this.y -= height;
  }

  response(value: string): void {
    const { body } = this.faces;
    const lines = this.lines(body, value, 9.2, contentWidth - 18);
    const height = Math.max(16, lines.length * 11.5);
    this.reserve(height);
    this.page.drawRectangle({ x: margin, y: this.y - 9, width: 8, height: 8, borderColor: text, borderWidth: 0.7 });
    lines.forEach((line, i) => {
      this.page.drawText(line, { x: margin + 18, y: this.y - 8 - i * 11.5, size: 9.2, font: body.font, color: text });
    });
    this.y -= height;
  }

  blankLine(): void {
    this.reserve(16);
    this.page.drawLine({ start: { x: margin, y: this.y - 16 }, end: { x: margin + contentWidth, y: this.y - 16 }, thickness: 0.45, color: border });
    this.y -= 16;
  }

  space(points: number): void {
    this.y -= points;
  }

  signature(heading: string, party: string): void {
    const { bold, body } = this.faces;
    const headings = this.lines(bold, `${heading}: ${party}`, 9.2, contentWidth);
    const headingStep = headings.length * 11.5 + 26;
    this.reserve(headingStep + 24 + 32 + 13 + 6, signatureLimit);
    headings.forEach((line, i) => {
      this.page.drawText(line, { x: margin, y: this.y - 9.2 - i * 11.5, size: 9.2, font: bold.font, color: navy });
    });
    this.y -= headingStep;
    const half = (contentWidth - 26) / 2;
    const pair = (left: string, right: string) => {
      for (const [x, label] of [[margin, left], [margin + half + 26, right]] as const) {
        this.page.drawLine({ start: { x, y: this.y }, end: { x: x + half, y: this.y }, thickness: 0.6, color: text });
        this.page.drawText(label, { x, y: this.y - 10, size: 7.5, font: body.font, color: muted });
      }
    };
    pair('Name', 'Capacity');
    this.y -= 24 + 32;
    pair('Signature', 'Date');
    this.y -= 13 + 6;
  }

  footers(): void {
    const { body } = this.faces;
    const total = this.pages.length;
    this.pages.forEach((page, i) => {
      page.drawLine({ start: { x: margin, y: 39 }, end: { x: margin + contentWidth, y: 39 }, thickness: 0.35, color: border });
      const centre = `Page ${i + 1} of ${total}`;
      const size = 7.5;
      page.drawText('Loan balance confirmation', { x: margin, y: 26, size, font: body.font, color: muted });
      page.drawText(centre, { x: margin + (contentWidth - body.font.widthOfTextAtSize(centre, size)) / 2, y: 26, size, font: body.font, color: muted });
      page.drawText('Loan Book', { x: margin + contentWidth - body.font.widthOfTextAtSize('Loan Book', size), y: 26, size, font: body.font, color: muted });
    });
  }
}

/** The letter's money text: R and the amount with a blank between thousands. */
export const letterMoney = (cents: bigint): string => `R ${formatCents(cents)}`;

export async function buildLoanConfirmationPdf(model: ConfirmationModel): Promise<Uint8Array> {
  const doc = await PDFDocument.create();
  const face = async (name: StandardFonts): Promise<Face> => {
    const font = await doc.embedFont(name);
    return { font, known: new Set(font.getCharacterSet()) };
  };
  const faces = { body: await face(StandardFonts.Helvetica), bold: await face(StandardFonts.HelveticaBold), serif: await face(StandardFonts.TimesRoman) };
  const stamp = new Date(model.generatedAt);
  doc.setTitle(`${model.loanReference} loan balance confirmation`);
  doc.setSubject(`Loan balance confirmation as at ${model.reportingDateLabel}`);
  doc.setAuthor('Loan Book');
  doc.setCreator('Loan Book');
  doc.setProducer('Loan Book');
  doc.setCreationDate(stamp);
  doc.setModificationDate(stamp);
  const logo = await doc.embedPng(base64ToBytes(brandMarkPng128) ?? new Uint8Array(0));

  const letter = new Letter(doc, faces, model.reportingDateLabel);
  letter.newPage(false);
  letter.header(model.entityName, logo);
  letter.band('LOAN BALANCE CONFIRMATION');
  letter.paragraph(`Reporting date: ${model.reportingDateLabel}`, faces.bold, 10, 13, 13, text);
  letter.paragraph(model.introduction, faces.body, 9.5, 12.5, 12, text);
  for (const row of model.rows) letter.row(row.label, row.kind === 'money' ? letterMoney(row.cents ?? 0n) : row.value);
  letter.space(8);
  letter.band('CONFIRMATION RESPONSE');
  letter.response(model.agreementResponse);
  letter.response(model.disagreementResponse);
  for (let i = 0; i < model.disagreementLineCount; i += 1) letter.blankLine();
  letter.space(4);
  letter.paragraph(model.limitation, faces.body, 8, 10.5, 0, muted);
  letter.space(4);
  letter.band('SIGNATURES');
  for (const block of model.signatures) letter.signature(block.heading, block.party);
  letter.footers();
  return doc.save({ useObjectStreams: false });
}
