import { bytesArguments, markedBytesArgument } from '@ledvik/ui-shared/bytes';
import { afterEach, describe, expect, it } from 'vitest';
import type { LedvikBridge } from '@ledvik/ui-shared/commands';
import { noFindingView } from '../disclosure/viewFixture.test-support';
import { createDisclosureApi, needsInstalledApp, previewTexts } from './disclosure';

const at = { clientName: 'Acme & Sons', yearEnd: '2025-02-28' };
const holder = globalThis as { __LEDVIK_DISCLOSURE_DATA__?: unknown };

afterEach(() => {
  delete holder.__LEDVIK_DISCLOSURE_DATA__;
});

describe('the disclosure command layer over the bridge', () => {
  it('sends each action as its command with camelCase arguments', async () => {
    const sent: [string, unknown][] = [];
    const bridge: LedvikBridge = { invoke: async (name, args) => (sent.push([name, args]), 'ok') };
    const api = createDisclosureApi(bridge);
    await api.context();
    await api.open(at);
    await api.adoptFramework(at);
    await api.setBasis(at, { periodStart: '', smeEdition: '2025', earlyAdoption: true, presentation: null, presentationEarly: false });
    await api.setScreener(at, 'inventories', false);
    await api.setAnswer(at, 'ap-1', 'notApplicable', 'Immaterial', 'c');
    await api.setNote(at, 'ap-1', 'Note 1');
    await api.setFinding(at, 'ap-1', 'Fix', true, 'Ann');
    await api.setReference(at, 'B7');
    await api.setPrior(at, false);
    await api.sign(at, 'reviewer', 'Ann');
    const library = new Uint8Array([123, 125]);
    const installed = new Uint8Array([1]);
    const workbook = new Uint8Array([80, 75]);
    await api.previewLibrary(library);
    await api.installLibrary(installed, 'f'.repeat(64));
    await api.rollbackLibrary();
    await api.save('Disclosure checklist Acme.xlsx', workbook);
    await api.borrowingsFacts();
    expect(sent).toEqual([
      ['tool_context', {}],
      ['disclosure_open', at],
      ['disclosure_adopt_framework', at],
      ['disclosure_set_basis', { ...at, periodStart: null, smeEdition: '2025', earlyAdoption: true, presentation: null, presentationEarly: false }],
      ['disclosure_set_screener', { ...at, id: 'inventories', answer: false }],
      ['disclosure_set_answer', { ...at, itemId: 'ap-1', compliance: 'notApplicable', reason: 'Immaterial', comment: 'c' }],
      ['disclosure_set_note', { ...at, itemId: 'ap-1', note: 'Note 1' }],
      ['disclosure_set_finding', { ...at, itemId: 'ap-1', proposedCorrection: 'Fix', clientCorrected: true, clearedBy: 'Ann' }],
      ['disclosure_set_reference', { ...at, indexReference: 'B7' }],
      ['disclosure_set_prior', { ...at, bring: false }],
      ['disclosure_sign', { ...at, role: 'reviewer', name: 'Ann' }],
      ['disclosure_preview_library', bytesArguments('bytes', library)],
      ['disclosure_install_library', bytesArguments('bytes', installed, { sha256: 'f'.repeat(64) })],
      ['disclosure_rollback_library', {}],
      ['balance_export', bytesArguments('bytes', workbook, { name: 'Disclosure checklist Acme.xlsx' })],
      ['borrowings_handoff_open', {}],
    ]);
    // The files go raw: the very bytes given, marked, never a list of numbers.
    for (const [at, bytes] of [[11, library], [12, installed], [14, workbook]] as const) {
      const args = sent[at]![1] as Record<string, unknown>;
      expect(markedBytesArgument(args)).toBe('bytes');
      expect(args.bytes).toBe(bytes);
    }
  });

  it('hands a plain-text rejection on as its message, and a coded one as it came', async () => {
    const texts: LedvikBridge = { invoke: () => Promise.reject('That checklist is already installed. Nothing changed.') };
    await expect(createDisclosureApi(texts).rollbackLibrary()).rejects.toEqual({
      code: 'COMMAND_FAILED', message: 'That checklist is already installed. Nothing changed.',
    });
    const coded: LedvikBridge = { invoke: () => Promise.reject({ code: 'EXPORT', message: 'Too large.' }) };
    await expect(createDisclosureApi(coded).save('x.xlsx', new Uint8Array())).rejects.toEqual({ code: 'EXPORT', message: 'Too large.' });
    const odd: LedvikBridge = { invoke: () => Promise.reject(42) };
    await expect(createDisclosureApi(odd).open(at)).rejects.toEqual({ code: 'UNEXPECTED_FAILURE', message: '' });
  });

  it('refuses every action outside the shell without preview data', async () => {
    holder.__LEDVIK_DISCLOSURE_DATA__ = { mode: 'error' }; // no view: not preview mode
    const api = createDisclosureApi(undefined);
    for (const call of [api.context(), api.open(at), api.setReference(at, 'x'), api.rollbackLibrary(), api.save('a.xlsx', new Uint8Array())]) {
      await expect(call).rejects.toEqual({ code: 'RUNTIME_UNAVAILABLE', message: needsInstalledApp });
    }
  });
});

describe('preview mode', () => {
  const preview = (more: Record<string, unknown> = {}) => {
    holder.__LEDVIK_DISCLOSURE_DATA__ = { context: { clientName: 'Acme & Sons', yearEnd: '2025-02-28', framework: 'ifrs' }, view: noFindingView(), ...more };
    return createDisclosureApi(undefined);
  };

  it('refuses not applicable with a blank reason and records the other answers with the two conclusions', async () => {
    const api = preview();
    await expect(api.setAnswer(at, 'ap-2', 'notApplicable', '  ', '')).rejects.toMatchObject({ message: previewTexts.notApplicableNeedsReason });
    const failed = await api.setAnswer(at, 'ap-2', 'notComplied', '', '');
    const item = failed.sections[0]!.items[1]!;
    expect(item.answer).toEqual({ compliance: 'notComplied', reason: '', comment: '', confirmed: true, carried: false, wordingHash: 'fixture' });
    expect(item.countsAsAnswered).toBe(true);
    expect(failed.findings.map((f) => [f.itemId, f.words])).toEqual([['ap-2', 'The requirement was not complied with.']]);
    expect(failed.conclusion).toMatchObject({
      draft: false,
      unanswered: 0,
      words: 'The checklist is answered. 1 requirement was not complied with. They are listed for the summary of misstatements.',
    });
    const clean = await api.setAnswer(at, 'ap-2', 'complied', '', '');
    expect(clean.findings).toEqual([]);
    expect(clean.conclusion.words).toBe('Every requirement that applies is answered. Nothing on this checklist is recorded as a misstatement.');
    // The change stays in memory for the next open.
    expect((await api.open(at)).sections[0]!.items[1]!.answer?.compliance).toBe('complied');
  });

  it('answers the firm checklist, the save, the sign-off and the other changes with its canned texts', async () => {
    const api = preview({ borrowingsHandoff: { frameworkLabel: 'IFRS for SMEs' } });
    expect(await api.previewLibrary(new Uint8Array([1]))).toEqual({
      message: 'Unverified local checklist, 1 requirement, fingerprint abcdef123456. Nothing has been installed.',
      sha256: 'a'.repeat(64),
      count: 1,
    });
    expect(await api.installLibrary(new Uint8Array([1]), 'a'.repeat(64))).toBe(
      'Unverified local checklist installed, 1 requirement. The earlier checklist can be put back.',
    );
    expect(await api.rollbackLibrary()).toBe('The built-in checklist is in use again.');
    expect(await api.save('x.xlsx', new Uint8Array())).toBe('Disclosure checklist.xlsx');
    expect(await api.borrowingsFacts()).toEqual({ frameworkLabel: 'IFRS for SMEs' });
    const signed = await api.sign(at, 'preparer', 'Ann Bee');
    expect([signed.preparerName, signed.preparerSignedAt, signed.reviewerSignedAt]).toEqual(['Ann Bee', '2026-10-30T12:00:00Z', null]);
    const adopted = await api.adoptFramework(at);
    expect([adopted.framework, adopted.frameworkConflict]).toEqual(['ifrs', null]);
    const basis = await api.setBasis(at, { periodStart: '', smeEdition: '2025', earlyAdoption: false, presentation: null, presentationEarly: false });
    expect([basis.periodStart, basis.smeEdition, basis.questions]).toEqual([null, '2025', []]);
    expect((await api.setNote(at, 'ap-2', '  Note 9 ')).sections[0]!.items[1]!.noteReference).toBe('Note 9');
    expect((await api.setPrior(at, false)).bringPrior).toBe(false);
    expect((await api.setReference(at, 'B7')).indexReference).toBe('B7');
  });

  it('gives a section shown again on yes its items from the first view', async () => {
    const api = preview();
    expect((await api.setScreener(at, 'inventories', false)).sections.map((s) => s.name)).toEqual(['Accounting policies']);
    const back = await api.setScreener(at, 'inventories', true);
    expect(back.sections[1]).toEqual(noFindingView().sections[1]);
    expect(back.hidden).toEqual([]);
  });

  it('fails every action but the context in the error mode, and waits for ever in the loading mode', async () => {
    const api = preview({ mode: 'error', error: 'Broken.' });
    expect(await api.context()).toMatchObject({ clientName: 'Acme & Sons' });
    await expect(api.open(at)).rejects.toMatchObject({ message: 'Broken.' });
    await expect(preview({ mode: 'error' }).sign(at, 'preparer', 'A')).rejects.toMatchObject({ message: 'The checklist could not be opened.' });
    const waiting = preview({ mode: 'loading' });
    const first = await Promise.race([waiting.open(at).then(() => 'answered'), new Promise((r) => setTimeout(() => r('waiting'), 20))]);
    expect(first).toBe('waiting');
  });
});
