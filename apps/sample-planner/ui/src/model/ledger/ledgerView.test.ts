import { describe, expect, it } from 'vitest';
import {
  importedAtText,
  importedNotice,
  ledgerHeadline,
  moreBlockedLine,
  retainedNotice,
  sectionsWithFinalisedRuns,
  summariseLedgerView,
} from './ledgerView';

const view = (counts: { ready: number; review: number; setAside: number; blocked: number }, blocked: { rowNumber: number; message: string }[] = []) => ({
  readyRows: counts.ready,
  reviewRows: counts.review,
  setAsideRows: counts.setAside,
  blockedRows: counts.blocked,
  blocked,
});

describe('summariseLedgerView', () => {
  it.each([
    [{ ready: 1, review: 0, setAside: 0, blocked: 0 }, null, '1 transaction row ready.'],
    [{ ready: 12345, review: 0, setAside: 1, blocked: 0 }, '1 heading and balance row was set aside — they are labels, not transactions.', '12,345 transaction rows ready.'],
    [{ ready: 0, review: 1, setAside: 2, blocked: 0 }, '2 heading and balance rows were set aside — they are labels, not transactions.', '1 row can be sampled (1 flagged for review — they still go into the sample).'],
    [{ ready: 1000, review: 234, setAside: 0, blocked: 0 }, null, '1,234 rows can be sampled (1,000 clean; 234 flagged for review — they still go into the sample).'],
    [{ ready: 0, review: 0, setAside: 0, blocked: 0 }, null, '0 transaction rows ready.'],
  ])('%j', (counts, setAside, usable) => {
    const sentences = summariseLedgerView(view(counts));
    expect(sentences.setAside).toBe(setAside);
    expect(sentences.usable).toBe(usable);
    expect(sentences.blocked).toBeNull();
  });

  it('says the blocked rows have unreadable dates when a listed message names a date in any case', () => {
    const dated = summariseLedgerView(view({ ready: 3, review: 0, setAside: 0, blocked: 1 }, [{ rowNumber: 2, message: 'DATE cannot be parsed.' }]));
    expect(dated.blocked).toBe('1 row have dates that could not be read and are left out of the sample.');
    const other = summariseLedgerView(view({ ready: 3, review: 0, setAside: 0, blocked: 1200 }, [{ rowNumber: 9, message: 'Both amounts are blank.' }]));
    expect(other.blocked).toBe('1,200 rows could not be read and will not be sampled.');
  });

  it('counts the blocked rows past the listed ones', () => {
    const listed = Array.from({ length: 50 }, (_, i) => ({ rowNumber: i + 2, message: 'x' }));
    expect(moreBlockedLine(view({ ready: 0, review: 0, setAside: 0, blocked: 1051 }, listed))).toBe(
      '…and 1,001 more, listed in full on the export’s exclusions sheet.',
    );
    expect(moreBlockedLine(view({ ready: 0, review: 0, setAside: 0, blocked: 50 }, listed))).toBeNull();
  });
});

describe('panel lines', () => {
  const ledger = { sourceFileName: 'gl.xlsx', rowCount: 12345, accountCount: 1002, importedBy: 'AB', importedAt: '2026-12-27T09:33:20.288331290Z' };

  it('names the file, its counts with comma thousands and the importer when there is one', () => {
    expect(ledgerHeadline({ ledger })).toBe('gl.xlsx — 12,345 rows · 1,002 accounts · imported by AB');
    expect(ledgerHeadline({ ledger: { ...ledger, importedBy: '  ' } })).toBe('gl.xlsx — 12,345 rows · 1,002 accounts');
    expect(importedNotice({ ledger })).toBe('Imported gl.xlsx: 12,345 rows across 1,002 accounts.');
  });

  it('says the Ledger Tidy’s cleaned ledger was adopted, and never names "Not recorded" as the importer', () => {
    const tidy = { ...ledger, sourceFileName: 'cleaned-gl.interchange.json' };
    const cases: [string, string][] = [
      ['Not recorded', 'cleaned-gl.interchange.json — 12,345 rows · 1,002 accounts · adopted from the Ledger Tidy’s cleaned ledger'],
      ['Ann Bee', 'cleaned-gl.interchange.json — 12,345 rows · 1,002 accounts · adopted from the Ledger Tidy’s cleaned ledger by Ann Bee'],
    ];
    for (const [importedBy, headline] of cases) expect(ledgerHeadline({ ledger: { ...tidy, importedBy } })).toBe(headline);
    expect(ledgerHeadline({ ledger: { ...ledger, importedBy: 'Not recorded' } })).toBe('gl.xlsx — 12,345 rows · 1,002 accounts');
  });

  it('writes the import time in UTC', () => {
    expect(importedAtText('2026-12-27T09:33:20.288331290Z')).toBe('27/12/2026 09:33 UTC');
    expect(importedAtText('2026-12-27T23:30:00+02:00')).toBe('27/12/2026 21:30 UTC');
    expect(importedAtText('yesterday')).toBe('yesterday');
  });

  it('lists the sections whose runs are finalised', () => {
    const engagement = {
      accounts: [
        { accountId: 'a', accountName: 'Revenue', project: { finalisedSnapshots: [{}] } },
        { accountId: 'b', accountName: 'Expenses', project: { finalisedSnapshots: [] } },
        { accountId: 'c', accountName: 'PPE' },
        { accountId: 'd', accountName: 'Cash', project: { finalisedSnapshots: [{}, {}] } },
      ],
    };
    const names = sectionsWithFinalisedRuns(engagement);
    expect(names).toEqual(['Revenue', 'Cash']);
    expect(retainedNotice(names)).toBe('This GL is required by retained finalised runs. Sections: Revenue, Cash.');
    expect(sectionsWithFinalisedRuns(null)).toEqual([]);
  });
});
