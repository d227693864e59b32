import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import { fileURLToPath } from 'node:url';
import { embedFonts, suiteFonts } from '@ledvik/ui-shared/build/fonts';

// The build goes where the native build asks (LEDVIK_UI_OUT), else beside
// this folder; the output is packed into the program's executable with the
// suite fonts as /fonts/ files.
const outDir = process.env.LEDVIK_UI_OUT ?? fileURLToPath(new URL('./dist-diesel', import.meta.url));

export default defineConfig({
  plugins: [react(), embedFonts(suiteFonts)],
  base: '/',
  // The runtime's WebAssembly binary is one of the page's own files.
  resolve: {
    alias: {
      'ort-wasm-simd-threaded.wasm': fileURLToPath(
        new URL('../../../node_modules/onnxruntime-web/dist/ort-wasm-simd-threaded.wasm', import.meta.url),
      ),
    },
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
