import { afterEach, describe, expect, it } from 'vitest';
import { createGlAnalyserApi, needsInstalledApp } from './glAnalyser';

const at = { clientName: 'Acme', yearEnd: '2025-02-28' };
const holder = globalThis as { __LEDVIK_GL_DATA__?: unknown };

afterEach(() => {
  delete holder.__LEDVIK_GL_DATA__;
});

describe('the GL analyser gateway outside the desktop program', () => {
  it('refuses every call without preview data', async () => {
    const api = createGlAnalyserApi(undefined);
    for (const call of [api.toolContext(), api.open(at), api.search(at, '1', 1, 50), api.exportWorkbook('x.xlsx', new Uint8Array([1]))]) {
      await expect(call).rejects.toEqual({ code: 'RUNTIME_UNAVAILABLE', message: needsInstalledApp });
    }
  });

  it('answers from preview data: the blank-query notice, the account by code, a made-up pin', async () => {
    holder.__LEDVIK_GL_DATA__ = {
      context: { preparerName: 'Ann Bee' },
      opening: { state: 'ready', fingerprint: 'f'.repeat(64) },
      account: { accountCode: '1000' },
      accountLarge: { accountCode: '9000' },
    };
    const api = createGlAnalyserApi(undefined);
    expect(await api.search(at, '  ', 1, 50)).toEqual({
      notice: 'Type an amount, a reference, words, an account or dates.', total: 0, page: 1, pageSize: 50, hits: [],
    });
    expect(await api.account(at, '9000')).toEqual({ accountCode: '9000' });
    expect(await api.account(at, '1234')).toEqual({ accountCode: '1000' });
    expect(await api.pin(at, 'p7', 'n', 'Ann Bee')).toEqual({
      id: 'pin-1', postingId: 'p7', note: '', pinnedAt: '', fingerprint: 'f'.repeat(64), preparer: 'Ann Bee',
    });
    expect(await api.exportWorkbook('x.xlsx', new Uint8Array())).toBe('Pinned traces.xlsx');
  });

  it('fails every call but the context and the traces in the error mode', async () => {
    holder.__LEDVIK_GL_DATA__ = { mode: 'error', error: 'Broken.', context: { clientName: 'Acme' }, opening: {} };
    const api = createGlAnalyserApi(undefined);
    expect(await api.toolContext()).toEqual({ clientName: 'Acme' });
    expect(await api.traces(at)).toEqual([]);
    await expect(api.open(at)).rejects.toMatchObject({ message: 'Broken.' });
  });
});
