import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, expect, it, vi } from 'vitest';

import { newPartyWork, type TradePaper } from '../rules/document';
import { tradeParties } from '../rules/sampleSelection';
import { paper, partyRow, report, source } from '../rules/tradeFixture.test-support';
import { buildConfirmationPdf, checkConfirmationReady, guardTexts, notKnown, prepareConfirmation, shownReason, type LetterOperations } from './confirmationLetter';

const logo = new Uint8Array(readFileSync(new URL('../../../../../engagement-setup/icons/32x32.png', import.meta.url)));

function debtors(change: (p: TradePaper) => void = () => {}): TradePaper {
  return paper('debtors', (p) => {
    p.scope.currency = 'ZAR';
    p.reference = 'D3';
    p.source = source(
      report([partyRow({ current: '-1250.00' }, '-1250.00', { id: 'r1', account_id: 'C100', name: 'Customer One', currency: 'ZAR' })], {
        currency: 'ZAR',
        side: 'receivables',
        as_of: '2025-02-28',
        status: 'reconciled',
      }),
    );
    p.work['account:C100'] = {
      ...newPartyWork(),
      confirmation: { ...newPartyWork().confirmation, addressee: 'The Accountant', address: '1 Main Road\nCape Town', replyTo: 'audit@example.test' },
    };
    change(p);
  });
}

const partyOf = (p: TradePaper) => tradeParties(p)[0]!;

function pdfText(bytes: Uint8Array): string {
  const dir = mkdtempSync(join(tmpdir(), 'letter-'));
  writeFileSync(join(dir, 'letter.pdf'), bytes);
  return execFileSync('pdftotext', ['-layout', join(dir, 'letter.pdf'), '-'], { encoding: 'utf8' });
}

describe('debtor confirmation letter guard', () => {
  it.each([
    ['a creditors paper', (p: TradePaper) => void (p.kind = 'creditors'), guardTexts.report],
    ['a report dated a day before the year end', (p: TradePaper) => void (p.source!.report.as_of = '2025-02-27'), guardTexts.report],
    ['an addressee of spaces', (p: TradePaper) => void (p.work['account:C100']!.confirmation.addressee = '   '), guardTexts.address],
    ['a row currency unlike the report', (p: TradePaper) => void (p.source!.report.records[0]!.currency = 'USD'), guardTexts.currency],
    ['the not-known text as addressee and address', (p: TradePaper) => {
      p.work['account:C100']!.confirmation.addressee = notKnown;
      p.work['account:C100']!.confirmation.address = notKnown;
    }, ''],
  ])('%s', (_name, change, reason) => {
    const p = debtors(change);
    expect(checkConfirmationReady(p, partyOf(p), p.work['account:C100']!)).toBe(reason);
  });

  it('rewords the age-analysis reason for the screen', () => {
    expect(shownReason(guardTexts.report)).toBe('This letter cannot be prepared yet. The age analysis needs a known date and currency.');
  });
});

describe('debtor confirmation letter PDF', () => {
  it('prints the negative balance with the minus after the code, cuts a long client name to two lines, and numbers every page', async () => {
    const longName = 'Very Long Client Name Holdings '.repeat(8).trim();
    const p = debtors((q) => {
      q.client = longName;
      q.work['account:C100']!.confirmation.address = Array.from({ length: 60 }, (_, i) => `Address line ${i + 1}`).join('\n');
    });
    const built = await buildConfirmationPdf(p, partyOf(p), p.work['account:C100']!, logo);
    if (!built.ok) throw new Error(built.message);
    const text = pdfText(built.bytes);
    expect(text).toContain('ZAR -1,250.00');
    expect(text).toContain('BALANCE CONFIRMATION — CONTINUED');
    const pages = text.split('\f').filter((t) => t.trim() !== '');
    expect(pages.length).toBeGreaterThan(1);
    pages.forEach((page, i) => expect(page).toContain(`Page ${i + 1} of ${pages.length}`));
    // Two lines of two repetitions each: the other four are cut.
    expect((text.match(/Very Long Client Name Holdings/g) ?? []).length).toBe(4);
    expect(text).toContain('Reply directly to: audit@example.test');
  });
});

describe('preparing a confirmation letter', () => {
  const ops = (exportResult: Awaited<ReturnType<LetterOperations['exportFile']>>) => {
    const saves: { paper: TradePaper; token: string }[] = [];
    const o: LetterOperations = {
      save: vi.fn(async (paper: TradePaper, token: string) => {
        saves.push({ paper, token });
        return { ok: true as const, paper: structuredClone(paper), token: `t${saves.length}` };
      }),
      exportFile: vi.fn(async () => exportResult),
      logo: async () => logo,
      now: () => '2025-03-05T10:00:00.000Z',
    };
    return { o, saves };
  };

  it('a cancelled export leaves draftedAt unchanged after the first save', async () => {
    const { o, saves } = ops({ ok: false, cancelled: true });
    const out = await prepareConfirmation(debtors(), 't0', 'account:C100', o);
    expect(out.message).toBe('Confirmation export cancelled. Paper saved; drafting metadata unchanged.');
    expect(saves).toHaveLength(1);
    expect(out.paper.work['account:C100']!.confirmation.draftedAt).toBe('');
  });

  it('a successful export saves draftedAt with the first save token', async () => {
    const { o, saves } = ops({ ok: true });
    const out = await prepareConfirmation(debtors(), 't0', 'account:C100', o);
    expect(o.exportFile).toHaveBeenCalledWith('Acme Trading-2025-02-28-debtor-C100.pdf', expect.any(Uint8Array));
    expect(saves.map((s) => s.token)).toEqual(['t0', 't1']);
    expect(saves[1]!.paper.work['account:C100']!.confirmation.draftedAt).toBe('2025-03-05T10:00:00.000Z');
    expect(out.message).toBe('Confirmation PDF exported and drafting record saved. Sending and receipt remain separate.');
    expect(out.token).toBe('t2');
  });
});
