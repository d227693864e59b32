// A trade debtor's balance confirmation letter: the guard that says when a
// letter may be prepared, the one-party PDF (A4 portrait, laid out in
// points), and the prepare action that saves, exports and then records the
// drafting time. Preparing a letter sends nothing and completes no test.

import { PDFDocument, StandardFonts, rgb, type PDFFont, type PDFImage, type PDFPage } from 'pdf-lib';

import { groupedDecimalText } from '@ledvik/ui-shared/decimal';

import type { PartyWork, TradePaper } from '../rules/document';
import { tradeParties, type Party } from '../rules/sampleSelection';
import { isCurrencyCode, reportCurrencyConflicts } from '../rules/tieOut';
import { exactCents } from '../../paper/trialBalanceLines';
import { centsText } from '../../paper/amounts';

export const notKnown = 'Not known. To be confirmed with the client.';

export const guardTexts = {
  currency:
    'Resolve party identity and row/report currency conflicts in retained ageing data before exporting. No currency conversion or relabelling is permitted.',
  report: 'A confirmation draft needs a reconciled debtor report with a known date and currency.',
  identity: 'Resolve the confirmation party identity and amount against the current source before preparing a PDF.',
  address: 'Enter the addressee, delivery address and auditor reply address.',
} as const;

const shownTexts: Readonly<Record<string, string>> = {
  [guardTexts.report]: 'This letter cannot be prepared yet. The age analysis needs a known date and currency.',
  [guardTexts.currency]: 'This letter cannot be prepared yet. A balance currency does not match the report.',
  [guardTexts.identity]: "This letter cannot be prepared yet. Settle this party's name and amount on the age analysis first.",
  [guardTexts.address]: 'Enter who the letter goes to, where it is sent, and where the reply comes back.',
};

/** A guard reason as the screen shows it. */
export const shownReason = (reason: string): string => shownTexts[reason] ?? reason;

/** The letter's currency: the scope's code, else the report's; null when neither agrees everywhere. */
function letterCurrency(paper: TradePaper): string | null {
  const code = paper.scope.currency;
  const report = paper.source?.report;
  if (!isCurrencyCode(code) || !report) return null;
  if (isCurrencyCode(report.currency) && report.currency !== code) return null;
  if (report.records.some((r) => isCurrencyCode(r.currency) && r.currency !== code)) return null;
  return code;
}

/** An empty text when the letter may be prepared, else the first blocking reason. */
export function checkConfirmationReady(paper: TradePaper, party: Party, work: PartyWork): string {
  const report = paper.source?.report;
  if (report && reportCurrencyConflicts(report)) return guardTexts.currency;
  const ready =
    paper.kind === 'debtors' &&
    report !== undefined &&
    report.status === 'reconciled' &&
    report.side === 'receivables' &&
    typeof report.as_of === 'string' &&
    report.as_of === paper.yearEnd &&
    exactCents(party.total) !== null &&
    letterCurrency(paper) !== null;
  if (!ready) return guardTexts.report;
  const current = tradeParties(paper).find((p) => p.id === party.id);
  if (
    !current ||
    party.flags.includes('Identity / amount review') ||
    current.flags.includes('Identity / amount review') ||
    party.code.trim() === '' ||
    party.name.trim() === '' ||
    current.code !== party.code ||
    current.name !== party.name ||
    current.total !== party.total
  ) {
    return guardTexts.identity;
  }
  const c = work.confirmation;
  if (c.addressee.trim() === '' || c.address.trim() === '' || c.replyTo.trim() === '') return guardTexts.address;
  return '';
}

/** "<currency> <-><digits with comma groups>.<two decimals>". */
export function letterBalance(currency: string, total: string): string {
  const cents = exactCents(total)!;
  return `${currency} ${groupedDecimalText(centsText(cents), { separator: ',', places: 2 })}`;
}

// ---- Drawing ----------------------------------------------------------------------

const pageWidth = 595.28;
const pageHeight = 841.89;
const margin = 48;
const contentWidth = 499.28;
const top = 790;
const bottom = 52;

const colour = {
  navy: rgb(15 / 255, 27 / 255, 45 / 255),
  teal: rgb(20 / 255, 184 / 255, 166 / 255),
  pale: rgb(239 / 255, 244 / 255, 247 / 255),
  ink: rgb(23 / 255, 32 / 255, 42 / 255),
  muted: rgb(82 / 255, 96 / 255, 109 / 255),
  white: rgb(1, 1, 1),
};

/** The text wrapped word by word to `width` points; a word longer than a line is broken. */
export function wrapText(text: string, font: PDFFont, size: number, width: number): string[] {
  const lines: string[] = [];
  for (const paragraph of text.split('\n')) {
    let line = '';
    for (const word of paragraph.split(/\s+/).filter((w) => w !== '')) {
      const candidate = line === '' ? word : `${line} ${word}`;
      if (font.widthOfTextAtSize(candidate, size) <= width) {
        line = candidate;
        continue;
      }
      if (line !== '') lines.push(line);
      let rest = word;
      while (font.widthOfTextAtSize(rest, size) > width && rest.length > 1) {
        let cut = rest.length - 1;
        while (cut > 1 && font.widthOfTextAtSize(rest.slice(0, cut), size) > width) cut -= 1;
        lines.push(rest.slice(0, cut));
        rest = rest.slice(cut);
      }
      line = rest;
    }
    lines.push(line);
  }
  return lines;
}

// Standard fonts carry WinAnsi only: a character outside it is shown as "?"; line breaks stay.
const winAnsi = (text: string, font: PDFFont): string =>
  [...text]
    .map((ch) => {
      if (ch === '\n') return ch;
      try {
        font.encodeText(ch);
        return ch;
      } catch {
        return '?';
      }
    })
    .join('');

interface Fonts {
  body: PDFFont;
  bold: PDFFont;
  serif: PDFFont;
}

class Writer {
  page: PDFPage;
  y = top;
  constructor(
    private readonly doc: PDFDocument,
    private readonly fonts: Fonts,
  ) {
    this.page = doc.addPage([pageWidth, pageHeight]);
  }

  /** Room for a block of `height` points, starting a continuation page when it would pass the bottom. */
  room(height: number): void {
    if (this.y - height >= bottom) return;
    this.page = this.doc.addPage([pageWidth, pageHeight]);
    this.y = top;
    this.text('BALANCE CONFIRMATION — CONTINUED', margin, this.fonts.bold, 8.5, colour.navy);
    this.y -= 20;
  }

  text(text: string, x: number, font: PDFFont, size: number, color = colour.ink, y = this.y): void {
    this.page.drawText(winAnsi(text, font), { x, y, font, size, color });
  }

  /** Wrapped lines, line height size + 4, each line on a page with room for it. */
  paragraph(text: string, font: PDFFont, size: number, after: number, color = colour.ink): void {
    for (const line of wrapText(winAnsi(text, font), font, size, contentWidth)) {
      this.room(size + 4);
      this.text(line, margin, font, size, color);
      this.y -= size + 4;
    }
    this.y -= after;
  }

  band(label: string): void {
    this.room(32);
    this.page.drawRectangle({ x: margin, y: this.y - 22, width: contentWidth, height: 22, color: colour.navy });
    this.text(label, margin + 10, this.fonts.bold, 9, colour.white, this.y - 15);
    this.y -= 32;
  }

  labelled(label: string, value: string): void {
    const lines = wrapText(winAnsi(value, this.fonts.body), this.fonts.body, 11, contentWidth - 168);
    const height = Math.max(18, 15 * lines.length + 4);
    this.room(height);
    this.text(label, margin, this.fonts.bold, 9, colour.muted, this.y - 11);
    lines.forEach((line, i) => this.text(line, margin + 160, this.fonts.body, 11, colour.ink, this.y - 11 - 15 * i));
    this.y -= height;
  }
}

/** The letter's PDF bytes, or the guard's reason. */
export async function buildConfirmationPdf(
  paper: TradePaper,
  party: Party,
  work: PartyWork,
  logoPng: Uint8Array,
): Promise<{ ok: true; bytes: Uint8Array } | { ok: false; message: string }> {
  const reason = checkConfirmationReady(paper, party, work);
  if (reason !== '') return { ok: false, message: reason };
  const report = paper.source!.report;
  const currency = letterCurrency(paper)!;
  const balance = letterBalance(currency, party.total);

  const doc = await PDFDocument.create();
  doc.setTitle(`${party.code} balance confirmation`);
  doc.setAuthor('Ledvik Audit');
  doc.setSubject(`Trade debtors balance confirmation as at ${paper.yearEnd}`);
  const fonts: Fonts = {
    body: await doc.embedFont(StandardFonts.Helvetica),
    bold: await doc.embedFont(StandardFonts.HelveticaBold),
    serif: await doc.embedFont(StandardFonts.TimesRoman),
  };
  const logo: PDFImage = await doc.embedPng(logoPng);
  const w = new Writer(doc, fonts);

  // The heading: logo, client name (two lines at most), product line, teal rule.
  w.page.drawImage(logo, { x: margin, y: w.y - 42 + 12, width: 42, height: 42 });
  const nameLines = wrapText(winAnsi(paper.client, fonts.serif), fonts.serif, 16, contentWidth - 58).slice(0, 2);
  nameLines.forEach((line, i) => w.text(line, margin + 54, fonts.serif, 16, colour.navy, w.y - 18 * i));
  w.text('Ledvik Audit', margin + 54, fonts.body, 8.5, colour.muted, w.y - 18 * nameLines.length);
  w.y -= Math.max(56, 28 + 18 * nameLines.length);
  w.page.drawLine({ start: { x: margin, y: w.y }, end: { x: margin + contentWidth, y: w.y }, thickness: 1.5, color: colour.teal });
  w.y -= 28;

  w.band('BALANCE CONFIRMATION');
  const c = work.confirmation;
  w.paragraph(`To: ${c.addressee}`, fonts.bold, 12, 0);
  w.paragraph(c.address, fonts.body, 11, 6);
  w.labelled('Account', `${party.code} — ${party.name}`);
  w.labelled('Year end', paper.yearEnd);
  w.labelled('Working-paper reference', paper.reference.trim() === '' ? 'Not supplied' : paper.reference);
  w.labelled('Working paper', 'Trade debtors');

  w.room(68);
  w.page.drawRectangle({ x: margin, y: w.y - 52, width: contentWidth, height: 52, color: colour.pale });
  w.text('Balance on the age analysis', margin + 12, fonts.bold, 8.5, colour.muted, w.y - 18);
  w.text(balance, margin + 12, fonts.serif, 16, colour.navy, w.y - 40);
  w.y -= 68;

  w.paragraph(`As at ${String(report.as_of)}, the entity's ageing lists a signed balance of ${balance}.`, fonts.body, 11, 8);
  w.paragraph(
    'Please confirm the balance directly to the auditor, or detail any differences and supporting information. A reply is requested even if you disagree.',
    fonts.body,
    11,
    8,
  );
  w.paragraph(`Reply directly to: ${c.replyTo}`, fonts.bold, 11, 14);

  w.band('REPLY');
  for (const label of ['Respondent name / role', 'Confirmed balance / currency', 'Differences and explanation', 'Signature and response date']) {
    w.room(26);
    w.text(label, margin, fonts.body, 9, colour.muted, w.y - 12);
    w.page.drawLine({ start: { x: margin + 190, y: w.y - 14 }, end: { x: margin + contentWidth, y: w.y - 14 }, thickness: 0.6, color: colour.navy });
    w.y -= 26;
  }
  w.y -= 8;
  w.paragraph('Prepared for auditor review. Creating this PDF does not send it, record receipt, verify the response or complete testing.', fonts.body, 8, 2, colour.muted);
  w.paragraph(`Source ageing: ${paper.source!.name}`, fonts.body, 8, 0, colour.muted);

  const pages = doc.getPages();
  pages.forEach((page, i) => {
    const text = `Page ${i + 1} of ${pages.length}`;
    page.drawText(text, { x: pageWidth - margin - fonts.body.widthOfTextAtSize(text, 8), y: 28, font: fonts.body, size: 8, color: colour.muted });
  });
  return { ok: true, bytes: await doc.save() };
}

// ---- Preparing a letter -----------------------------------------------------------

/** What the prepare action needs of the window: its save routine and the export command. */
export interface LetterOperations {
  /** Saves the paper; the saved paper and its token, or the refusal already shown. */
  save(paper: TradePaper, token: string): Promise<{ ok: true; paper: TradePaper; token: string } | { ok: false; message: string }>;
  /** Exports bytes under the suggested name; cancelled when the user closed the dialog. */
  exportFile(name: string, bytes: Uint8Array): Promise<{ ok: true } | { ok: false; cancelled: true } | { ok: false; cancelled: false; message: string }>;
  logo(): Promise<Uint8Array>;
  now(): string;
}

export type PrepareOutcome = { paper: TradePaper; token: string; message: string; saved: boolean };

/** Saves, builds from the saved paper, exports, then records the drafting time with the first save's token. */
export async function prepareConfirmation(paper: TradePaper, token: string, partyId: string, ops: LetterOperations): Promise<PrepareOutcome> {
  const first = await ops.save(paper, token);
  if (!first.ok) return { paper, token, message: first.message, saved: false };
  const saved = first.paper;
  const party = tradeParties(saved).find((p) => p.id === partyId);
  const work = saved.work[partyId];
  if (!party || !work) return { paper: saved, token: first.token, message: 'The confirmation party is absent from the saved paper.', saved: true };
  const built = await buildConfirmationPdf(saved, party, work, await ops.logo());
  if (!built.ok) return { paper: saved, token: first.token, message: shownReason(built.message), saved: true };
  const exported = await ops.exportFile(`${saved.client}-${saved.yearEnd}-debtor-${party.code}.pdf`, built.bytes);
  if (!exported.ok) {
    const message = exported.cancelled
      ? 'Confirmation export cancelled. Paper saved; drafting metadata unchanged.'
      : `Confirmation export failed; the paper was saved and drafting metadata was unchanged. ${exported.message}`;
    return { paper: saved, token: first.token, message, saved: true };
  }
  const drafted: TradePaper = {
    ...saved,
    work: { ...saved.work, [partyId]: { ...work, confirmation: { ...work.confirmation, draftedAt: ops.now() } } },
  };
  const second = await ops.save(drafted, first.token);
  if (!second.ok) {
    return {
      paper: drafted,
      token: first.token,
      message: `PDF exported, but its drafting record could not be saved. It remains unsaved in this window; retry Save paper. ${second.message}`,
      saved: false,
    };
  }
  return { paper: second.paper, token: second.token, message: 'Confirmation PDF exported and drafting record saved. Sending and receipt remain separate.', saved: true };
}
