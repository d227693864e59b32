import { describe, expect, it } from 'vitest';
import type { FilePaperAccount } from '../shared/filePaperApi';
import { editLoan } from './edits';
import { completePaper } from './fixture.test-support';
import { newPaper } from './paper';
import { markEveryRefusal, placeChosenAccounts, reasonRefusal, tickOneText } from './wizard';

const line = (code: string, name: string, current: string): FilePaperAccount => ({
  id: `imported:1:${code}`, code, name, sectionId: 'unsectioned', sectionName: 'Not yet in a section', current, prior: null,
});

describe('the account wizard', () => {
  it('refuses an empty choice, an unmarked account and a rebuild without a reason', () => {
    const captured = completePaper(); // its loan has a lender, so a rebuild asks why
    const cases: [string, ReturnType<typeof placeChosenAccounts>][] = [
      [tickOneText, placeChosenAccounts(newPaper('Acme', '2026-02-28', 'P', 'ifrs'), [], '')],
      [markEveryRefusal, placeChosenAccounts(newPaper('Acme', '2026-02-28', 'P', 'ifrs'), [{ line: line('2100', 'Loan', '-1'), kind: 'unset' }], '')],
      [reasonRefusal, placeChosenAccounts(captured, [{ line: line('2100', 'Bank term loan', '-850000.00'), kind: 'external' }], '  ')],
    ];
    for (const [message, outcome] of cases) expect(outcome).toEqual({ ok: false, message });
  });

  it('keeps an existing account’s identity and terms, takes the line’s figures, and records the default reason when none is asked', () => {
    const captured = completePaper();
    const again = placeChosenAccounts(captured, [{ line: line('2100', 'Term loan renamed', '-800000.00'), kind: 'external' }], 'Figures updated');
    if (!again.ok) throw new Error(again.message);
    expect(again.paper.accounts[0]).toMatchObject({ id: 'tb:2100', name: 'Term loan renamed', current: '-800000.00' });
    expect(again.paper.loans[0]).toMatchObject({ id: 'loan:tb:2100', lender: 'First Bank' });
    expect(again.status).toBe('Placed 1 borrowings and loans accounts. Captured terms were kept where the account stayed the same.');

    const fresh = placeChosenAccounts(newPaper('Acme', '2026-02-28', '', 'ifrs'), [{ line: line('2200', 'Group loan', '-5.00'), kind: 'group' }], '', new Date('2026-03-04T10:00:00Z'));
    if (!fresh.ok) throw new Error(fresh.message);
    expect(fresh.paper.registerRevisions[0]).toMatchObject({ by: 'clerk', at: '2026-03-04', reason: 'Placed the mapped loan accounts from the trial balance.', action: 'create' });
    expect(fresh.paper.loans[0]).toMatchObject({ id: 'loan:tb:2200', relatedPartyKind: 'group-company' });
    const noLender = editLoan(fresh.paper, 'loan:tb:2200', (l) => ({ ...l, maturityDate: '2027-01-01' }));
    expect(placeChosenAccounts(noLender, [{ line: line('2200', 'Group loan', '-5.00'), kind: 'group' }], '').ok).toBe(true);
  });
});

describe('the account wizard with look-alike codes', () => {
  it('gives each chosen line its own account and loan, whichever codes end alike', () => {
    const captured = completePaper(); // account tb:2100 with a captured loan
    const outcome = placeChosenAccounts(
      captured,
      [
        { line: line('100', 'Short code', '-1.00'), kind: 'external' },
        { line: line('2100', 'Bank term loan', '-850000.00'), kind: 'external' },
      ],
      'Two accounts',
    );
    if (!outcome.ok) throw new Error(outcome.message);
    const ids = outcome.paper.accounts.map((a) => a.id);
    const loanIds = outcome.paper.loans.map((l) => l.id);
    expect(new Set(ids).size).toBe(2);
    expect(new Set(loanIds).size).toBe(2);
    const term = outcome.paper.loans.find((l) => l.accountId === outcome.paper.accounts[1]!.id)!;
    expect(term.lender).toBe('First Bank');
    expect(outcome.paper.accounts[1]!.id).toBe('tb:2100');
  });
});
