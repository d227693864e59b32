import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import { fileURLToPath } from 'node:url';
import { embedFonts, suiteFonts } from '@ledvik/ui-shared/build/fonts';

// The build goes where the native build asks (LEDVIK_UI_OUT), else beside
// this folder; the output is packed into the program's executable with the
// fonts its style sheet loads: the three Outfit headings and Source Sans 3
// for the text (the suite's other fonts are not used by this page).
const outDir = process.env.LEDVIK_UI_OUT ?? fileURLToPath(new URL('../../../dist-scrubber', import.meta.url));
const pageFonts = suiteFonts.filter((font) => font.name.startsWith('Outfit-') || font.name.startsWith('SourceSans3-'));

export default defineConfig({
  plugins: [react(), embedFonts(pageFonts)],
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
