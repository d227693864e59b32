import type { Plugin } from 'vite';

export interface FontFile {
  /** The file name under /fonts/. */
  name: string;
  /** The package path of the woff2 file, as require.resolve takes it. */
  from: string;
}

export const suiteFonts: readonly FontFile[];
/** The file name of the suite's icon at the page's root, and its SVG text. */
export const suiteIconName: string;
export const suiteIcon: string;
export function embedFonts(files?: readonly FontFile[]): Plugin;
