import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { describe, expect, it } from 'vitest';

import { clone, line, readyPaper, source } from './balanceFixture.test-support';
import { runContractualCalculation } from './calculation';
import type { BalanceItem, BalancePaper } from './document';
import { exportConfirmation, prepareBalanceConfirmation, recordConfirmationGenerated, type LetterHost } from './letters';
import { newLoanWork } from './loan';
import { recordSelection } from './selection';
import { itemSignoffBasis } from './working';

const at = '2026-01-05T10:00:00.000Z';

function pdfText(bytes: Uint8Array): string {
  const dir = mkdtempSync(join(tmpdir(), 'letter-'));
  try {
    writeFileSync(join(dir, 'l.pdf'), bytes);
    return execFileSync('pdftotext', ['-layout', join(dir, 'l.pdf'), '-'], { encoding: 'utf8' }).replace(/\s+/g, ' ');
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

function booksPaper(extra: Partial<BalanceItem> = {}): BalancePaper {
  const p = readyPaper();
  const items = p.items.map((i) => (i.id === 'a'
    ? { ...i, agreement: 'Loan agreement 2020', terms: 'Interest free, on demand', confirmation: { ...i.confirmation, addressee: 'The directors, Party a', replyTo: 'audit@firm.example' }, ...extra }
    : i));
  return { ...p, items };
}
const itemA = (p: BalancePaper) => p.items.find((i) => i.id === 'a')!;

async function calculatedPaper(): Promise<{ paper: BalancePaper; item: BalanceItem }> {
  const base = readyPaper();
  const one: BalanceItem = { ...base.items[0]!, closing: '110000' };
  let paper: BalancePaper = { ...base, periodStart: '2024-03-01', source: source([line('7100/201', '110000', '100000')]), items: [one] };
  const work = newLoanWork(paper, one);
  work.draft = { ...work.draft, bearsInterest: 'yes', ratePercent: '10', repaymentChoice: 'on-demand', evidence: 'AFS' };
  work.confirmed = true;
  work.addressee = 'Finance director, Party a';
  work.replyTo = 'confirm@firm.example';
  let item = { ...one, loan: work };
  paper = { ...paper, items: [item] };
  const run = await runContractualCalculation(paper, item, '2026-01-01T00:00:00Z', 'CALC-9', () => ({ paper, item }));
  if (!run.ok) throw new Error(run.message);
  item = { ...item, loan: run.value };
  return { paper: { ...paper, items: [item] }, item };
}

describe('letters from the books', () => {
  it('renders the recorded balance and terms', async () => {
    const p = booksPaper();
    const pdf = await prepareBalanceConfirmation(p, itemA(p), at, 'books');
    if (!pdf.ok) throw new Error(pdf.message);
    const text = pdfText(pdf.value);
    expect(text).toContain('To: The directors, Party a. Reply directly to: audit@firm.example.');
    expect(text).toContain('Interest free, on demand');
  });

  it('refuses what cannot be confirmed', async () => {
    const cases: [Partial<BalanceItem>, Partial<BalancePaper>, string][] = [
      [{ closing: '-500.00' }, {}, 'The book balance has the opposite sign. Review its classification before confirming.'],
      [{ terms: '', confirmation: { ...booksPaper().items[0]!.confirmation, replyTo: '' } }, {}, 'Still needed before the confirmation can be prepared: the contractual terms, the reply instructions.'],
      [{}, { currency: 'USD' }, 'The reused confirmation renderer is ZAR only; prepare other-currency confirmations separately.'],
    ];
    for (const [extra, paperExtra, message] of cases) {
      const p = { ...booksPaper(extra), ...paperExtra };
      expect(await prepareBalanceConfirmation(p, itemA(p), at, 'books')).toEqual({ ok: false, message });
    }
  });

  it('recording the generation makes a current sign-off stale and archives the paper', () => {
    const chosen = recordSelection(booksPaper(), 'full', [], 'Every loan is tested.', '', '2025-03-10T09:00:00.000Z');
    if (!chosen.ok) throw new Error(chosen.message);
    const q = { ...chosen.paper, items: chosen.paper.items.map((i) => (i.id === 'a' ? { ...i, conclusion: 'Fair', signoff: 'T' } : i)) };
    const signed = { ...q, items: q.items.map((i) => (i.id === 'a' ? { ...i, signoffBasis: itemSignoffBasis(q, i) } : i)) };
    const after = recordConfirmationGenerated(signed, 'a', at);
    expect(itemA(after).confirmation.generated).toBe(at);
    expect(itemA(after).signoffBasis).not.toBe(itemSignoffBasis(after, itemA(after)));
    expect(after.history.length).toBe(signed.history.length + 1);
  });

  it('saves first, records nothing on a cancelled export and records the generation on a kept one', async () => {
    const p = booksPaper();
    const saves: BalancePaper[] = [];
    const host = (path: string | null): LetterHost => ({
      save: async (paper) => ({ ok: true, value: { paper, token: 't1' } }),
      exportBytes: async () => path,
      saveAgain: async (paper, token) => (saves.push(paper), token === 't1' ? { ok: true, value: { paper } } : { ok: false, message: 'token' }),
    });
    expect(await exportConfirmation(p, 'a', 'books', () => at, host(null))).toEqual({ message: 'Paper saved; confirmation export cancelled.', paper: p, uncertainSave: false });
    expect(saves).toEqual([]);
    const kept = await exportConfirmation(p, 'a', 'books', () => at, host('/tmp/x.pdf'));
    expect([kept.message, itemA(kept.paper!).confirmation.generated]).toEqual(['Confirmation PDF prepared. No sending or receipt recorded.', at]);
    expect(await exportConfirmation(p, null, 'books', () => at, host(null))).toMatchObject({ message: 'Choose an item.' });
  });
});

describe('letters from the calculation', () => {
  it('addresses the calculated letter and appends the limitation', async () => {
    const { paper, item } = await calculatedPaper();
    const pdf = await prepareBalanceConfirmation(paper, item, at, 'calculated');
    if (!pdf.ok) throw new Error(pdf.message);
    const text = pdfText(pdf.value);
    expect(text).toMatch(/To: Finance director, Party a\. Reply directly to: confirm@firm\.example\./);
    expect(text).toContain('Prepared for audit confirmation; calculation is not external evidence. No sending or receipt is inferred.');
  });

  it('refuses a retained result the store no longer reproduces', async () => {
    const { paper, item } = await calculatedPaper();
    const tampered = clone(item);
    tampered.loan!.result!.principal = '99999.00';
    const p = { ...paper, items: [tampered] };
    expect(await prepareBalanceConfirmation(p, tampered, at, 'calculated')).toEqual({
      ok: false, message: 'The retained calculation snapshot differs from its supported inputs. Recalculate before confirmation.',
    });
    const noReply = { ...item, loan: { ...item.loan!, replyTo: ' ' } };
    expect(await prepareBalanceConfirmation({ ...paper, items: [noReply] }, noReply, at, 'calculated')).toEqual({
      ok: false, message: 'Record the confirmation addressee and independent reply instructions.',
    });
  });
});
