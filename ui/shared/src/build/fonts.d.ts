import type { Plugin } from 'vite';

export interface FontFile {
  /** The file name under /fonts/. */
  name: string;
  /** The package path of the woff2 file, as require.resolve takes it. */
  from: string;
}

export const suiteFonts: readonly FontFile[];
export function embedFonts(files?: readonly FontFile[]): Plugin;
