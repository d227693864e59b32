import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import { fileURLToPath } from 'node:url';
import { embedFonts, suiteFonts } from '@ledvik/ui-shared/build/fonts';

// The build goes where the native build asks (LEDVIK_UI_OUT), else beside
// this folder; the output is packed into the program's executable with the
// suite fonts.
const outDir = process.env.LEDVIK_UI_OUT ?? fileURLToPath(new URL('./dist-asset-ledger', import.meta.url));

export default defineConfig({
  plugins: [react(), embedFonts(suiteFonts)],
  base: '/',
  build: {
    outDir,
    emptyOutDir: true,
    // Only the page's own files: no inline scripts (the policy forbids them).
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
  },
  // The audit pack's module worker is bundled as a module too.
  worker: { format: 'es' },
  server: { port: 1420, strictPort: true },
});
