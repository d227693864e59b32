// The published prime actions the entity prime panel offers: download and
// read either bank's page, read a pasted history, open either page. Inside
// the desktop program the native commands download and open; in a plain
// browser during development the page fetches the Vite server's paths
// (a proxy to the banks) and opens a new tab.

import type { LeaseCommands } from '../leaseCall';
import { primePageAddresses } from './addresses';
import {
  parseAbsaPrimePage,
  parseFnbPrimePage,
  parsePastedPrimeHistory,
  plausiblePrimePercent,
  roundPrimePercent,
} from './readers';

export interface PublishedPrimeQuote {
  percent: number;
  publishedAt: string;
}

export interface DatedPrime {
  date: string;
  percent: number;
}

export interface PublishedPrimeReading {
  current: PublishedPrimeQuote;
  history: DatedPrime[];
}

export const publishedPageLimit = 4 * 1024 * 1024;
export const developmentPaths = { fnb: '/__lease-rates/prime', absa: '/__lease-rates/absa' } as const;
const browserTimeLimitMs = 25_000;

type DownloadCommand = 'fetch_published_prime' | 'fetch_published_absa_prime';

export interface PublishedPrimeDeps {
  commands: LeaseCommands;
  /** The plain browser's fetch; development only. */
  fetch?: typeof fetch;
  /** The plain browser's window.open; development only. */
  openTab?: (url: string, target: string, features: string) => unknown;
}

async function browserBytes(fetcher: typeof fetch, path: string): Promise<Uint8Array> {
  let response: Response;
  try {
    response = await fetcher(path, { cache: 'no-store', signal: AbortSignal.timeout(browserTimeLimitMs) });
  } catch {
    throw new Error('Could not download the published prime page. Open the bank page and paste the dated history from there.');
  }
  if (!response.ok) throw new Error('Could not download the published prime page. Open the bank page and paste the dated history from there.');
  if (!response.body) throw new Error('The published prime page returned no document.');
  const reader = response.body.getReader();
  const parts: Uint8Array[] = [];
  let size = 0;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      size += value.byteLength;
      if (size > publishedPageLimit) throw new Error('The published prime page is too large. Paste the dated history instead.');
      parts.push(value);
    }
  } finally {
    await reader.cancel().catch(() => undefined);
    reader.releaseLock();
  }
  const whole = new Uint8Array(size);
  let at = 0;
  for (const part of parts) {
    whole.set(part, at);
    at += part.byteLength;
  }
  return whole;
}

/** The page's bytes from the download command, or from the development path outside the program. */
export async function fetchPublishedPageBytes(
  deps: PublishedPrimeDeps,
  command: DownloadCommand,
  developmentPath: string,
): Promise<Uint8Array> {
  if (!deps.commands.available) return browserBytes(deps.fetch ?? fetch, developmentPath);
  // The page's bytes arrive raw, as they were downloaded.
  const answer: unknown = await deps.commands.call(command);
  if (!(answer instanceof Uint8Array) || answer.length > publishedPageLimit) {
    throw new Error('The published prime page returned an invalid document.');
  }
  return answer;
}

/** UTF-8, with the replacement character for broken sequences. */
export function decodePage(bytes: Uint8Array): string {
  return new TextDecoder('utf-8', { fatal: false }).decode(bytes);
}

export async function readPublishedFnbPrime(deps: PublishedPrimeDeps): Promise<PublishedPrimeReading> {
  const page = parseFnbPrimePage(decodePage(await fetchPublishedPageBytes(deps, 'fetch_published_prime', developmentPaths.fnb)));
  return {
    current: { percent: plausiblePrimePercent(page.current.percent), publishedAt: page.current.publishedAt },
    history: page.history.map((row) => ({ date: row.date, percent: roundPrimePercent(row.percent) })),
  };
}

export async function readPublishedAbsaPrime(deps: PublishedPrimeDeps): Promise<PublishedPrimeReading> {
  const quote = parseAbsaPrimePage(decodePage(await fetchPublishedPageBytes(deps, 'fetch_published_absa_prime', developmentPaths.absa)));
  return { current: { percent: plausiblePrimePercent(quote.percent), publishedAt: quote.publishedAt }, history: [] };
}

export function readPastedPrimeHistory(text: string): DatedPrime[] {
  return parsePastedPrimeHistory(text).map((row) => ({ date: row.date, percent: roundPrimePercent(row.percent) }));
}

async function openPage(deps: PublishedPrimeDeps, command: 'open_published_prime_source' | 'open_published_absa_prime_source', url: string) {
  if (deps.commands.available) {
    await deps.commands.call(command);
    return;
  }
  (deps.openTab ?? ((u, t, f) => window.open(u, t, f)))(url, '_blank', 'noopener,noreferrer');
}

export const openFnbPrimePage = (deps: PublishedPrimeDeps) => openPage(deps, 'open_published_prime_source', primePageAddresses.fnb);
export const openAbsaPrimePage = (deps: PublishedPrimeDeps) => openPage(deps, 'open_published_absa_prime_source', primePageAddresses.absa);
