import { describe, expect, it } from 'vitest';
import type { LedvikBridge } from '@ledvik/ui-shared/commands';
import { markedBytesArgument } from '@ledvik/ui-shared/commands';
import { scrubberClient } from './client';

interface Sent {
  name: string;
  args: unknown;
}

function bridgeAnswering(answer: (name: string, args: unknown) => unknown): { bridge: LedvikBridge; sent: Sent[] } {
  const sent: Sent[] = [];
  const bridge: LedvikBridge = {
    invoke: async (name, args) => {
      sent.push({ name, args });
      return answer(name, args);
    },
  };
  return { bridge, sent };
}

describe('the scrubber command client', () => {
  it('writes a file\'s bytes raw beside the path, never as text', async () => {
    const bytes = new Uint8Array(5 * 1024 * 1024 + 7);
    for (let i = 0; i < bytes.length; i += 1) bytes[i] = (i * 31 + (i >> 11)) & 0xff;
    const { bridge, sent } = bridgeAnswering(() => null);
    await scrubberClient(bridge).writeFileBytes('/p/sanitized-output/a.xlsx', bytes, true);
    expect(sent).toHaveLength(1);
    expect(sent[0].name).toBe('write_file_b64');
    const args = sent[0].args as Record<string, unknown>;
    expect(markedBytesArgument(args)).toBe('bytes');
    // The same array goes to the bridge: no copy, no encoding.
    expect(args.bytes).toBe(bytes);
    expect(Object.keys(args).sort()).toEqual(['bytes', 'overwrite', 'path']);
    expect([args.path, args.overwrite]).toEqual(['/p/sanitized-output/a.xlsx', true]);
  });

  it('seals a text or its bytes in pieces, sent raw, and takes the sealed file back as bytes', async () => {
    const sealedFile = new TextEncoder().encode('{"format":"ledvik-vault"}');
    const { bridge, sent } = bridgeAnswering(() => sealedFile);
    const client = scrubberClient(bridge);
    const pieces = [new TextEncoder().encode('{"name": "M\u00e9lanie'), new TextEncoder().encode(' \u{1F600}"}')];
    expect(await client.vaultSeal('pass phrase', pieces)).toBe(sealedFile);
    expect(await client.vaultSeal('pass phrase', 'Ms Nomsa Dlamini \u2014 caf\u00e9')).toBe(sealedFile);
    for (const call of sent) {
      expect(call.name).toBe('vault_seal');
      expect(markedBytesArgument(call.args)).toBe('plaintext');
      expect((call.args as { passphrase: string }).passphrase).toBe('pass phrase');
    }
    expect((sent[0].args as { plaintext: unknown }).plaintext).toBe(pieces);
    const text = (sent[1].args as { plaintext: Uint8Array }).plaintext;
    expect(new TextDecoder().decode(text)).toBe('Ms Nomsa Dlamini \u2014 caf\u00e9');
    // An answer that is not the sealed file's bytes is no success.
    for (const answer of ['{"format":"ledvik-vault"}', [123, 125], null]) {
      await expect(scrubberClient(bridgeAnswering(() => answer).bridge).vaultSeal('pass phrase', 'x')).rejects.toThrow();
    }
  });

  it('seals a text into its file in one call: the text goes raw beside the path, nothing comes back', async () => {
    const { bridge, sent } = bridgeAnswering(() => null);
    const pieces = [new TextEncoder().encode('{"entries": ['), new TextEncoder().encode(']}')];
    await scrubberClient(bridge).vaultSealToFile('pass phrase', pieces, '/p/.ledvik-scrubber/vault.enc.json', true);
    expect(sent.map((call) => call.name)).toEqual(['vault_seal_to_file']);
    const args = sent[0]!.args as Record<string, unknown>;
    expect(markedBytesArgument(args)).toBe('plaintext');
    expect(args.plaintext).toBe(pieces);
    expect([args.passphrase, args.path, args.overwrite]).toEqual(['pass phrase', '/p/.ledvik-scrubber/vault.enc.json', true]);
  });

  it('reads a file\'s bytes as the raw bytes the bridge gives, and nothing else', async () => {
    const raw = new Uint8Array([0, 1, 254, 255]);
    expect(await scrubberClient(bridgeAnswering(() => raw).bridge).readFileBytes('/x')).toBe(raw);
    for (const answer of [Buffer.from(raw).toString('base64'), [0, 1, 254, 255]]) {
      await expect(scrubberClient(bridgeAnswering(() => answer).bridge).readFileBytes('/x')).rejects.toThrow();
    }
  });

  it('gives a list from the workbook picker whatever the dialog answers', async () => {
    const cases: { answer: unknown; paths: string[] }[] = [
      { answer: '/w/one.xlsx', paths: ['/w/one.xlsx'] },
      { answer: ['/w/a.xlsx', '/w/b.xlsx'], paths: ['/w/a.xlsx', '/w/b.xlsx'] },
      { answer: null, paths: [] },
    ];
    for (const c of cases) {
      const { bridge, sent } = bridgeAnswering(() => c.answer);
      expect(await scrubberClient(bridge).pickWorkbooks()).toEqual(c.paths);
      expect(sent).toEqual([
        {
          name: 'plugin:dialog|open',
          args: {
            title: 'Add Excel workbooks',
            multiple: true,
            filters: [{ name: 'Excel workbooks', extensions: ['xlsx'] }],
          },
        },
      ]);
    }
  });

  it('gives one folder or nothing from the folder picker', async () => {
    const picked = bridgeAnswering(() => '/clients/acme');
    expect(await scrubberClient(picked.bridge).pickFolder('Choose a project folder')).toBe('/clients/acme');
    expect(picked.sent[0].args).toEqual({ title: 'Choose a project folder', directory: true, multiple: false });
    expect(await scrubberClient(bridgeAnswering(() => null).bridge).pickFolder('t')).toBeNull();
    expect(await scrubberClient(bridgeAnswering(() => ['/a', '/b']).bridge).pickFolder('t')).toBeNull();
  });

  it('falls back to version 0.1.0 when app_version fails', async () => {
    const failing: LedvikBridge = { invoke: async () => Promise.reject('Command app_version not found') };
    expect(await scrubberClient(failing).appVersion()).toBe('0.1.0');
    expect(await scrubberClient(undefined).appVersion()).toBe('0.1.0');
    expect(await scrubberClient(bridgeAnswering(() => '1.1.1').bridge).appVersion()).toBe('1.1.1');
  });

  it('keeps a command text as the message and words any other failure', async () => {
    const cases: { rejection: unknown; message: string }[] = [
      { rejection: 'Incorrect passphrase or corrupted vault.', message: 'Incorrect passphrase or corrupted vault.' },
      { rejection: { code: 'X', message: 'y' }, message: 'Operation failed: {"code":"X","message":"y"}' },
      { rejection: 42, message: 'Operation failed: 42' },
    ];
    for (const c of cases) {
      const failing: LedvikBridge = { invoke: async () => Promise.reject(c.rejection) };
      await expect(scrubberClient(failing).vaultOpen('p', '{}')).rejects.toThrow(new Error(c.message));
    }
  });

  it('opens a sealed file sent raw, as text or as read, and reads its text from the raw answer', async () => {
    const text = '{"entries":["M\u00e9lanie \u{1F600}"]}';
    const { bridge, sent } = bridgeAnswering(() => new TextEncoder().encode(text));
    const client = scrubberClient(bridge);
    const read = new TextEncoder().encode('{"format":"ledvik-vault"}');
    expect(await client.vaultOpen('pass phrase', read)).toBe(text);
    expect(await client.vaultOpen('pass phrase', '{"format":"ledvik-vault"}')).toBe(text);
    expect((sent[0].args as { vaultJson: unknown }).vaultJson).toBe(read);
    for (const call of sent) {
      expect(call.name).toBe('vault_open');
      expect(markedBytesArgument(call.args)).toBe('vaultJson');
      expect(new TextDecoder().decode((call.args as { vaultJson: Uint8Array }).vaultJson)).toBe('{"format":"ledvik-vault"}');
      expect((call.args as { passphrase: string }).passphrase).toBe('pass phrase');
    }
    // Text that is not the raw bytes, or bytes that are not UTF-8, are no success.
    for (const answer of [text, new Uint8Array([0x7b, 0xff, 0x7d])]) {
      await expect(scrubberClient(bridgeAnswering(() => answer).bridge).vaultOpen('pass phrase', 'x')).rejects.toThrow();
    }
  });

  it('takes a recoverable read\'s text as the raw bytes beside its record, and nothing else', async () => {
    const contents = new TextEncoder().encode('{"projectId":"p"}');
    const record = { contents, recoveredFromBackup: true, notice: 'Recovered project.json from its last valid backup after content validation failed.' };
    const client = scrubberClient(bridgeAnswering(() => record).bridge);
    expect(await client.readTextFileRecoverable('/p/.ledvik-scrubber/project.json')).toEqual(record);
    expect(await client.restoreTextFileFromBackup('/p/.ledvik-scrubber/project.json')).toEqual(record);
    const asText = scrubberClient(bridgeAnswering(() => ({ ...record, contents: '{"projectId":"p"}' })).bridge);
    await expect(asText.readTextFileRecoverable('/p/.ledvik-scrubber/project.json')).rejects.toThrow();
  });

  it('sends each command its arguments by the names the program reads', async () => {
    const { bridge, sent } = bridgeAnswering((name) => (name === 'read_text_file_recoverable' ? { contents: new Uint8Array(), recoveredFromBackup: false, notice: null } : null));
    const client = scrubberClient(bridge);
    await client.writeTextFile('/p/.ledvik-scrubber/project.json', '{}', false);
    await client.readTextFileRecoverable('/p/.ledvik-scrubber/project.json');
    expect(sent).toEqual([
      { name: 'write_text_file', args: { path: '/p/.ledvik-scrubber/project.json', contents: '{}', overwrite: false } },
      { name: 'read_text_file_recoverable', args: { path: '/p/.ledvik-scrubber/project.json' } },
    ]);
  });
});
