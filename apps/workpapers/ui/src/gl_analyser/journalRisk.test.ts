import { describe, expect, it } from 'vitest';
import type { AnalyserTransaction, PostingRisk } from './glTypes';
import { journal_risk_list, note_with_source, nothingStandsOut } from './journalRisk';

const weekend = 'The posting date falls on a weekend.';
const wording = 'The wording includes director, gift.';
const within14 = 'The posting date is within 14 days before the year end.';
const onYearEnd = 'The posting date is the year end.';
const round = 'The amount is a round thousand rands, or a larger round thousand.';
const pair = 'This account pair is seldom used in this ledger.';
const manual = 'The source looks like a manual journal.';
const unusualSource = 'Source CB is unusual for this account (usual: GL).';

function risk(facts: Partial<PostingRisk> = {}): PostingRisk {
  return {
    date: '2025-02-12', // a Wednesday, 16 days before the year end
    sourceType: 'GL',
    description: 'Stationery',
    reference: 'INV-1',
    amountCents: 12345,
    accountCode: '6000',
    accountName: 'Office costs',
    accountPostings: 20,
    ledgerPostings: 40,
    pairPostings: 0,
    enteredBy: 'anna',
    transactionNumber: '',
    usualSource: 'GL',
    unusualSource: false,
    ...facts,
  };
}

const yearEnd = '2025-02-28';

describe('journal_risk_list', () => {
  const cases: { name: string; facts: Partial<PostingRisk>; yearEnd?: string | null; has: string[]; not?: string[]; exact?: boolean }[] = [
    {
      name: 'a Sunday five days before the year end with telling words, in a small ledger',
      facts: { date: '2025-02-23', description: 'Director gift', ledgerPostings: 40, accountPostings: 1, pairPostings: 1 },
      has: [weekend, wording, within14],
      exact: true,
    },
    { name: 'a posting on the year end', facts: { date: '2025-02-28' }, has: [onYearEnd], not: [within14] },
    { name: 'a posting after the year end', facts: { date: '2025-03-03' }, has: ['The posting date is after the year end.'], not: [within14] },
    { name: 'one day before the year end', facts: { date: '2025-02-27' }, has: [within14] },
    { name: 'R5,000.00 is round', facts: { amountCents: 500000 }, has: [round] },
    { name: 'a credit of R5,000.00 is round', facts: { amountCents: -500000 }, has: [round] },
    { name: 'R5,000.50 is not round', facts: { amountCents: 500050 }, has: [nothingStandsOut], exact: true, not: [round] },
    { name: 'R500.00 is not round', facts: { amountCents: 50000 }, has: [nothingStandsOut], exact: true, not: [round] },
    {
      name: 'a seldom-used account in a ledger of 60',
      facts: { accountPostings: 3, ledgerPostings: 60 },
      has: ['This account is seldom used: 3 postings in a ledger of 60.'],
    },
    {
      name: 'a ledger of 1,500 postings',
      facts: { accountPostings: 4, ledgerPostings: 1500 },
      has: ['This account is seldom used: 4 postings in a ledger of 1,500.'],
    },
    { name: 'pair count 1 at 50 postings', facts: { pairPostings: 1, ledgerPostings: 50 }, has: [pair] },
    { name: 'pair count 2 at 50 postings', facts: { pairPostings: 2, ledgerPostings: 50 }, has: [pair] },
    { name: 'pair count 3 at 50 postings', facts: { pairPostings: 3, ledgerPostings: 50 }, has: [nothingStandsOut], exact: true, not: [pair] },
    { name: 'pair count 1 at 49 postings', facts: { pairPostings: 1, ledgerPostings: 49 }, has: [nothingStandsOut], exact: true, not: [pair] },
    { name: 'GJ-Manual is a manual journal', facts: { sourceType: 'GJ-Manual' }, has: [manual] },
    { name: 'ManualEntry is not', facts: { sourceType: 'ManualEntry' }, has: [nothingStandsOut], exact: true, not: [manual] },
    {
      name: 'an unusual source',
      facts: { sourceType: 'CB', usualSource: 'GL', unusualSource: true },
      has: [unusualSource],
    },
    {
      name: 'no date and no source',
      facts: { date: '', sourceType: '', description: 'Director gift' },
      has: ['The posting date is not available with this ledger.', 'The source is not available with this ledger.'],
      exact: true,
    },
    {
      name: 'no year end',
      facts: { date: '2025-02-23', description: 'Director gift' },
      yearEnd: null,
      has: ['The year end is not available with this ledger.'],
      exact: true,
    },
    { name: 'a clean posting', facts: {}, has: [nothingStandsOut], exact: true },
  ];
  for (const { name, facts, yearEnd: end, has, not = [], exact } of cases) {
    it(name, () => {
      const list = journal_risk_list(risk(facts), end === undefined ? yearEnd : end);
      if (exact) expect(list).toEqual(has);
      else expect(list).toEqual(expect.arrayContaining(has));
      for (const sentence of not) expect(list).not.toContain(sentence);
      expect(list.length).toBeGreaterThan(0);
      if (!has.includes(nothingStandsOut)) expect(list).not.toContain(nothingStandsOut);
    });
  }
});

describe('note_with_source', () => {
  const view = {
    risk: risk({ sourceType: 'CB', usualSource: 'GL', unusualSource: true }),
  } as AnalyserTransaction;
  const plain = { risk: risk() } as AnalyserTransaction;
  const cases: [string, AnalyserTransaction, string, string][] = [
    ['an empty note is the sentence alone', view, '  ', unusualSource],
    ['a note already holding the sentence stays', view, `Seen. ${unusualSource}`, `Seen. ${unusualSource}`],
    ['another note gets the sentence after a dash', view, ' Cut-off check ', `Cut-off check — ${unusualSource}`],
    ['without an unusual source the note is only trimmed', plain, ' Cut-off check ', 'Cut-off check'],
  ];
  it.each(cases)('%s', (_name, transaction, note, expected) => {
    expect(note_with_source(transaction, note, yearEnd)).toBe(expected);
  });
});
