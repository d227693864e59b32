import { describe, expect, it } from 'vitest';
import type { CommandBridge } from '../bridge';
import { fetchRateSource, rateCommands } from './rateSources';

describe('the download wrapper', () => {
  const bridgeAnswering = (reply: unknown): CommandBridge => ({ call: (async () => reply) as CommandBridge['call'] });
  it.each([
    ['4 MiB + 1 bytes', new Uint8Array(4 * 1024 * 1024 + 1)],
    ['a list of numbers', [37, 80]],
    ['no bytes', 'bytes'],
  ])('refuses %s', async (_name, reply) => {
    await expect(fetchRateSource('sars', bridgeAnswering(reply))).rejects.toThrow('The rate source returned an invalid document.');
  });

  it('asks the bridge for the source and chooses PDFs through it', async () => {
    const calls: unknown[] = [];
    const bridge: CommandBridge = { call: (async (name: string, args: unknown) => (calls.push([name, args]), name === 'pick_import_file' ? null : new Uint8Array([37]))) as CommandBridge['call'] };
    const commands = rateCommands(bridge);
    expect(Array.from(await commands.fetchRateSource('prime'))).toEqual([37]);
    expect(await commands.pickImportFile('pdf')).toBeNull();
    expect(calls).toEqual([['fetch_rate_source', { source: 'prime' }], ['pick_import_file', { kind: 'pdf' }]]);
    await expect(rateCommands(null).pickImportFile('pdf')).rejects.toThrow('Choosing a PDF needs the Loan Book desktop app.');
  });

  it('answers exactly 4 MiB, and reads the development route without the bridge', async () => {
    expect((await fetchRateSource('sars', bridgeAnswering(new Uint8Array(4 * 1024 * 1024).fill(7)))).length).toBe(4 * 1024 * 1024);
    const seen: string[] = [];
    const fetcher = (async (url: string) => (seen.push(url), new Response(new Uint8Array([1, 2, 3])))) as unknown as typeof fetch;
    expect(Array.from(await fetchRateSource('prime', null, fetcher))).toEqual([1, 2, 3]);
    expect(seen).toEqual(['/__loan-rates/prime']);
    const failing = (async () => new Response('no', { status: 500 })) as unknown as typeof fetch;
    await expect(fetchRateSource('prime', null, failing)).rejects.toThrow(
      'Could not download the rate source. Try again, import the SARS PDF or enter prime changes below.',
    );
    const huge = (async () => new Response(new Uint8Array(4 * 1024 * 1024 + 1))) as unknown as typeof fetch;
    await expect(fetchRateSource('sars', null, huge)).rejects.toThrow('The rate source is too large. Import the original rate document instead.');
  });
});
