import { describe, expect, it } from 'vitest';
import {
  applyScreenerLocally,
  basisArguments,
  basisFields,
  basisLine,
  basisReady,
  countsLine,
  loanCells,
  normaliseDate,
  recordedLine,
  sectionAfterScreener,
  securityLine,
  signButtonLabel,
  writtenRepresentationLines,
  type BasisEntry,
} from './checklistView';
import { noFindingView } from './viewFixture.test-support';

describe('typed dates', () => {
  it.each([
    ['28/02/2025', '2025-02-28'],
    [' 28/02/2025 ', '2025-02-28'],
    ['2025-02-28', '2025-02-28'],
    [' x ', 'x'],
    ['1/2/2025', '1/2/2025'],
    ['28/02/25', '28/02/25'],
    ['', ''],
  ])('%j is passed on as %j', (typed, sent) => {
    expect(normaliseDate(typed)).toBe(sent);
  });
});

describe('the screener answered before its reply', () => {
  it('no for the selected section selects the next one and adds one hidden line', () => {
    const view = noFindingView();
    expect(sectionAfterScreener(view, 'Inventories', 'inventories', false)).toBe('Accounting policies');
    const after = applyScreenerLocally(view, 'inventories', false);
    expect(after.sections.map((s) => s.name)).toEqual(['Accounting policies']);
    expect(after.hidden).toEqual([{ section: 'Inventories', question: 'Does the entity hold inventory?', answer: 'No' }]);
    expect(after.screeners[0]!.answer).toBe(false);
    // A second no leaves the one hidden line.
    expect(applyScreenerLocally(after, 'inventories', false).hidden).toHaveLength(1);
    // The view handed in is not changed.
    expect(view.sections).toHaveLength(2);
  });

  it('no for another section keeps the selection; no with nothing else left selects none', () => {
    const view = noFindingView();
    expect(sectionAfterScreener(view, 'Accounting policies', 'inventories', false)).toBe('Accounting policies');
    const lonely = { ...view, sections: view.sections.slice(1) };
    expect(sectionAfterScreener(lonely, 'Inventories', 'inventories', false)).toBe('');
    // With no selection yet, the first section is the one shown.
    expect(sectionAfterScreener(view, '', 'leases', false)).toBe('');
  });

  it('yes selects the section and re-adds it without items, dropping its hidden line', () => {
    const hidden = applyScreenerLocally(noFindingView(), 'inventories', false);
    expect(sectionAfterScreener(hidden, 'Accounting policies', 'inventories', true)).toBe('Inventories');
    const back = applyScreenerLocally(hidden, 'inventories', true);
    expect(back.sections).toEqual([hidden.sections[0], { name: 'Inventories', items: [] }]);
    expect(back.hidden).toEqual([]);
    // A listed section keeps its items.
    const again = applyScreenerLocally(noFindingView(), 'inventories', true);
    expect(again.sections[1]!.items).toHaveLength(1);
    // New sections are placed in byte order.
    expect(applyScreenerLocally(noFindingView(), 'leases', true).sections.map((s) => s.name)).toEqual([
      'Accounting policies',
      'Inventories',
      'Leases',
    ]);
  });

  it('an unknown screener id changes nothing else', () => {
    const view = noFindingView();
    const after = applyScreenerLocally(view, 'nothing', false);
    expect(after.sections).toEqual(view.sections);
    expect(after.hidden).toEqual([]);
    expect(sectionAfterScreener(view, 'Inventories', 'nothing', false)).toBe('Inventories');
  });
});

describe('the basis form', () => {
  const none: BasisEntry = { periodStart: '', edition: null, presentation: null };

  it('keeps the fields asked when it appeared while it stays open', () => {
    expect(basisFields(['periodStart', 'smeEdition'], [])).toEqual(['periodStart', 'smeEdition']);
    expect(basisFields(['periodStart', 'smeEdition'], ['smeEdition'])).toEqual(['periodStart', 'smeEdition']);
    expect(basisFields(['smeEdition'], ['presentation', 'periodStart'])).toEqual(['periodStart', 'smeEdition', 'presentation']);
  });

  it('enables "Use these answers" only with a normalised start, an edition and a presentation where asked', () => {
    const asked = basisFields(['periodStart', 'smeEdition'], []);
    const edition = { edition: '2025', early: true } as const;
    expect(basisReady(asked, none, false)).toBe(false);
    expect(basisReady(asked, { ...none, periodStart: '01/03/2024' }, false)).toBe(false);
    expect(basisReady(asked, { ...none, periodStart: '1/3/2024', edition }, false)).toBe(false);
    expect(basisReady(asked, { ...none, periodStart: '01/03/2024', edition }, false)).toBe(true);
    expect(basisReady(asked, { ...none, periodStart: '2024-03-01', edition }, false)).toBe(true);
    expect(basisReady(asked, { ...none, periodStart: '2024-03-01', edition }, true)).toBe(false);
    const presentation = basisFields(['presentation'], []);
    expect(basisReady(presentation, none, false)).toBe(false);
    expect(basisReady(presentation, { ...none, presentation: { presentation: 'ias1', early: false } }, false)).toBe(true);
  });

  it('sends the normalised start, the edition or null and both early flags', () => {
    expect(basisArguments({ periodStart: ' 01/03/2024 ', edition: { edition: '2025', early: true }, presentation: null })).toEqual({
      periodStart: '2024-03-01', smeEdition: '2025', earlyAdoption: true, presentation: null, presentationEarly: false,
    });
    expect(basisArguments({ periodStart: '  ', edition: null, presentation: { presentation: 'ifrs18', early: true } })).toEqual({
      periodStart: null, smeEdition: null, earlyAdoption: false, presentation: 'ifrs18', presentationEarly: true,
    });
  });
});

describe('lines of the screen', () => {
  it('writes the basis line for both frameworks', () => {
    const view = noFindingView();
    expect(basisLine(view)).toBe('IFRS for SMEs · 2015 edition');
    expect(basisLine({ ...view, smeEdition: null })).toBe('IFRS for SMEs · edition still to choose');
    expect(basisLine({ ...view, smeEdition: '2025', earlyAdoption: true })).toBe('IFRS for SMEs · 2025 edition · early application');
    expect(basisLine({ ...view, framework: 'ifrs' })).toBe('Full IFRS · presentation still to choose');
    expect(basisLine({ ...view, framework: 'ifrs', presentation: 'ifrs18', presentationEarly: true, earlyAdoption: true })).toBe(
      'Full IFRS · IFRS 18 · early application',
    );
    expect(basisLine({ ...view, framework: 'ifrs', presentation: 'ias1', earlyAdoption: true })).toBe('Full IFRS · IAS 1');
  });

  it('labels the sign-off buttons as draft while the conclusion is a draft', () => {
    expect(signButtonLabel('preparer', true)).toBe('Sign as draft preparer');
    expect(signButtonLabel('reviewer', true)).toBe('Sign as draft reviewer');
    expect(signButtonLabel('preparer', false)).toBe('Sign as preparer');
    expect(signButtonLabel('reviewer', false)).toBe('Sign as reviewer');
  });

  it('writes the counts and the recorded line', () => {
    expect(countsLine(noFindingView().conclusion)).toBe('0 complied · 0 not complied · 1 not applicable · 2 still open');
    expect(recordedLine(null, false, false)).toBeNull();
    expect(recordedLine('complied', false, false)).toBe('Recorded as Complied, still to confirm.');
    expect(recordedLine('notComplied', true, false)).toBe('Recorded as Not complied.');
    expect(recordedLine('notApplicable', false, true)).toBe('Recorded as Not applicable.');
  });

  it('writes the borrowings facts with their fall-backs', () => {
    const loan = { id: 'l', name: 'Bank loan', closingOwed: null, splitConfirmed: false, current: '1', nonCurrent: '2', rateKind: 'prime-linked', rate: '', onDemand: 'no', maturity: '' };
    expect(loanCells(loan)).toEqual(['Bank loan', 'not recorded', 'split not confirmed', 'split not confirmed', 'not recorded', 'not recorded']);
    expect(loanCells({ ...loan, closingOwed: '500.00', splitConfirmed: true, rate: '11.5', onDemand: 'yes' })).toEqual([
      'Bank loan', '500.00', '1', '2', '11.5% prime-linked', 'On demand',
    ]);
    expect(loanCells({ ...loan, rateKind: 'interest-free', maturity: '2027-01-31' })[4]).toBe('Interest-free');
    expect(securityLine({ loanId: 'l', loanName: 'Bank loan', description: 'Bond over erf 12', disclosureCrossRef: '' })).toBe(
      'Bank loan: Bond over erf 12 → no disclosure cross-reference.',
    );
    expect(writtenRepresentationLines({ writtenRepresentations: { covenantBreaches: 'None' } })).toEqual([
      'Completeness of loans: not recorded',
      'Terms and security disclosed: not recorded',
      'Covenant breaches: None',
      'Related-party loans: not recorded',
      'Subsequent refinancing or settlement: not recorded',
      'Classification intentions: not recorded',
    ]);
  });
});
