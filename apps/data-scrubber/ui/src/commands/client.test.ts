import { describe, expect, it } from 'vitest';
import type { LedvikBridge } from '@ledvik/ui-shared/commands';
import { BINARY_SLICE, base64ToBytes, bytesToBase64, scrubberClient } from './client';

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
  it('writes 5 MB through write_file_b64, encoding a slice at a time', async () => {
    const bytes = new Uint8Array(5 * 1024 * 1024 + 7);
    for (let i = 0; i < bytes.length; i += 1) bytes[i] = (i * 31 + (i >> 11)) & 0xff;
    const { bridge, sent } = bridgeAnswering(() => null);
    const original = String.fromCharCode;
    const sliceSizes: number[] = [];
    String.fromCharCode = ((...codes: number[]) => {
      sliceSizes.push(codes.length);
      return original(...codes);
    }) as typeof String.fromCharCode;
    try {
      await scrubberClient(bridge).writeFileBytes('/p/sanitized-output/a.xlsx', bytes, true);
    } finally {
      String.fromCharCode = original;
    }
    expect(Math.max(...sliceSizes)).toBe(BINARY_SLICE);
    expect(sliceSizes.reduce((a, b) => a + b, 0)).toBe(bytes.length);
    expect(sent).toHaveLength(1);
    expect(sent[0].name).toBe('write_file_b64');
    const args = sent[0].args as { path: string; dataB64: string; overwrite: boolean };
    expect(args.path).toBe('/p/sanitized-output/a.xlsx');
    expect(args.overwrite).toBe(true);
    expect(args.dataB64).toBe(Buffer.from(bytes).toString('base64'));
    expect(Buffer.from(base64ToBytes(args.dataB64)).equals(Buffer.from(bytes))).toBe(true);
  });

  it('reads a file\'s bytes as the raw bytes the bridge gives, and nothing else', async () => {
    const raw = new Uint8Array([0, 1, 254, 255]);
    expect(await scrubberClient(bridgeAnswering(() => raw).bridge).readFileBytes('/x')).toBe(raw);
    for (const answer of [Buffer.from(raw).toString('base64'), [0, 1, 254, 255]]) {
      await expect(scrubberClient(bridgeAnswering(() => answer).bridge).readFileBytes('/x')).rejects.toThrow();
    }
    expect(bytesToBase64(new Uint8Array([]))).toBe('');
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

  it('sends each command its arguments by the names the program reads', async () => {
    const { bridge, sent } = bridgeAnswering(() => null);
    const client = scrubberClient(bridge);
    await client.writeTextFile('/p/.ledvik-scrubber/project.json', '{}', false);
    await client.vaultSeal('pass phrase', 'plain');
    await client.vaultOpen('pass phrase', '{"format":"ledvik-vault"}');
    await client.readTextFileRecoverable('/p/.ledvik-scrubber/project.json');
    expect(sent).toEqual([
      { name: 'write_text_file', args: { path: '/p/.ledvik-scrubber/project.json', contents: '{}', overwrite: false } },
      { name: 'vault_seal', args: { passphrase: 'pass phrase', plaintext: 'plain' } },
      { name: 'vault_open', args: { passphrase: 'pass phrase', vaultJson: '{"format":"ledvik-vault"}' } },
      { name: 'read_text_file_recoverable', args: { path: '/p/.ledvik-scrubber/project.json' } },
    ]);
  });
});
