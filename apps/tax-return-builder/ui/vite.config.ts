import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import type { Plugin } from 'vite';
import { embedFonts, suiteFonts } from '@ledvik/ui-shared/build/fonts';

// The build goes where the native build asks (LEDVIK_UI_OUT), else beside
// this folder; the output is packed into the program's executable with the
// suite fonts under /fonts/.
const outDir = process.env.LEDVIK_UI_OUT ?? fileURLToPath(new URL('./dist-tax', import.meta.url));

// The suite's brand mark and the other programs' illustrations travel with
// this page although none of its screens shows them; each is taken from the
// program that owns it.
const suiteArtwork = [
  { name: 'brand/ledvik-tools-mark.svg', from: '../../launcher/ui/public/brand/ledvik-tools-mark.svg' },
  { name: 'illustrations/sanitize-document.svg', from: '../../data-scrubber/ui/public/illustrations/sanitize-document.svg' },
  { name: 'illustrations/vat-books.svg', from: '../../vat-desk/ui/public/illustrations/vat-books.svg' },
];

function embedSuiteArtwork(): Plugin {
  const load = (from: string) => readFileSync(fileURLToPath(new URL(from, import.meta.url)));
  return {
    name: 'ledvik-tax-suite-artwork',
    configureServer(server) {
      server.middlewares.use((req, res, next) => {
        const file = suiteArtwork.find((f) => req.url === `/${f.name}`);
        if (!file) return next();
        res.setHeader('Content-Type', 'image/svg+xml');
        res.end(load(file.from));
      });
    },
    generateBundle() {
      for (const file of suiteArtwork) this.emitFile({ type: 'asset', fileName: file.name, source: load(file.from) });
    },
  };
}

export default defineConfig({
  plugins: [react(), embedFonts(suiteFonts), embedSuiteArtwork()],
  base: '/',
  build: {
    outDir,
    emptyOutDir: true,
    // Only the page's own files: no inline scripts (the policy forbids them).
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
  },
  server: { port: 1423, strictPort: true },
});
