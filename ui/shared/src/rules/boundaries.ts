// The page's layer rules, checked over the sources of every page:
// - only the commands module (ui/shared/src/commands) touches the bridge
//   global the desktop shell puts on the window;
// - only a program's command module (src/commands.ts, or the folder
//   src/commands), its window shell (src/shell) and its entry (src/main.tsx)
//   import a commands module; screens and the kit's
//   components receive data and callbacks instead.

import { readdirSync, readFileSync } from 'node:fs';
import { join, posix } from 'node:path';

export interface SourceFile {
  /** Path from the repository root, with forward slashes. */
  path: string;
  text: string;
}

// Spelt in parts so that this file does not itself name the global.
export const bridgeGlobal = ['__', 'LEDVIK', '__'].join('');

const kitCommands = 'ui/shared/src/commands/';
const programSource = /^apps\/[^/]+\/ui\/src\//;

const inKitCommands = (path: string) => path.startsWith(kitCommands);

function programPart(path: string): string | null {
  const m = programSource.exec(path);
  return m ? path.slice(m[0].length) : null;
}

/** Whether a file may import a commands module. */
function mayImportCommands(path: string): boolean {
  if (inKitCommands(path)) return true;
  const part = programPart(path);
  if (part === null) return false;
  return (
    /^commands(\.test)?\.tsx?$/.test(part) || part.startsWith('commands/') || part.startsWith('shell/') || part === 'main.tsx'
  );
}

/** Whether an import specifier, written in `from`, names a commands module. */
function namesCommands(from: string, specifier: string): boolean {
  if (specifier === '@ledvik/ui-shared/commands' || specifier.startsWith('@ledvik/ui-shared/commands/')) return true;
  if (!specifier.startsWith('.')) return false;
  const target = posix.normalize(posix.join(posix.dirname(from), specifier)).replace(/\.(tsx?|jsx?|mjs)$/, '');
  if (`${target}/`.startsWith(kitCommands)) return true;
  const part = programPart(target);
  return part === 'commands' || (part !== null && part.startsWith('commands/'));
}

const importSpecifiers = /(?:\bimport\s*(?:[^'"()]*?\bfrom\s*)?|\bexport\s+[^'";]*?\bfrom\s*|\bimport\s*\(\s*)['"]([^'"]+)['"]/g;

/** Every broken rule in the given files, one line each. */
export function boundaryViolations(files: readonly SourceFile[]): string[] {
  const found: string[] = [];
  for (const { path, text } of files) {
    if (!inKitCommands(path) && text.includes(bridgeGlobal)) {
      found.push(`${path}: touches ${bridgeGlobal}; only ${kitCommands} may`);
    }
    if (mayImportCommands(path)) continue;
    for (const m of text.matchAll(importSpecifiers)) {
      const specifier = m[1]!;
      if (namesCommands(path, specifier)) found.push(`${path}: imports the commands module ${specifier}`);
    }
  }
  return found;
}

const sourceName = /\.(tsx?|jsx?|mjs)$/;

function walk(root: string, dir: string, out: SourceFile[]) {
  for (const entry of readdirSync(join(root, dir), { withFileTypes: true })) {
    if (entry.name === 'node_modules' || entry.name.startsWith('dist')) continue;
    const path = posix.join(dir, entry.name);
    if (entry.isDirectory()) walk(root, path, out);
    else if (sourceName.test(entry.name)) out.push({ path, text: readFileSync(join(root, path), 'utf8') });
  }
}

/** The page sources of the repository: the kit and every program's page. */
export function pageSources(root: string): SourceFile[] {
  const files: SourceFile[] = [];
  walk(root, 'ui/shared/src', files);
  for (const program of readdirSync(join(root, 'apps'), { withFileTypes: true })) {
    if (!program.isDirectory()) continue;
    try {
      readdirSync(join(root, 'apps', program.name, 'ui', 'src'));
    } catch {
      continue;
    }
    walk(root, `apps/${program.name}/ui/src`, files);
  }
  return files;
}
