import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { incompleteInterest } from '../balances';
import { buildConfirmationModel, confirmationFileName, type ConfirmationModel } from './confirmation';
import { buildLoanConfirmationPdf, continuedHeading, wrapPdfText } from './confirmationPdf';
import { brokenLoan, generatedAt, karoo, packStore, reportingDate } from './packFixture.test-support';

const confirm = (loanId: string, store = packStore()) => buildConfirmationModel(store, karoo.id, loanId, reportingDate, generatedAt);

/** Runs a poppler tool on the PDF bytes and answers what it printed. */
function poppler(tool: 'pdftotext' | 'pdfinfo', bytes: Uint8Array, ...args: string[]): string {
  const folder = mkdtempSync(join(tmpdir(), 'loan-letter-'));
  try {
    const file = join(folder, 'letter.pdf');
    writeFileSync(file, bytes);
    return execFileSync(tool, tool === 'pdftotext' ? [...args, file, '-'] : [...args, file], { encoding: 'utf8' });
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

describe('the confirmation model', () => {
  it.each([
    ['smith', 9, 'Smith Medical Practice owes Karoo Holdings (Pty) Ltd', ['Entity', 'Counterparty', 'Loan reference']],
    ['bank', 11, 'Karoo Holdings (Pty) Ltd owes Zebra Bank', ['Entity', 'Entity registration', 'Counterparty', 'Counterparty registration', 'Loan reference']],
  ])('%s: %i rows, "%s"', (loanId, rowCount, statement, firstLabels) => {
    const store = loanId === 'smith' ? packStore((s) => ({ ...s, entities: s.entities.map((e) => ({ ...e, registrationNumber: null })) })) : packStore();
    const model = confirm(loanId, store);
    expect(model.rows).toHaveLength(rowCount);
    expect(model.rows.map((r) => r.label)).toEqual([
      ...firstLabels, 'Direction', 'Balance at reporting date', 'Interest', 'Interest mechanics', 'Repayment', 'Security',
    ]);
    expect(model.directionStatement).toBe(statement);
    expect(model.introduction).toBe(
      `Please confirm that, to the best of the signatories\u2019 knowledge, the balance below and the recorded material terms are complete and correct as at 28 February 2026. The recorded direction is that ${statement}.`,
    );
    expect(model.rows.find((r) => r.kind === 'money')).toMatchObject({ label: 'Balance at reporting date', cents: model.balanceCents });
  });

  it('carries the pack\u2019s balance and labels and names its files by the loan', () => {
    const model = confirm('smith');
    expect(model).toMatchObject({
      loanReference: '-Dr Smith', filenameStem: 'dr-smith', entityRegistration: '2010/123456/07', counterpartyRegistration: 'Not recorded',
      directionLabel: 'Loan receivable', rateLabel: '10% per annum', reportingDateLabel: '28 February 2026', disagreementLineCount: 3,
    });
    expect(model.signatures).toEqual([
      { heading: 'For the entity', party: 'Karoo Holdings (Pty) Ltd' },
      { heading: 'For the counterparty', party: 'Smith Medical Practice' },
    ]);
    expect([confirmationFileName(model, 'xlsx'), confirmationFileName(model, 'pdf')]).toEqual([
      'dr-smith-confirmation-2026-02-28.xlsx', 'dr-smith-confirmation-2026-02-28.pdf',
    ]);
  });

  it.each([
    ['a generated-at that is no time stamp', packStore(), 'smith', 'x', 'The confirmation generated-at timestamp is invalid.'],
    ['an impossible time stamp', packStore(), 'smith', '2026-02-30T10:00:00Z', 'The confirmation generated-at timestamp is invalid.'],
    ['an archived loan', packStore((s) => ({ ...s, loans: s.loans.map((l) => (l.id === 'smith' ? { ...l, archived: { archivedAt: generatedAt, reason: 'Repaid' } } : l)) })), 'smith', generatedAt,
      'The selected loan is not part of this reporting entity.'],
    ['a loan of the other entity', packStore(), 'elsewhere', generatedAt, 'The selected loan is not part of this reporting entity.'],
    ['a loan that cannot calculate', packStore((s) => ({ ...s, loans: [...s.loans, brokenLoan] })), 'broken', generatedAt, `The confirmation was not generated: ${incompleteInterest}`],
  ])('refuses %s', (_, store, loanId, stamp, message) => {
    expect(() => buildConfirmationModel(store, karoo.id, loanId, reportingDate, stamp)).toThrow(message);
  });
});

describe('wrapping letter text', () => {
  const measure = (t: string) => t.length; // one point a character
  it.each([
    ['one two three four', 9, ['one two', 'three', 'four']],
    ['a\r\nb\rc', 9, ['a', 'b', 'c']],
    ['first\n\nthird', 9, ['first', '', 'third']],
    ['abcdefghijkl xy', 5, ['abcde', 'fghij', 'kl xy']],
  ])('%j at %i', (value, width, lines) => {
    expect(wrapPdfText(value, measure, width)).toEqual(lines);
  });
});

describe('the PDF letter', () => {
  it('is titled for the loan, lists the rows and puts Name and Capacity before Signature and Date', async () => {
    const model = confirm('bank');
    const bytes = await buildLoanConfirmationPdf(model);
    const info = poppler('pdfinfo', bytes);
    expect(info).toMatch(/^Title:\s+Bank facility loan balance confirmation$/m);
    expect(info).toMatch(/^Subject:\s+Loan balance confirmation as at 28 February 2026$/m);
    expect(info).toMatch(/^Creator:\s+Loan Book$/m);
    expect(info).toMatch(/^Pages:\s+1$/m);
    expect(new TextDecoder('latin1').decode(bytes)).not.toContain('/ObjStm');
    const text = poppler('pdftotext', bytes, '-raw');
    for (const label of ['Entity registration', '2010/123456/07', 'Counterparty registration', '1962/000738/06', 'Balance at reporting date']) {
      expect(text).toContain(label);
    }
    expect(text).toContain(`R ${'1 000 000.00'}`.slice(0, 2));
    const order = ['LOAN BALANCE CONFIRMATION', 'Reporting date: 28 February 2026', 'CONFIRMATION RESPONSE', model.agreementResponse, model.disagreementResponse, 'SIGNATURES',
      'For the entity: Karoo Holdings (Pty) Ltd', 'Name', 'Capacity', 'Signature', 'Date', 'For the counterparty: Zebra Bank'];
    let at = 0;
    for (const piece of order) {
      const found = text.indexOf(piece, at);
      expect(found, piece).toBeGreaterThanOrEqual(at);
      at = found + piece.length;
    }
    expect(text).toContain('Page 1 of 1');
  });

  it('cuts a long entity name at three lines in the header', async () => {
    const words = Array.from({ length: 60 }, (_, i) => `Word${String(i + 1).padStart(2, '0')}`);
    const model: ConfirmationModel = { ...confirm('smith'), entityName: words.join(' ') };
    const text = poppler('pdftotext', await buildLoanConfirmationPdf(model), '-raw');
    const shown = words.filter((w) => text.includes(w));
    expect(shown[0]).toBe('Word01');
    // Three full lines of about eight words each, and nothing of the rest.
    expect(shown.length).toBeGreaterThan(16);
    expect(shown.length).toBeLessThan(words.length);
    expect(shown).toEqual(words.slice(0, shown.length));
  });

  it.each([
    ['pushes the signatures to a continued second page', 30, 2],
    ['carries a row taller than a page on over the next pages, losing no line', 160, 3],
  ])('a long mechanics text %s', async (_, sentences, pages) => {
    const base = confirm('smith');
    const long = Array.from({ length: sentences }, (_, i) => `Interest accrues on the daily balance term ${i + 1}.`).join(' ');
    const model: ConfirmationModel = { ...base, rows: base.rows.map((r) => (r.label === 'Interest mechanics' ? { ...r, value: long } : r)) };
    const bytes = await buildLoanConfirmationPdf(model);
    expect(poppler('pdfinfo', bytes)).toMatch(new RegExp(`^Pages:\\s+${pages}$`, 'm'));
    const first = poppler('pdftotext', bytes, '-raw', '-f', '1', '-l', '1');
    const last = poppler('pdftotext', bytes, '-raw', '-f', String(pages), '-l', String(pages));
    expect(first).toContain(`Page 1 of ${pages}`);
    expect(first).not.toContain('For the entity:');
    expect(last.trimStart().startsWith(continuedHeading)).toBe(true);
    expect(last).toContain('28 February 2026');
    expect(last).toContain('For the counterparty: Smith Medical Practice');
    expect(last).toContain(`Page ${pages} of ${pages}`);
    const all = poppler('pdftotext', bytes, '-raw').replace(/\s+/g, ' ');
    for (let i = 1; i <= sentences; i += 1) expect(all).toContain(`term ${i}.`);
  });

  it('shows a character the standard fonts cannot draw as a question mark instead of failing', async () => {
    const model: ConfirmationModel = { ...confirm('smith'), entityName: 'Ubuntu \u4e2d\u6587 Holdings' };
    const text = poppler('pdftotext', await buildLoanConfirmationPdf(model), '-raw');
    expect(text).toContain('Ubuntu ?? Holdings');
  });
});
