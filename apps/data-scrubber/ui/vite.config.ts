import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import { fileURLToPath } from 'node:url';
import { embedFonts, suiteFonts } from '@ledvik/ui-shared/build/fonts';

// The build goes where the native build asks (LEDVIK_UI_OUT), else beside
// this folder; the output is packed into the program's executable with the
// three Outfit fonts its style sheet loads (the suite's other fonts are not
// used by this page).
const outDir = process.env.LEDVIK_UI_OUT ?? fileURLToPath(new URL('../../../dist-scrubber', import.meta.url));
const outfit = suiteFonts.filter((font) => font.name.startsWith('Outfit-'));

export default defineConfig({
  plugins: [react(), embedFonts(outfit)],
  base: '/',
  build: {
    outDir,
    emptyOutDir: true,
    // Only the page's own files: no inline scripts (the policy forbids them).
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
  },
  // The scan's module worker is bundled as a module too.
  worker: { format: 'es' },
  server: { port: 1425, strictPort: true },
});
