import { describe, expect, it } from 'vitest';
import { LoopbackWorker } from '@ledvik/ui-shared/background/loopback';
import { joinedBytes } from '@ledvik/ui-shared/zip/bytes';
import { fakeProgram, type FakeProgram } from '../fakeProgram.test-support';
import { add_manual_value, create_project, mark_unsaved, save_project, vault_bytes, vault_json, type ScrubSession } from '../project';
import { ScanBackground } from './scanClient';
import { scanAnswerer, scan_progress_text, type ScanProgress, type ScanReply, type ScanRequest, type ScanWorkerProgress } from './scanJob';

const ROOT = '/clients/acme';
const PASS = 'passphrase1';
const VAULT_FILE = `${ROOT}/.ledvik-scrubber/vault.enc.json`;

const loopback = () => new LoopbackWorker<ScanRequest, ScanReply, ScanWorkerProgress>(scanAnswerer());

/** The text the last save sealed into the vault file. */
function sealedText(program: FakeProgram): string {
  const stored = program.files.get(VAULT_FILE);
  if (typeof stored !== 'string') throw new Error('no vault file');
  return (JSON.parse(stored) as { body: string }).body;
}

async function projectWith(fill: (session: ScrubSession) => void): Promise<{ program: FakeProgram; session: ScrubSession }> {
  const program = fakeProgram();
  const session = await create_project(program.client, ROOT, 'Acme', PASS);
  fill(session);
  mark_unsaved(session);
  return { program, session };
}

/** `count` people added by hand; past the first, copies of it under their own names. */
const people = (session: ScrubSession, count: number) => {
  const first = add_manual_value(session.vault, 'Person 0 Dlamini-Ñúñez', 'Person');
  for (let i = 1; i < count; i += 1) {
    session.vault.entries.push({ ...structuredClone(first), id: `id-${i}`, originalValue: `Person ${i} Dlamini-Ñúñez`, normalizedKey: `person:${i}`, placeholder: `PERSON_${i + 1}` });
  }
};

// Vaults that cross the worker's slices, the text's 1 MiB pieces, members
// the program does not know (kept where they were read), and characters
// past ASCII, beside the empty one.
const FIXTURES: [string, (session: ScrubSession) => void][] = [
  ['a new empty vault', () => {}],
  [
    'a few entries with a member the program does not know, notes and an emoji',
    (session) => {
      people(session, 3);
      session.vault.entries[1]!.notes = ['Spoke to "the client" 🙂\nline two'];
      (session.vault as Record<string, unknown>).reviewerNote = { by: 'Ané', at: null };
    },
  ],
  [
    'entries across several slices and a text of more than one piece',
    (session) => {
      people(session, 4_500);
      session.vault.entries[4_000]!.notes = ['ü'.repeat(1_200_000)];
    },
  ],
];

describe("the vault's text made in the scan's worker for a save", () => {
  it.each(FIXTURES)('seals the same bytes as the page makes, for %s', async (_name, fill) => {
    const { program, session } = await projectWith(fill);
    const onPage = joinedBytes(vault_bytes(session.vault));
    const worker = loopback();
    const told: ScanProgress[] = [];
    const background = new ScanBackground(() => worker);
    await save_project(program.client, session, { vaultText: (vault) => background.vaultText(vault, (progress) => told.push(progress)) });
    expect(worker.received.at(-1)?.kind).toBe('text');
    // The stand-in seal keeps its plaintext as text decoded strictly from its bytes, so equal texts are equal bytes.
    expect(sealedText(program)).toBe(new TextDecoder('utf-8', { fatal: true }).decode(onPage));
    expect(sealedText(program)).toBe(vault_json(session.vault));
    expect(session.dirty).toBe(false);
    // The text went over as bytes, not copied back.
    expect(worker.transferred.at(-1)?.length).toBeGreaterThan(0);
    expect(told.at(-1)).toEqual({ step: 'preparing' });
  });

  it('tells in words how many mappings have gone to be prepared', async () => {
    const { program, session } = await projectWith((s) => people(s, 5));
    const told: string[] = [];
    const background = new ScanBackground(loopback, 2);
    await save_project(program.client, session, { vaultText: (vault) => background.vaultText(vault, (progress) => told.push(scan_progress_text(progress))) });
    expect(told).toEqual([
      'Preparing the mapping vault for encryption: 0 of 5 mappings…',
      'Preparing the mapping vault for encryption: 2 of 5 mappings…',
      'Preparing the mapping vault for encryption: 4 of 5 mappings…',
      'Preparing the mapping vault for encryption…',
    ]);
  });

  it('saves no half-changed vault when a change lands between two slices, but the changed one whole', async () => {
    const { program, session } = await projectWith((s) => people(s, 6));
    const background = new ScanBackground(loopback, 2);
    let changed = false;
    await save_project(program.client, session, {
      vaultText: (vault) =>
        background.vaultText(vault, (progress) => {
          // The first slice has gone; the change reaches an entry in it and one not yet sent.
          if (progress.step !== 'handing' || progress.handed !== 2 || changed) return;
          changed = true;
          session.vault.entries[0]!.notes.push('checked with the client');
          session.vault.entries[5]!.notes.push('checked with the client');
          mark_unsaved(session);
        }),
    });
    expect(changed).toBe(true);
    const saved = JSON.parse(sealedText(program)) as { entries: { notes: string[] }[] };
    expect([saved.entries[0]!.notes, saved.entries[5]!.notes]).toEqual([['checked with the client'], ['checked with the client']]);
    expect(sealedText(program)).toBe(vault_json(session.vault));
    expect(session.dirty).toBe(false);
  });

  it('makes the text on the page when no worker can be used', async () => {
    const { program, session } = await projectWith((s) => people(s, 3));
    const background = new ScanBackground(() => null);
    await save_project(program.client, session, { vaultText: (vault) => background.vaultText(vault) });
    expect(sealedText(program)).toBe(vault_json(session.vault));
    expect(session.dirty).toBe(false);
  });
});
