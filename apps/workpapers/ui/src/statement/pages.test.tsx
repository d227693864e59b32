import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import { statementKindTable } from '../paper/kinds';
import { emptyPaper, line, procedure } from '../paper/paperFixture.test-support';
import { ProceduresPage } from '../paper/procedures/ProceduresPage';
import {
  defaultAnswerMode,
  destinationLabel,
  destinationsFor,
  displayedSource,
  newDraft,
  saveDraft,
  setNaReason,
  toggleApplicable,
} from '../paper/procedures/procedureEditing';
import type { ExpensePaperGroup, Paper } from '../paper/records';
import type { PaperApi } from '../paperApi';
import { ChooserScreen } from './ChooserScreen';
import { folderLines, lostWorkPoints } from './lostWork';
import { RecoveryScreen } from './RecoveryScreen';
import { systemDescription } from '../paper/work';
import { groupEntry, groupStrip, overviewText, stagesFor, withGroupPaper } from './stages';
import { SystemPage } from './SystemPage';

const text = (html: string) => html.replace(/<[^>]+>/g, ' ').replace(/&#x27;/g, "'").replace(/\s+/g, ' ').trim();
const engagement = { clientName: 'Acme', yearEnd: '2025-02-28', performanceMateriality: '750' };
const noop = () => undefined;

describe('the procedures page', () => {
  it('numbers and ids a new custom procedure from the paper, keeps a blank number on edit, and clears a reason when switched on again', () => {
    const paper = emptyPaper({
      procedures: [procedure('custom-1', { custom: true, number: 'C1' }), procedure('lib-1'), procedure('custom-3', { custom: true, number: 'C2' })],
    });
    const draft = newDraft(paper);
    expect(draft).toEqual({ number: 'C3', wording: '', source: '', destination: 'recon', answerMode: 'checkbox' });
    expect(saveDraft(paper, draft, null)).toEqual({ ok: false, message: 'Please write the procedure before saving.' });
    const added = saveDraft(paper, { ...draft, number: '  ', wording: '  Vouch credit notes  ', source: ' ISA 500 ' }, null);
    expect(added.ok && added.paper.procedures.at(-1)).toMatchObject({
      id: 'custom-2',
      number: 'C3',
      wording: 'Vouch credit notes',
      source: 'ISA 500',
      custom: true,
      applicable: true,
      ticked: false,
    });
    const edited = saveDraft(paper, { ...draft, number: ' ', wording: 'Inspect', destination: 'credits', answerMode: 'perTransaction' }, 'lib-1');
    expect(edited.ok && edited.paper.procedures[1]).toMatchObject({ id: 'lib-1', number: '', wording: 'Inspect', custom: false });

    const off = setNaReason(toggleApplicable(paper, 'lib-1'), 'lib-1', 'No such income');
    expect(off.procedures[1]).toMatchObject({ applicable: false, naReason: 'No such income' });
    expect(toggleApplicable(off, 'lib-1').procedures[1]).toMatchObject({ applicable: true, naReason: '' });
  });

  it('offers the kind\'s destinations with their labels and default answer modes', () => {
    expect(destinationsFor('ppe').map((d) => destinationLabel(d, 'ppe'))).toEqual([
      'Recon page', 'Acquisitions', 'Disposals', 'Depreciation', 'Kick the tyres', 'Another working paper', 'Audit grid / conclusion',
    ]);
    expect(destinationsFor('revenue').map((d) => destinationLabel(d, 'revenue'))).toEqual([
      'System page', 'Recon page', 'Credits sample', 'Debits sample', 'Cut-off page', 'Audit grid / conclusion',
    ]);
    expect(destinationsFor('revenue').map(defaultAnswerMode)).toEqual(['paperLevel', 'checkbox', 'perTransaction', 'perTransaction', 'perTransaction', 'checkbox']);
  });

  it('shows "ISA 240 (Revised)" in the source while the revised standard is on, never in the wording', () => {
    const cases: [string, boolean, string][] = [
      ['ISA 240', true, 'ISA 240 (Revised)'],
      ['ISA 240 (Revised); ISA 240.32', true, 'ISA 240 (Revised); ISA 240 (Revised).32'],
      ['ISA 240', false, 'ISA 240'],
      ['ISRE 2400; ISA 2400', true, 'ISRE 2400; ISA 2400'],
    ];
    for (const [source, revised, shown] of cases) expect(displayedSource(source, revised), source).toBe(shown);
    const paper = emptyPaper({
      applyIsa240Revised: true,
      procedures: [procedure('p1', { wording: 'Consider ISA 240 risks', source: 'ISA 240' }), procedure('p2', { source: '', contentStatus: 'proposed' })],
    });
    const shown = text(
      renderToStaticMarkup(
        <ProceduresPage paper={paper} engagement={engagement} kind={statementKindTable.revenue} onChange={noop} exportProcedures={async () => null} />,
      ),
    );
    expect(shown).toContain('Consider ISA 240 risks ISA 240 (Revised) Credits sample');
    expect(shown).toContain('Proposed wording — pending methodology review — Credits sample');
    expect(shown).toContain("This paper's year-end is 28/02/2025.");
    expect(shown).toContain(statementKindTable.revenue.isa240Hint);
  });
});

function group(id: string, name: string, paper: Paper, codes = ['6000']): ExpensePaperGroup {
  return { groupId: id, name, accountCodes: codes, paper };
}

describe('stages, the system page and expense groups', () => {
  it('gives each kind its rail', () => {
    const ppe = stagesFor('ppe', emptyPaper(), false);
    expect(ppe).toHaveLength(8);
    expect(ppe[2]!.label).toBe('Acquisitions');
    expect(ppe.some((s) => s.id === 'system')).toBe(false);
    const grouped = emptyPaper({ expenseGroups: [group('g1', 'Rent', emptyPaper())] });
    expect(stagesFor('operatingExpenses', grouped, false).map((s) => s.label)).toEqual(['Recon', 'Conclusion']);
    expect(stagesFor('operatingExpenses', grouped, true).map((s) => s.label)).toEqual(['Procedures', 'Recon', 'Credits', 'Debits', 'Cut-off', 'System', 'Audit grid']);
  });

  it('shows the write-in hint and a disabled copy on an empty system page, and the description once written', () => {
    const kind = statementKindTable.revenue;
    const empty = renderToStaticMarkup(<SystemPage paper={emptyPaper()} engagement={engagement} kind={kind} onChange={noop} />);
    expect(text(empty)).toContain('Write in the boxes above. This description appears here once something is written.');
    expect(empty).toMatch(/<button type="button" disabled="">Copy this description<\/button>/);
    const written = emptyPaper({
      system: { whoResponsible: 'The bookkeeper', whatTheySell: '', recognition: 'On delivery', controls: ' ' },
      procedures: [
        procedure('s1', { number: '2', wording: 'Walk through a sale', destination: 'system', answerMode: 'paperLevel', response: 'Done on 3 March' }),
        procedure('s2', { destination: 'system', applicable: false, response: 'old' }),
      ],
    });
    expect(systemDescription(written, kind)).toBe(
      `${kind.system.who}\nThe bookkeeper\n\n${kind.system.recognition}\nOn delivery\n\n2. Walk through a sale\nDone on 3 March`,
    );
  });

  it('writes the group overview, entries and strip with thousands separators', () => {
    const many = Array.from({ length: 1234 }, (_, i) => line(`c${i}`));
    const groups = [
      group('g1', 'Rent', emptyPaper({ credits: many, cutoff: [line('x')] }), ['6000', '6001']),
      group('g2', 'Fuel', emptyPaper({ debits: [line('d1')] })),
    ];
    expect(overviewText(groups)).toBe(
      'Each group is tested on its own procedures and samples. 0 of 2 groups are complete. The reconciliation and conclusion on this page cover the selected scope as a whole.',
    );
    expect(overviewText(groups.slice(0, 1))).toContain('0 of 1 group is complete.');
    expect(groupEntry(groups, 0)).toEqual({
      position: 'Group 1 of 2',
      name: 'Rent',
      counts: '2 accounts · 1,234 sample entries · 1 cut-off',
      state: 'Not started',
      action: 'Start testing',
    });
    expect(groupEntry(groups, 1).counts).toBe('1 account · 1 sample entry');
    expect(groupStrip(groups, 0)).toEqual({
      heading: 'Group 1 of 2: Rent',
      state: 'Not started',
      progress: '0 of 2 groups complete',
      previous: null,
      next: 'Next group: Fuel',
    });
    expect(groupStrip(groups, 1)).toMatchObject({ previous: 'Previous group: Rent', next: 'Back to overview and conclusion' });
  });

  it('puts a group change into the parent paper, and refuses one made on a group paper that changed meanwhile', () => {
    const rent = emptyPaper({ credits: [line('r1')] });
    const parent = emptyPaper({ expenseGroups: [group('g1', 'Rent', rent), group('g2', 'Fuel', emptyPaper({ debits: [line('f1')] }))] });
    const changed = { ...rent, credits: [line('r1'), line('r2')] };
    const outcome = withGroupPaper(parent, 'g1', rent, changed);
    expect(outcome.ok && [outcome.paper.credits.map((l) => l.id), outcome.paper.debits.map((l) => l.id)]).toEqual([['r1', 'r2'], ['f1']]);
    expect(withGroupPaper(parent, 'g1', emptyPaper(), changed)).toEqual({
      ok: false,
      message: 'This group changed while the action was pending. Review the latest saved work and retry the action.',
    });
  });
});

describe('the chooser, recovery and "Lost your work?"', () => {
  const api = { available: true } as unknown as PaperApi;

  it('starts a window at the welcome step, a launched one only once it has looked for its saved paper', () => {
    const chooser = (launch: { clientName: string; yearEnd: string }) =>
      renderToStaticMarkup(
        <ChooserScreen
          api={api}
          kind={statementKindTable.operatingExpenses}
          launch={launch}
          skipLaunch={false}
          preparer={{ initials: '', fullName: '' }}
          onPreparer={noop}
          onProblem={noop}
          onFinished={noop}
        />,
      );
    const html = chooser({ clientName: '', yearEnd: '' });
    expect(text(html)).toContain('Hello, ready for some assurance?');
    expect(html).toContain('data-picture="expenses"');
    expect(text(chooser({ clientName: 'Acme Trading', yearEnd: '2025-02-28' }))).not.toContain('Hello, ready for some assurance?');
    const skipped = renderToStaticMarkup(
      <ChooserScreen api={api} kind={statementKindTable.revenue} launch={{ clientName: '', yearEnd: '' }} skipLaunch preparer={{ initials: '', fullName: '' }} onPreparer={noop} onProblem={noop} onFinished={noop} />,
    );
    expect(text(skipped)).toContain('Which paper should we open?');
    expect(text(skipped)).toContain('No papers in the Ledvik folder yet.');
    expect(text(skipped)).toContain('Add a client name and a year end to continue.');
    expect(text(skipped)).not.toContain('Back');
  });

  it('shows the recovery screen and its repair variant', () => {
    const backup = { file: 'revenue.json.bak', revision: 3, savedAt: '2025-03-01T14:05:09Z', credits: 1, debits: 0, cutoff: 2, notes: 1, tickedProcedures: 3 };
    const status = { folder: '/r/engagements/Acme-2025-02-28', paperFile: 'revenue.json', damagedFile: null, backup };
    const screen = (repair: boolean, withBackup: boolean) =>
      renderToStaticMarkup(
        <RecoveryScreen
          clientName="Acme"
          yearEnd="2025-02-28"
          status={withBackup ? status : { ...status, backup: null }}
          repair={repair}
          restore={async () => null}
          startNew={async () => null}
          onRecovered={noop}
          onOpenForRepair={noop}
          onNotNow={noop}
        />,
      );
    const unreadable = text(screen(false, true));
    expect(unreadable).toContain(
      "Acme · 28/02/2025: the saved paper could not be read, so Ledvik has not opened it and has not replaced it with a blank paper. The unreadable file is kept in the client's folder as revenue.json.corrupt.",
    );
    expect(unreadable).toContain('The last good save can be restored. Saved 01/03/2025 14:05 UTC, with 1 credit, 0 debits, 2 cut-off items, 1 note and 3 ticked procedures.');
    expect(unreadable).toContain('Restore the last good save Start a new blank paper Not now');
    expect(screen(false, true)).toContain('class="secondary"');
    const repair = text(screen(true, false));
    expect(repair).toContain('This paper has amounts to correct');
    expect(repair).toContain('There is no readable earlier save of this paper to restore.');
    expect(repair).toContain('Open saved paper to correct amounts Start a new blank paper Not now');
  });

  it('lists the five points with the kind\'s paper file and what the client\'s folder holds', () => {
    const points = lostWorkPoints(statementKindTable.ppe.paperFile);
    expect(points).toHaveLength(5);
    expect(points[1]).toBe(`Each save keeps the one before it beside it, as ${statementKindTable.ppe.paperFile}.bak.`);
    const backup = { file: 'revenue.json.bak', revision: 3, savedAt: null, credits: 2, debits: 1, cutoff: 0, notes: 0, tickedProcedures: 1 };
    expect(folderLines({ folder: '/r/e/Acme', paperFile: 'revenue.json', damagedFile: 'revenue.json.corrupt', backup })).toEqual([
      "This client's folder: /r/e/Acme",
      'Last good save (revenue.json.bak): Saved at an unknown time, with 2 credits, 1 debit, 0 cut-off items, 0 notes and 1 ticked procedure.',
      'A file that could not be read is waiting: revenue.json.corrupt. Go back to Papers and open this client to restore the last good save.',
    ]);
    expect(folderLines({ folder: '/r/e/Acme', paperFile: 'revenue.json', damagedFile: null, backup: null })).toEqual([
      "This client's folder: /r/e/Acme",
      'No earlier save is kept yet. One is kept from the second save onwards.',
    ]);
  });
});
