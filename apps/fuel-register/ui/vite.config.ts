import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import { fileURLToPath } from 'node:url';
import { embedFonts, suiteFonts } from '@ledvik/ui-shared/build/fonts';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import type { Plugin } from 'vite';

// The handwriting model and its character list (fetched by the set-up script)
// become the page's /models/handwriting/ files; without them the page still
// builds and reading returned sheets reports that the model could not load.
function embedHandwritingModel(): Plugin {
  const folder = fileURLToPath(new URL('./.models/handwriting', import.meta.url));
  return {
    name: 'ledvik-handwriting-model',
    apply: 'build',
    generateBundle() {
      if (!existsSync(folder)) return;
      for (const name of readdirSync(folder).filter((n) => !n.endsWith('.tmp'))) {
        this.emitFile({ type: 'asset', fileName: `models/handwriting/${name}`, source: readFileSync(`${folder}/${name}`) });
      }
    },
  };
}

// The build goes where the native build asks (LEDVIK_UI_OUT), else beside
// this folder; the output is packed into the program's executable with the
// suite fonts as /fonts/ files.
const outDir = process.env.LEDVIK_UI_OUT ?? fileURLToPath(new URL('./dist-diesel', import.meta.url));

export default defineConfig({
  plugins: [react(), embedFonts(suiteFonts), embedHandwritingModel()],
  base: '/',
  // The runtime's WebAssembly binary and its loader are the page's own files.
  resolve: {
    alias: [
      {
        find: /^ort-wasm-simd-threaded\.(wasm|mjs)(?=\?|$)/,
        replacement: `${fileURLToPath(new URL('../../../node_modules/onnxruntime-web/dist/', import.meta.url))}ort-wasm-simd-threaded.$1`,
      },
    ],
  },
  worker: { format: 'es' },
  build: {
    outDir,
    emptyOutDir: true,
    // Only the page's own files: no inline scripts (the policy forbids them).
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
  },
  server: { port: 1428, strictPort: true },
});
