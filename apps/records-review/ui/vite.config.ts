import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import { fileURLToPath } from 'node:url';
import { embedFonts, suiteFonts } from '@ledvik/ui-shared/build/fonts';

// The build goes where the native build asks (LEDVIK_UI_OUT), else beside
// this folder; the output is packed into the program's executable. The page
// ships the four fonts of its style sheet.
const outDir = process.env.LEDVIK_UI_OUT ?? fileURLToPath(new URL('./dist-records-review', import.meta.url));
const pageFonts = suiteFonts.filter((f) => !f.name.startsWith('Outfit-'));

export default defineConfig({
  plugins: [react(), embedFonts(pageFonts)],
  base: '/',
  // The workbook's module worker is bundled as a module too.
  worker: { format: 'es' },
  build: {
    outDir,
    emptyOutDir: true,
    // Only the page's own files: no inline scripts (the policy forbids them).
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
  },
  server: { port: 1440, strictPort: true },
});
