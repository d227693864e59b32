import { markedBytesArgument } from '@ledvik/ui-shared/bytes';
import { describe, expect, it } from 'vitest';
import type { LedvikBridge } from '@ledvik/ui-shared/commands';
import { callCommand, createPaperApi, toCommandError } from './commands';

const runtimeUnavailable = {
  code: 'RUNTIME_UNAVAILABLE',
  message: 'This page is running in a browser, so nothing can be saved to disk. Open the desktop app to save.',
};
const unexpected = {
  code: 'UNEXPECTED_FAILURE',
  message: 'Something went wrong that this app did not expect. Your saved work is untouched.',
};

/** A bridge that records each call and answers with `answer(name, args)` (a throw rejects). */
function recordingBridge(answer: (name: string, args: unknown) => unknown) {
  const sent: [string, unknown][] = [];
  const bridge: LedvikBridge = {
    invoke: async (name, args) => {
      sent.push([name, args]);
      return answer(name, args);
    },
  };
  return { bridge, sent };
}

describe('callCommand', () => {
  it('without the desktop program fails at once and sends nothing', async () => {
    let called = false;
    const caller = async <T>() => {
      called = true;
      return null as T;
    };
    await expect(callCommand(false, 'load_paper', { clientName: 'A', yearEnd: 'B' }, caller)).rejects.toEqual(
      runtimeUnavailable,
    );
    expect(called).toBe(false);
    await expect(createPaperApi(undefined).loadPaper('Acme', '2025-02-28')).rejects.toEqual(runtimeUnavailable);
  });

  it.each([
    ['a coded record keeps its code and message, its issues dropped', { code: 'PAPER_SAVE_FAILED', message: 'Not saved.', issues: [{ code: 'X', message: 'y', field: 'paper' }] }, { code: 'PAPER_SAVE_FAILED', message: 'Not saved.' }],
    ['a numeric code is unexpected', { code: 7, message: 'Not saved.' }, unexpected],
    ['a missing message is unexpected', { code: 'X' }, unexpected],
    ['the shell text is unexpected', 'command save_paper missing required key clientName', unexpected],
    ['nothing at all is unexpected', undefined, unexpected],
  ])('%s', async (_name, rejection, expected) => {
    const { bridge } = recordingBridge(() => {
      throw rejection;
    });
    const failure = await createPaperApi(bridge).savePaper('Acme', '2025-02-28', {}).catch((e: unknown) => e);
    expect(failure).toStrictEqual(expected);
    expect(toCommandError(rejection)).toStrictEqual(expected);
  });

  it('sends each operation its keys in order and passes the answer on unchanged', async () => {
    const answer = { paper: { rows: [1] } };
    const { bridge, sent } = recordingBridge(() => answer);
    const api = createPaperApi(bridge);
    expect(api.available).toBe(true);
    expect(await api.savePaper('Acme', '2025-02-28', { a: 1 })).toBe(answer);
    await api.importTrialBalance('/tb.xlsx', '1000.00', '10', '50', ['4000']);
    await api.exportWorkingPaper(new Uint8Array([0, 255]), 'Revenue.xlsx');
    await api.exportWorkingPaper(new Uint8Array([1]), 'Revenue.xlsx', { sha256: 'ab' });
    await api.adoptLauncherClient({ clientName: 'Acme', yearEnd: '2025-02-28' });
    expect(sent.map(([name, args]) => [name, Object.keys(args as object)])).toEqual([
      ['save_paper', ['clientName', 'yearEnd', 'paper']],
      ['import_trial_balance', ['path', 'performanceMateriality', 'movementPercent', 'movementOfPmPercent', 'accountCodes']],
      ['export_revenue_working_paper', ['suggestedName', 'bytes']],
      ['export_revenue_working_paper', ['suggestedName', 'legacyEvidence', 'bytes']],
      ['adopt_launcher_client', ['clientName', 'yearEnd']],
    ]);
    // The workbook goes raw beside the other arguments: the very bytes, marked.
    expect(markedBytesArgument(sent[2]![1])).toBe('bytes');
    expect((sent[2]![1] as { bytes: unknown }).bytes).toEqual(new Uint8Array([0, 255]));
  });
});

describe('the pickers', () => {
  it('answer null without the desktop program, without a dialog', async () => {
    const api = createPaperApi(undefined);
    expect(await api.pickWorkbook()).toBeNull();
    expect(await api.pickJson()).toBeNull();
    expect(await api.pickPapersFolder()).toBeNull();
  });

  it('use the open dialog with their filters and answer the chosen path or null', async () => {
    const answers: unknown[] = ['/papers/tb.xlsx', null, '/papers'];
    const { bridge, sent } = recordingBridge(() => answers.shift());
    const api = createPaperApi(bridge);
    expect(await api.pickWorkbook()).toBe('/papers/tb.xlsx');
    expect(await api.pickJson()).toBeNull();
    expect(await api.pickPapersFolder()).toBe('/papers');
    expect(sent.map(([name]) => name)).toEqual(['plugin:dialog|open', 'plugin:dialog|open', 'plugin:dialog|open']);
    expect(sent[0]![1]).toMatchObject({ multiple: false, filters: [{ name: 'Workbook or sample JSON', extensions: ['xlsx', 'json'] }] });
    expect(sent[1]![1]).toMatchObject({ filters: [{ name: 'JSON', extensions: ['json'] }] });
    expect(sent[2]![1]).toMatchObject({ directory: true });
  });
});
