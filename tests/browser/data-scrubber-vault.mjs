// The scrubber's vault commands called from its page as the page calls them:
// the text to seal, the sealed file and the text it holds all travel raw.

/** The scrubber's refusal of a plain write of a project's own project.json or vault.enc.json. */
export const PAIR_WRITE_REFUSAL =
  "Nothing was written: a project's project.json and vault.enc.json are written only by saving the project, which checks that no other window saved it since.";

/**
 * Seals `text` under the passphrase and has the page write the sealed file to
 * `path` (a project's own pair is refused: it is saved only by the project
 * save); gives {written: the write's answer, sealed: the sealed file's text}.
 */
export function sealAndWrite(page, passphrase, text, path) {
  return page.evaluate(
    async ([pass, plain, target]) => {
      const mark = Symbol.for('ledvik.bytesArgument');
      const encoder = new TextEncoder();
      // In two pieces, as the page sends a large vault.
      const half = Math.floor(plain.length / 2);
      const plaintext = [encoder.encode(plain.slice(0, half)), encoder.encode(plain.slice(half))];
      const sealed = await window.__LEDVIK__.invoke('vault_seal', { passphrase: pass, plaintext, [mark]: 'plaintext' });
      if (!(sealed instanceof Uint8Array)) throw new Error('the sealed file came back as no bytes');
      const written = await window.__LEDVIK__.invoke('write_file_b64', { path: target, overwrite: true, bytes: sealed, [mark]: 'bytes' }).then(
        (value) => ({ ok: true, value }),
        (error) => ({ ok: false, error }),
      );
      return { written, sealed: new TextDecoder().decode(sealed) };
    },
    [passphrase, text, path],
  );
}

/** Opens a sealed file's text; gives {ok: true, value: the text it holds} or {ok: false, error}. */
export function openVault(page, passphrase, sealedText) {
  return page.evaluate(
    ([pass, sealed]) =>
      window.__LEDVIK__
        .invoke('vault_open', { passphrase: pass, vaultJson: new TextEncoder().encode(sealed), [Symbol.for('ledvik.bytesArgument')]: 'vaultJson' })
        .then(
          (plain) => (plain instanceof Uint8Array ? { ok: true, value: new TextDecoder().decode(plain) } : { ok: false, error: 'not bytes' }),
          (error) => ({ ok: false, error }),
        ),
    [passphrase, sealedText],
  );
}
