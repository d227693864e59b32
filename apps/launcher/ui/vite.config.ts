import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';
import { fileURLToPath } from 'node:url';
import { embedFonts, suiteFonts } from '@ledvik/ui-shared/build/fonts';

// The build goes where the native build asks (LEDVIK_UI_OUT), else beside
// this folder; its eight files are packed into the launcher's executable.
const outDir = process.env.LEDVIK_UI_OUT ?? fileURLToPath(new URL('./dist-launcher', import.meta.url));
const launcherFonts = suiteFonts.filter((f) => !f.name.startsWith('Outfit-'));

export default defineConfig({
  plugins: [react(), embedFonts(launcherFonts)],
  base: '/',
  build: {
    outDir,
    emptyOutDir: true,
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
  },
  server: { port: 1422, strictPort: true },
});
