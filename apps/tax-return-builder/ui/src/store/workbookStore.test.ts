import { describe, expect, it } from 'vitest';
import { defaultCgt, type TaxWorkbookDocument } from '../document';
import { collectReviewItems, compileOutput, type ReviewItem } from '../review';
import type { TaxWorkbookFile } from '../records';
import { TaxWorkbookStore, unsavedLoadQuestion, type TaxCall } from './workbookStore';

const staleSave = { code: 'TAX_COMMAND_FAILED', message: 'Another Tax Return Builder window saved this workbook since this window opened it.' };

// A stand-in for the program's five workbook commands over an in-memory
// folder. `hold` makes the next call of a command wait until released.
function fakeProgram() {
  const files = new Map<string, TaxWorkbookFile>();
  const sent: { name: string; args: unknown }[] = [];
  const held = new Map<string, () => void>();
  const holds = new Set<string>();
  let clock = 0;
  let next = 0;
  const stamp = () => `2026-03-01T10:${String(clock++).padStart(2, '0')}:00.000Z`;
  const store = (id: string, workbook: unknown): TaxWorkbookFile => {
    const document = workbook as TaxWorkbookDocument;
    const file: TaxWorkbookFile = {
      id,
      entityName: document.companyName,
      yearOfAssessment: '',
      schemaVersion: '1',
      createdAt: files.get(id)?.createdAt ?? stamp(),
      updatedAt: stamp(),
      workbook: structuredClone(workbook),
      revision: `rev-${clock}`,
    };
    files.set(id, file);
    return structuredClone(file);
  };
  const call = (async (name: string, args: Record<string, unknown>) => {
    sent.push({ name, args: structuredClone(args) });
    if (holds.has(name)) {
      holds.delete(name);
      await new Promise<void>((resolve) => held.set(name, resolve));
    }
    switch (name) {
      case 'get_tax_workbooks':
        return { workbooks: [...files.values()].reverse().map(({ workbook: _, ...summary }) => summary), skippedCount: 0, damaged: [] };
      case 'create_tax_workbook': {
        const request = args.request as { workbook: unknown };
        return store(`wb-${++next}`, request.workbook);
      }
      case 'save_tax_workbook': {
        const request = args.request as { id?: string; workbook: unknown; revision?: string };
        const held = request.id === undefined ? undefined : files.get(request.id);
        if (held !== undefined && request.revision !== undefined && request.revision !== held.revision) throw staleSave;
        return store(request.id ?? `wb-${++next}`, request.workbook);
      }
      case 'load_tax_workbook': {
        const file = files.get(args.id as string);
        if (!file) throw { code: 'TAX_COMMAND_FAILED', message: `Workbook not found: ${String(args.id)}` };
        return structuredClone(file);
      }
      case 'delete_tax_workbook':
        files.delete(args.id as string);
        return null;
      default:
        throw new Error(`unexpected command ${name}`);
    }
  }) as TaxCall;
  return {
    files,
    sent,
    call,
    hold: (name: string) => holds.add(name),
    release: (name: string) => held.get(name)?.(),
    waiting: (name: string) => held.has(name),
  };
}

const item = (id: string, severity: ReviewItem['severity'] = 'advisory', fingerprint = 'f1'): ReviewItem => ({
  id,
  source: 'current-tax',
  sourceLabel: 'Current tax',
  tab: 'current',
  message: id,
  howToFix: '',
  severity,
  fingerprint,
});

function setUp(options: { answers?: boolean[]; items?: ReviewItem[] } = {}) {
  const program = fakeProgram();
  const questions: string[] = [];
  const answers = [...(options.answers ?? [])];
  let items = options.items ?? [];
  const store = new TaxWorkbookStore({
    call: program.call,
    confirm: async (question) => {
      questions.push(question);
      return answers.shift() ?? false;
    },
    reviewItemsOf: () => items,
    now: () => new Date(Date.UTC(2026, 2, 15, 8, 30, 0, 5)),
  });
  return { program, store, questions, setItems: (next: ReviewItem[]) => (items = next) };
}

const flags = (store: TaxWorkbookStore) => {
  const s = store.getState();
  return { id: s.currentWorkbookId, unsaved: s.unsavedChanges, stale: s.needsRecompile, savedAt: s.lastSavedAt };
};

async function savedWorkbook(companyName = 'Acme (Pty) Ltd') {
  const context = setUp();
  context.store.updateWorkbook({ companyName, responsiblePerson: 'T. Preparer', taxRate: 28, setupComplete: true });
  await context.store.saveWorkbook();
  return context;
}

describe('the flags after each operation', () => {
  it('follow each operation in turn', async () => {
    const { store, program } = setUp();
    expect(flags(store)).toEqual({ id: undefined, unsaved: false, stale: false, savedAt: undefined });

    store.updateWorkbook({ companyName: 'Acme' });
    expect(flags(store)).toEqual({ id: undefined, unsaved: true, stale: true, savedAt: undefined });

    const output = store.compileWorkbook();
    expect(store.getState().compiledOutput).toBe(output);
    expect(flags(store)).toEqual({ id: undefined, unsaved: true, stale: false, savedAt: undefined });

    store.updateWorkbook({ responsiblePerson: 'P' });
    await store.saveWorkbook();
    const saved = flags(store);
    expect(saved).toEqual({ id: 'wb-1', unsaved: false, stale: false, savedAt: program.files.get('wb-1')!.updatedAt });

    store.acceptReviewItem(item('a'));
    expect(flags(store)).toEqual({ ...saved, unsaved: true, stale: true });
    store.compileWorkbook();
    store.reopenReviewItem('a');
    expect(flags(store)).toEqual({ ...saved, unsaved: true, stale: true });

    await store.loadWorkbook('wb-1').catch(() => undefined);
    // declined: unchanged
    expect(flags(store)).toEqual({ ...saved, unsaved: true, stale: true });

    store.resetWorkbook();
    expect(flags(store)).toEqual({ id: undefined, unsaved: true, stale: false, savedAt: undefined });

    store.startNewWorkbook();
    expect(flags(store)).toEqual({ id: undefined, unsaved: false, stale: false, savedAt: undefined });
    expect(store.getState().currentWorkbook).toMatchObject({ disclaimerAccepted: true, setupComplete: false, companyName: '' });

    await store.loadWorkbook('wb-1');
    expect(flags(store)).toEqual({ id: 'wb-1', unsaved: false, stale: false, savedAt: program.files.get('wb-1')!.updatedAt });
    expect(store.getState().currentWorkbook.companyName).toBe('Acme');

    store.updateWorkbook({ taxRate: 28 });
    await store.refreshWorkbookList();
    expect(flags(store)).toMatchObject({ id: 'wb-1', unsaved: true, stale: true });

    const rolled = await store.rollToNextYear();
    expect(flags(store)).toEqual({ id: 'wb-2', unsaved: false, stale: false, savedAt: program.files.get('wb-2')!.updatedAt });
    expect(rolled.financialYearEnd).toBe('2027-02-28');
    expect(rolled.taxRate).toBe(28);
    expect(store.getState().workbookList.map((w) => w.id)).toEqual(['wb-2', 'wb-1']);
    // the old workbook keeps its last saved state
    expect((program.files.get('wb-1')!.workbook as TaxWorkbookDocument).taxRate).toBe(27);
  });

  it('deleting another workbook keeps the open one and its flags', async () => {
    const { store, program } = await savedWorkbook();
    await store.saveWorkbook({ ...store.getState().currentWorkbook }); // same id
    program.files.set('other', { ...program.files.get('wb-1')!, id: 'other' });
    store.updateWorkbook({ taxRate: 27 });
    const before = flags(store);
    await store.deleteWorkbook('other');
    expect(flags(store)).toEqual(before);
    expect(store.getState().workbookList.map((w) => w.id)).toEqual(['wb-1']);
  });
});

describe('patches', () => {
  it('naming only currentTax.cgt.inclusionRate keeps every sibling and its identity', () => {
    const { store } = setUp();
    const before = store.getState().currentWorkbook;
    store.updateWorkbook({ currentTax: { cgt: { inclusionRate: 40 } } });
    const after = store.getState().currentWorkbook;
    expect(after).not.toBe(before);
    expect(after.currentTax).not.toBe(before.currentTax);
    expect(after.currentTax.cgt).not.toBe(before.currentTax.cgt);
    expect(after.currentTax.cgt!.inclusionRate).toBe(40);
    for (const key of Object.keys(before.currentTax).filter((k) => k !== 'cgt')) {
      expect(after.currentTax[key], key).toBe(before.currentTax[key]);
    }
    for (const key of Object.keys(before.currentTax.cgt!).filter((k) => k !== 'inclusionRate')) {
      expect((after.currentTax.cgt as Record<string, unknown>)[key], key).toBe((before.currentTax.cgt as Record<string, unknown>)[key]);
    }
    expect(after.deferredTax).toBe(before.deferredTax);
    expect(after.reconciliation).toBe(before.reconciliation);
  });

  it('a list replaces the whole list; null replaces; a record merges into a non-record', () => {
    const { store } = setUp();
    store.updateWorkbook({ reconciliation: { preparerItems: [{ id: 'p1' }] } } as never);
    store.updateWorkbook({ reconciliation: { preparerItems: [{ id: 'p2' }] } } as never);
    expect(store.getState().currentWorkbook.reconciliation.preparerItems).toEqual([{ id: 'p2' }]);
    store.updateWorkbook({ priorYearTaxRate: null });
    expect(store.getState().currentWorkbook.priorYearTaxRate).toBeNull();
    store.updateWorkbook({ extra: 'text' } as never);
    store.updateWorkbook({ extra: { a: 1 } } as never);
    expect(store.getState().currentWorkbook.extra).toEqual({ a: 1 });
  });

  it('a function replaces the document with what it returns', () => {
    const { store } = setUp();
    const replacement = { ...store.getState().currentWorkbook, companyName: 'Fn' };
    store.updateWorkbook(() => replacement);
    expect(store.getState().currentWorkbook).toBe(replacement);
  });
});

describe('acceptances', () => {
  it('without a reader of its own the register holds the compiled warnings', () => {
    const store = new TaxWorkbookStore({ call: fakeProgram().call });
    store.updateWorkbook({ currentTax: { cgt: { ...defaultCgt(), netCapitalGain: 10000, assessedCapitalLossBroughtForward: 100000 } } });
    store.compileWorkbook();
    const { currentWorkbook, reviewRegister } = store.getState();
    const expected = collectReviewItems(currentWorkbook, compileOutput(currentWorkbook));
    expect(expected.some((i) => i.source === 'cgt')).toBe(true);
    expect(reviewRegister.items).toEqual(expected);
  });

  it('accepting twice leaves the newer at the end; a blocking item changes nothing', async () => {
    const { store } = await savedWorkbook();
    store.acceptReviewItem(item('a'), '  first  ');
    store.acceptReviewItem(item('b'));
    store.acceptReviewItem(item('a'), 'second');
    const acceptances = store.getState().currentWorkbook.reviewAcceptances!;
    expect(acceptances.map((a) => [a.id, a.reason])).toEqual([
      ['b', undefined],
      ['a', 'second'],
    ]);
    expect(acceptances[1]).toEqual({ id: 'a', fingerprint: 'f1', acceptedAt: '2026-03-15T08:30:00.005Z', acceptedBy: 'T. Preparer', reason: 'second' });

    const { store: other } = await savedWorkbook();
    const before = other.getState();
    other.acceptReviewItem(item('x', 'blocking'), 'no');
    expect(other.getState()).toBe(before);
    expect(other.getState().unsavedChanges).toBe(false);
  });

  it('the register counts an accepted item only while its fingerprint matches', () => {
    const { store, setItems } = setUp({ items: [item('a'), item('b', 'blocking')] });
    store.acceptReviewItem(item('a'));
    expect(store.getState().reviewRegister.accepted.map((i) => i.id)).toEqual(['a']);
    expect(store.getState().reviewRegister.blocking.map((i) => i.id)).toEqual(['b']);
    setItems([item('a', 'advisory', 'f2'), item('b', 'blocking')]);
    store.compileWorkbook();
    expect(store.getState().reviewRegister.open.map((i) => i.id)).toEqual(['a', 'b']);
  });

  it('a save drops acceptances that match no item, and the saved one becomes current', async () => {
    const { store, program, setItems } = setUp({ items: [item('a'), item('gone')] });
    store.acceptReviewItem(item('a'));
    store.acceptReviewItem(item('gone'));
    setItems([item('a')]);
    await store.saveWorkbook();
    const sent = program.sent.find((s) => s.name === 'save_tax_workbook')!.args as { request: { workbook: TaxWorkbookDocument } };
    expect(sent.request.workbook.reviewAcceptances!.map((a) => a.id)).toEqual(['a']);
    expect(store.getState().currentWorkbook.reviewAcceptances!.map((a) => a.id)).toEqual(['a']);
    setItems([]);
    store.acceptReviewItem(item('a'));
    await store.saveWorkbook();
    const last = program.sent.filter((s) => s.name === 'save_tax_workbook').at(-1)!.args as { request: { workbook: TaxWorkbookDocument } };
    expect(last.request.workbook.reviewAcceptances).toEqual([]);
  });
});

describe('saves, resets and deletes', () => {
  it('a new workbook is saved without an id, and later saves use the returned one', async () => {
    const { store, program } = await savedWorkbook();
    store.updateWorkbook({ taxRate: 27 });
    await store.saveWorkbook();
    const requests = program.sent.filter((s) => s.name === 'save_tax_workbook').map((s) => (s.args as { request: { id?: string } }).request.id);
    expect(requests).toEqual([undefined, 'wb-1']);
  });

  it('reset then Save adds a second workbook and leaves the first as it was', async () => {
    const { store, program } = await savedWorkbook();
    store.updateWorkbook({ currentTax: { accountingProfit: 1000 } } as never);
    await store.saveWorkbook();
    store.resetWorkbook();
    await store.saveWorkbook();
    expect([...program.files.keys()]).toEqual(['wb-1', 'wb-2']);
    expect((program.files.get('wb-1')!.workbook as TaxWorkbookDocument).currentTax.accountingProfit).toBe(1000);
    expect(store.getState().currentWorkbookId).toBe('wb-2');
    expect(store.getState().workbookList).toHaveLength(2);
  });

  it('deleting the open workbook keeps company, person, year end and rate, unsaved', async () => {
    const { store } = await savedWorkbook();
    store.updateWorkbook({ financialYearEnd: '2026-06-30', currentTax: { accountingProfit: 5000 } } as never);
    await store.saveWorkbook();
    await store.deleteWorkbook('wb-1');
    const s = store.getState();
    expect(s.currentWorkbook).toMatchObject({ companyName: 'Acme (Pty) Ltd', responsiblePerson: 'T. Preparer', financialYearEnd: '2026-06-30', taxRate: 28, setupComplete: true });
    expect(s.currentWorkbook.currentTax.accountingProfit).not.toBe(5000);
    expect(flags(store)).toEqual({ id: undefined, unsaved: true, stale: false, savedAt: undefined });
    expect(s.workbookList).toEqual([]);
  });

  it('a declined prompt is quiet and changes nothing', async () => {
    const { store, program, questions } = await savedWorkbook();
    store.updateWorkbook({ taxRate: 27 });
    const before = store.getState();
    const calls = program.sent.length;
    await expect(store.loadWorkbook('wb-1')).resolves.toBe(false);
    expect(questions).toEqual([unsavedLoadQuestion]);
    expect(store.getState()).toBe(before);
    expect(program.sent).toHaveLength(calls);
  });

  it('a failure reaches the caller unchanged and clears only the busy flag', async () => {
    const { store } = await savedWorkbook();
    const before = store.getState();
    await expect(store.loadWorkbook('missing')).rejects.toEqual({ code: 'TAX_COMMAND_FAILED', message: 'Workbook not found: missing' });
    expect(store.getState()).toEqual(before);
  });
});

describe('edits made while a command runs', () => {
  it('an edit during a slow save survives, unsaved, under the saved id', async () => {
    const { store, program } = setUp();
    store.updateWorkbook({ companyName: 'Acme' });
    program.hold('save_tax_workbook');
    const saving = store.saveWorkbook();
    expect(store.getState().isSaving).toBe(true);
    await Promise.resolve();
    store.updateWorkbook({ responsiblePerson: 'Typed while saving' });
    program.release('save_tax_workbook');
    await saving;
    const s = store.getState();
    expect(s.currentWorkbook.responsiblePerson).toBe('Typed while saving');
    expect(s.currentWorkbook.companyName).toBe('Acme');
    expect(flags(store)).toEqual({ id: 'wb-1', unsaved: true, stale: true, savedAt: program.files.get('wb-1')!.updatedAt });
    expect(s.isSaving).toBe(false);
    // the next save replaces the same workbook
    await store.saveWorkbook();
    expect([...program.files.keys()]).toEqual(['wb-1']);
    expect((program.files.get('wb-1')!.workbook as TaxWorkbookDocument).responsiblePerson).toBe('Typed while saving');
  });

  it('an edit during a slow load or roll keeps the edited document open, unsaved, under its own id', async () => {
    const { store, program } = await savedWorkbook();
    const firstSaved = program.files.get('wb-1')!.updatedAt;
    store.startNewWorkbook();
    program.hold('load_tax_workbook');
    const loading = store.loadWorkbook('wb-1');
    await Promise.resolve();
    store.updateWorkbook({ companyName: 'Typed while loading' });
    program.release('load_tax_workbook');
    await loading;
    expect(store.getState().currentWorkbook.companyName).toBe('Typed while loading');
    // the new workbook stays new: saving it must not replace the file that was loaded
    expect(flags(store)).toEqual({ id: undefined, unsaved: true, stale: true, savedAt: undefined });
    await store.saveWorkbook();
    expect([...program.files.keys()]).toEqual(['wb-1', 'wb-2']);
    expect((program.files.get('wb-1')!.workbook as TaxWorkbookDocument).companyName).not.toBe('Typed while loading');
    await store.loadWorkbook('wb-1');
    const beforeRoll = program.files.get('wb-1')!.updatedAt;
    expect(beforeRoll).toBe(firstSaved);
    store.updateWorkbook({ companyName: 'Typed while loading' });
    await store.saveWorkbook();
    const savedBeforeRoll = program.files.get('wb-1')!.updatedAt;

    program.hold('create_tax_workbook');
    const rolling = store.rollToNextYear();
    await Promise.resolve();
    store.updateWorkbook({ responsiblePerson: 'Typed while rolling' });
    program.release('create_tax_workbook');
    const rolled = await rolling;
    expect(rolled.companyName).toBe('Typed while loading');
    expect(rolled.financialYearEnd).toBe('2027-02-28');
    expect(store.getState().currentWorkbook.responsiblePerson).toBe('Typed while rolling');
    expect(store.getState().currentWorkbook.financialYearEnd).toBe('2026-02-28');
    // the edited year stays under its own file; the rolled year's file is left as made
    expect(flags(store)).toEqual({ id: 'wb-1', unsaved: true, stale: true, savedAt: savedBeforeRoll });
    await store.saveWorkbook();
    expect((program.files.get('wb-1')!.workbook as TaxWorkbookDocument).responsiblePerson).toBe('Typed while rolling');
    expect((program.files.get('wb-3')!.workbook as TaxWorkbookDocument).financialYearEnd).toBe('2027-02-28');
  });

});

describe('two windows on one workbook', () => {
  it('names the revision each window opened, so the later save is refused and its edits stay open', async () => {
    const { store: first, program } = await savedWorkbook();
    const id = first.getState().currentWorkbookId!;
    const second = new TaxWorkbookStore({ call: program.call });
    await second.loadWorkbook(id);
    first.updateWorkbook({ responsiblePerson: 'First window' });
    second.updateWorkbook({ responsiblePerson: 'Second window' });
    await first.saveWorkbook();
    await expect(second.saveWorkbook()).rejects.toEqual(staleSave);
    expect(program.files.get(id)!.workbook).toMatchObject({ responsiblePerson: 'First window' });
    expect(second.getState()).toMatchObject({ unsavedChanges: true, currentWorkbookId: id });
    expect(second.getState().currentWorkbook.responsiblePerson).toBe('Second window');
    const saves = program.sent.filter((s) => s.name === 'save_tax_workbook').map((s) => (s.args as { request: { revision?: string } }).request.revision);
    expect(saves.at(-1)).toBeDefined();
    // A window that opens the file now saves over the first window's save.
    const third = new TaxWorkbookStore({ call: program.call });
    await third.loadWorkbook(id);
    third.updateWorkbook({ taxRate: 27 });
    await third.saveWorkbook();
    expect(program.files.get(id)!.workbook).toMatchObject({ responsiblePerson: 'First window', taxRate: 27 });
  });
});
