import { describe, expect, it, vi } from 'vitest';
import type { LeaseCommands } from '../leaseCall';
import { developmentPaths, fetchPublishedPageBytes, openFnbPrimePage, readPastedPrimeHistory, readPublishedAbsaPrime, readPublishedFnbPrime } from './published';
import { absaPage, fnbPage } from './fixtures.test-support';

const bytesOf = (text: string) => new TextEncoder().encode(text);

function desktop(answers: Record<string, unknown>): LeaseCommands & { calls: string[] } {
  const calls: string[] = [];
  return {
    available: true,
    calls,
    call: (async (name: string) => {
      calls.push(name);
      return answers[name];
    }) as LeaseCommands['call'],
  };
}

const invalid = 'The published prime page returned an invalid document.';

describe('published prime readings', () => {
  it('reads the first bank through its command, rounding the quote and the history', async () => {
    const commands = desktop({ fetch_published_prime: bytesOf(fnbPage({ quoteCells: ['11.745%'], historyRows: [['2025-01-31', '11.005%']] })) });
    await expect(readPublishedFnbPrime({ commands })).resolves.toEqual({
      current: { percent: 11.75, publishedAt: '2025-05-30' },
      history: [{ date: '2025-01-31', percent: 11.01 }],
    });
    expect(commands.calls).toEqual(['fetch_published_prime']);
  });

  it('decodes broken UTF-8 with the replacement character and reads the second bank', async () => {
    const page = new Uint8Array([...bytesOf(absaPage()), 0xff, 0xfe]);
    await expect(readPublishedAbsaPrime({ commands: desktop({ fetch_published_absa_prime: page }) })).resolves.toEqual({
      current: { percent: 11, publishedAt: '2025-05-30' },
      history: [],
    });
  });

  // A list of numbers is no longer a page: the bytes come raw.
  it.each([[null], [[60, 104]], ['<html>'], [new Uint8Array(4 * 1024 * 1024 + 1).fill(32)]])('refuses the answer %#', async (answer) => {
    await expect(fetchPublishedPageBytes({ commands: desktop({ fetch_published_prime: answer }) }, 'fetch_published_prime', '/x')).rejects.toThrow(invalid);
  });

  it('accepts 4 MiB of bytes', async () => {
    const bytes = await fetchPublishedPageBytes({ commands: desktop({ fetch_published_prime: new Uint8Array(4 * 1024 * 1024).fill(32) }) }, 'fetch_published_prime', '/x');
    expect(bytes.length).toBe(4 * 1024 * 1024);
  });

  it('outside the program fetches the development path, bounded, and releases the stream', async () => {
    const offline: LeaseCommands = { available: false, call: (() => Promise.reject(new Error('no bridge'))) as LeaseCommands['call'] };
    let cancelled = 0;
    const big = (chunks: number) =>
      new Response(
        new ReadableStream<Uint8Array>({
          pull(controller) {
            if (chunks-- <= 0) return controller.close();
            controller.enqueue(new Uint8Array(1024 * 1024));
          },
          cancel() {
            cancelled += 1;
          },
        }),
      );
    const fetcher = vi.fn(async () => big(10));
    await expect(fetchPublishedPageBytes({ commands: offline, fetch: fetcher as unknown as typeof fetch }, 'fetch_published_prime', developmentPaths.fnb)).rejects.toThrow(
      'The published prime page is too large. Paste the dated history instead.',
    );
    expect((fetcher.mock.calls[0] as unknown[])[0]).toBe('/__lease-rates/prime');
    expect((fetcher.mock.calls[0] as unknown[])[1]).toMatchObject({ cache: 'no-store' });
    expect(cancelled).toBe(1);
    const failing = (async () => new Response('', { status: 503 })) as unknown as typeof fetch;
    await expect(fetchPublishedPageBytes({ commands: offline, fetch: failing }, 'fetch_published_prime', '/x')).rejects.toThrow(
      'Could not download the published prime page. Open the bank page and paste the dated history from there.',
    );
    const opened: unknown[][] = [];
    await openFnbPrimePage({ commands: offline, openTab: (...args) => opened.push(args) });
    expect(opened).toEqual([['https://www.fnb.co.za/rates/LendingRates.html', '_blank', 'noopener,noreferrer']]);
  });

  it('rounds pasted percents', () => {
    expect(readPastedPrimeHistory('31/01/2025 10.555%')).toEqual([{ date: '2025-01-31', percent: 10.56 }]);
  });
});
