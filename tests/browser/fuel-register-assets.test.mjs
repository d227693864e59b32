// The fuel register's own files, as the real program serves them: the
// handwriting model with its configuration, the licences of the weights and
// of the runtime and a notice naming every file by its SHA-256; PDF.js's
// WebAssembly decoders from the pdfjs-dist package; and the illustration.

import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';
import { programForSuite } from './fuel-register-fixtures.mjs';

const root = fileURLToPath(new URL('../..', import.meta.url));
const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

describe('the fuel register’s shipped files', () => {
  const held = programForSuite();

  /** The file at `path` as the page gets it: its status and bytes. */
  const served = async (path) => {
    const { status, bytes } = await held.page.evaluate(async (p) => {
      const answer = await fetch(p);
      return { status: answer.status, bytes: [...new Uint8Array(await answer.arrayBuffer())] };
    }, path);
    return { status, bytes: Buffer.from(bytes) };
  };

  it('names each model and runtime file by its SHA-256 and says nothing is downloaded', async () => {
    const notice = await served('/models/handwriting/NOTICE.txt');
    assert.equal(notice.status, 200);
    const text = notice.bytes.toString('utf8');
    assert.match(text, /nothing is\s+downloaded/);
    // The weights by the name they are shipped under, and why they are not the v5 ones.
    assert.match(text, /PP-OCRv4 mobile text-line recognition weights/);
    assert.match(text, /not the newer PP-OCRv5 mobile weights:\s+the v5 weights are published in no package registry/);
    assert.match(text, /records its recogniser as PP-OCRv4_mobile_rec\./);
    const listed = [...text.matchAll(/^ {2}([0-9a-f]{64}) {2}(\S+)$/gm)].map((m) => ({ digest: m[1], path: m[2] }));
    const names = listed.map((l) => l.path.replace(/-[A-Za-z0-9_-]{8}\./, '.'));
    assert.deepEqual(names, [
      'models/handwriting/pp-ocrv4-mobile-rec-characters.json',
      'models/handwriting/pp-ocrv4-mobile-rec.onnx',
      'models/handwriting/pp-ocrv4-mobile-rec.yml',
      'assets/ort-wasm-simd-threaded.wasm',
      'assets/ort-wasm-simd-threaded.mjs',
    ]);
    // Each digest is that of the file the program serves.
    for (const { digest, path } of listed) {
      const file = await served(`/${path}`);
      assert.equal(file.status, 200, path);
      assert.equal(sha256(file.bytes), digest, path);
    }
  });

  it('ships the weights’ Apache-2.0 licence and the runtime’s MIT licence in their standard words', async () => {
    const apache = await served('/models/handwriting/LICENSE-APACHE-2.0.txt');
    assert.equal(apache.status, 200);
    assert.equal(apache.bytes.toString('utf8'), readFileSync('/usr/share/common-licenses/Apache-2.0', 'utf8'));
    const mit = (await served('/models/handwriting/LICENSE-ONNXRUNTIME-MIT.txt')).bytes.toString('utf8');
    // The standard MIT text, word for word, under the runtime's copyright.
    const standard = readFileSync(join(root, 'node_modules/react/LICENSE'), 'utf8').split('\n').slice(3).join('\n');
    assert.equal(mit, `MIT License\n\nCopyright (c) Microsoft Corporation\n\n${standard.replace(/^\n/, '')}`);
    const config = await served('/models/handwriting/pp-ocrv4-mobile-rec.yml');
    assert.equal(config.status, 200);
    assert.match(config.bytes.toString('utf8'), /model_file: pp-ocrv4-mobile-rec\.onnx/);
  });

  it('serves PDF.js’s JPEG 2000, JBIG2 and colour modules from the package’s own files, and they compile', async () => {
    for (const name of ['openjpeg.wasm', 'jbig2.wasm', 'qcms_bg.wasm', 'openjpeg_nowasm_fallback.js', 'LICENSE_OPENJPEG', 'LICENSE_JBIG2']) {
      const file = await served(`/pdfjs/wasm/${name}`);
      assert.equal(file.status, 200, name);
      assert.ok(file.bytes.equals(readFileSync(join(root, 'node_modules/pdfjs-dist/wasm', name))), name);
    }
    const compiled = await held.page.evaluate(async () => {
      const out = [];
      for (const name of ['openjpeg.wasm', 'jbig2.wasm']) {
        const module = await WebAssembly.compile(await (await fetch(`/pdfjs/wasm/${name}`)).arrayBuffer());
        out.push(WebAssembly.Module.imports(module).length > 0);
      }
      return out;
    });
    assert.deepEqual(compiled, [true, true]);
  });

  it('serves its illustration', async () => {
    const drawing = await served('/illustrations/fuel-register.svg');
    assert.equal(drawing.status, 200);
    assert.match(drawing.bytes.toString('utf8'), /^<svg[\s>]/);
  });
});
