import { describe, expect, it } from 'vitest';
import { proposeExactMapping } from '@ledvik/ui-shared/opening-balance';
import { manual, mappingOf, source, type RowSpec } from '../comparison/testSources';
import { newExplanationPaper } from './paper';
import { newProcedurePaper } from '../procedures/procedures';
import { savedPaper } from '../export/testPapers';
import type { ExplanationDecision } from '../sections/records';
import type { SourceSnapshot } from '../paper/sourceRecords';
import type { StoredSource } from '../paper/paperParts';
import { sourceBinding } from '../paper/mapping';
import { acceptSourceCarryingWork as acceptSourceIntoPaper, sourceReplacementNotice } from './replacement';

const AUDITED: RowSpec[] = [
  ['1000', 'Bank', '500'],
  ['1400', 'Inventory', '1000'],
  ['2300', 'Accruals', '-300'],
  ['3000', 'Retained earnings', '-1200'],
];
const CLIENT: RowSpec[] = [
  ['1000', 'Bank', '500'],
  ['1400', 'Inventory', '11000'],
  ['2300', 'Accruals', '-200'],
  ['2310', 'Leave pay accrual', '-100'],
  ['3000', 'Retained earnings', '-11200'],
];

/** The client's file saved again: other bytes, so other row ids, and its rows as given. */
function newFile(specs: RowSpec[]): SourceSnapshot {
  const file = source('c', specs, { byteFingerprint: 'e'.repeat(64), sourceRevision: 2 });
  return { ...file, rows: file.rows.map((row) => ({ ...row, id: row.id.replace('b'.repeat(64), 'e'.repeat(64)) })) };
}

const prior = source('p', AUDITED);
const client = source('c', CLIENT);
const clientRow = (s: SourceSnapshot, code: string) => s.rows.find((r) => r.accountCode === code)!.id;
const priorRow = (code: string) => prior.rows.find((r) => r.accountCode === code)!.id;

/** The road's paper: the accruals matched by hand, a draft explanation, the procedures answered, the bridge confirmed. */
function workedPaper() {
  const exact = proposeExactMapping(prior, client);
  const groups = [...exact.groups.filter((g) => g.id !== 'exact:2300'), manual('manual:2', [priorRow('2300')], [clientRow(client, '2300'), clientRow(client, '2310')], 'Split accruals')];
  const procedure = newProcedurePaper('recurring', 'audited');
  for (const id of ['M01', 'M02']) procedure.responses[id] = { ...procedure.responses[id], status: 'performed', evidenceRefs: [`WP ${id}`] };
  return savedPaper({
    schemaVersion: 2,
    priorSource: prior,
    clientSource: client,
    mapping: mappingOf(prior, client, groups),
    explanation: { ...newExplanationPaper(prior, client), decisions: [{ id: 'x1', status: 'draft' } as unknown as ExplanationDecision] },
    closing: { confirmationKey: 'key', confirmedOn: '2025-04-15' },
    procedure,
  });
}

const asStored = (s: SourceSnapshot) => s as unknown as StoredSource;

describe('a client file accepted in place of another', () => {
  it('carries a manual match whose accounts are unchanged, and sets one aside naming the account that is not', () => {
    const cases: [string, RowSpec[], string[], string[]][] = [
      [
        'the inventory corrected',
        CLIENT.map((r): RowSpec => (r[0] === '1400' ? ['1400', 'Inventory', '1000'] : r[0] === '3000' ? ['3000', 'Retained earnings', '-1200'] : r)),
        ['The match of audited 2300 Accruals with client 2300 Accruals and 2310 Leave pay accrual: its accounts are unchanged in the new file.'],
        [],
      ],
      [
        'the leave pay accrual renamed',
        CLIENT.map((r): RowSpec => (r[0] === '2310' ? ['2310', 'Leave accrual', '-100'] : r)),
        [],
        [
          'The match of audited 2300 Accruals with client 2300 Accruals and 2310 Leave pay accrual: 2310 Leave pay accrual is not in the new client file under the same code and name. Match them again on 1 Compare if they still belong together.',
        ],
      ],
    ];
    for (const [name, specs, kept, dropped] of cases) {
      const paper = workedPaper();
      const file = newFile(specs);
      const notice = sourceReplacementNotice(paper, asStored(file));
      expect(notice.kept.filter((line) => line.startsWith('The match')), name).toEqual(kept);
      expect(notice.dropped.filter((line) => line.startsWith('The match')), name).toEqual(dropped);
      const saved = acceptSourceIntoPaper(paper, asStored(file)).paper;
      const mapping = saved.mapping as ReturnType<typeof mappingOf>;
      expect([mapping.priorBinding, mapping.clientBinding], name).toEqual([sourceBinding(prior), sourceBinding(file)]);
      const carried = mapping.groups.filter((g) => g.origin === 'manual');
      expect(carried.map((g) => [g.priorRowIds, g.clientRowIds, g.note]), name).toEqual(
        kept.length > 0 ? [[[priorRow('2300')], [clientRow(file, '2300'), clientRow(file, '2310')], 'Split accruals']] : [],
      );
      // A row is in one group only: the same-code match of 2300 gives way to the carried one.
      const grouped = mapping.groups.flatMap((g) => [...g.priorRowIds, ...g.clientRowIds]);
      expect(new Set(grouped).size, name).toBe(grouped.length);
    }
  });

  it('starts the explanations afresh on the new pair, keeps the answers, and says what is set aside; a first import asks nothing', () => {
    const paper = workedPaper();
    const file = newFile(CLIENT.map((r): RowSpec => (r[0] === '1400' ? ['1400', 'Inventory', '1000'] : r)));
    const saved = acceptSourceIntoPaper(paper, asStored(file)).paper;
    expect(saved.explanation).toEqual(newExplanationPaper(prior, file));
    expect(saved.explanationHistory).toEqual([paper.explanation]);
    expect(saved.procedure).toBe(paper.procedure);
    expect(sourceReplacementNotice(paper, asStored(file))).toEqual({
      kept: [
        'The match of audited 2300 Accruals with client 2300 Accruals and 2310 Leave pay accrual: its accounts are unchanged in the new file.',
        'The answers of 2 procedures (response, evidence, notes and sign-off names): each needs confirming again, as the result it was confirmed for changes with the file.',
      ],
      dropped: [
        'The confirmed retained-earnings bridge and its AFS check: they were confirmed for the old file, whose balances they state. Confirm them again for the new file on 3 Retained earnings.',
        "1 unfinished draft of the differences: it explains the old file's differences. The new file's differences start afresh on 2 Differences.",
      ],
    });
    expect(sourceReplacementNotice(savedPaper({ priorSource: prior }), asStored(client))).toEqual({ kept: [], dropped: [] });
  });
});
