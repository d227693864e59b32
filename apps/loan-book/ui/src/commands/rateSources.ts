// The commands the Interest rates screen uses: the download of the two
// published sources through `fetch_rate_source` (or, in a plain browser
// during development, the page's own origin), the two public pages opened
// in the user's browser, the PDF chooser and the PDF text reader.

import { bytesArguments } from '@ledvik/ui-shared/commands';
import { openRatePage } from './commandBridge';
import { bankRatePage, sarsTablesPage } from '@ledvik/ui-shared/loan-model/rate-addresses';
import type { CommandBridge } from '../bridge';
import type { RateCommands, RateSource } from '../rates/updates';

export const rateDocumentLimit = 4 * 1024 * 1024;
const developmentTimeoutMs = 25_000;

// The program answers the download as its raw bytes.
function validBytes(reply: unknown): Uint8Array {
  if (!(reply instanceof Uint8Array) || reply.length > rateDocumentLimit) {
    throw new Error('The rate source returned an invalid document.');
  }
  return reply;
}

async function fetchFromOrigin(source: RateSource, fetcher: typeof fetch): Promise<Uint8Array> {
  const response = await fetcher(`/__loan-rates/${source}`, {
    cache: 'no-store',
    signal: AbortSignal.timeout(developmentTimeoutMs),
  });
  if (!response.ok) throw new Error('Could not download the rate source. Try again, import the SARS PDF or enter prime changes below.');
  if (!response.body) throw new Error('The rate source returned no document.');
  const reader = response.body.getReader();
  const chunks: Uint8Array[] = [];
  let total = 0;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      total += value.length;
      if (total > rateDocumentLimit) throw new Error('The rate source is too large. Import the original rate document instead.');
      chunks.push(value);
    }
  } finally {
    void reader.cancel().catch(() => undefined);
  }
  const bytes = new Uint8Array(total);
  let at = 0;
  for (const chunk of chunks) {
    bytes.set(chunk, at);
    at += chunk.length;
  }
  return bytes;
}

/** The source's bytes; a failure's message is shown as it stands. */
export async function fetchRateSource(
  source: RateSource,
  bridge: CommandBridge | null,
  fetcher: typeof fetch = globalThis.fetch.bind(globalThis),
): Promise<Uint8Array> {
  if (bridge) return validBytes(await bridge.call('fetch_rate_source', { source }));
  return fetchFromOrigin(source, fetcher);
}

export function openBankRatePage(bridge: CommandBridge | null): Promise<void> {
  return openRatePage(bankRatePage, bridge);
}

export function openSarsTablesPage(bridge: CommandBridge | null): Promise<void> {
  return openRatePage(sarsTablesPage, bridge);
}

const desktopOnlyMessage = 'Choosing a PDF needs the Loan Book desktop app. Drop the PDF here instead.';

/** The rate screens' commands over the bridge (or the plain browser's stand-ins). */
export function rateCommands(bridge: CommandBridge | null): RateCommands {
  const desktopOnly = () => Promise.reject(new Error(desktopOnlyMessage));
  return {
    fetchRateSource: (source) => fetchRateSource(source, bridge),
    openBankRatePage: () => openBankRatePage(bridge),
    openSarsTablesPage: () => openSarsTablesPage(bridge),
    pickImportFile: (kind) => (bridge ? bridge.call('pick_import_file', { kind }) : desktopOnly()),
    readPdfText: (bytes) =>
      bridge ? bridge.call('read_pdf_text', bytesArguments('bytes', bytes)) : Promise.reject(new Error('Reading a PDF needs the Loan Book desktop app.')),
  };
}
