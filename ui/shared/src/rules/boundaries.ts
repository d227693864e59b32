// The page's layer rules, checked over the sources of every page:
// - only the commands module (ui/shared/src/commands) touches the bridge
//   global the desktop shell puts on the window;
// - only a program's command module (src/commands.ts, or the folder
//   src/commands), its window shell (src/shell) and its entry (src/main.tsx)
//   import a commands module; screens and the kit's
//   components receive data and callbacks instead;
// - in a page built of paper families on a shared paper floor (the
//   workpapers), a family imports no other family, and neither a family nor
//   the floor imports the window shell or the screens above them; the floor
//   imports no family. What two families share stands on the floor.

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

/** The pages built of paper families side by side on one shared floor, under the window shell and the screens. */
const familyPages: Readonly<Record<string, { families: readonly string[]; floor: string; above: readonly string[] }>> = {
  workpapers: {
    families: ['statement', 'balance', 'trade', 'file_papers', 'disclosure', 'gl_analyser'],
    floor: 'paper',
    above: ['shell', 'screens'],
  },
};

/** A page file's program and the top folder of the page it stands in ('' for a file at the page's root). */
function pagePlace(path: string): { program: string; folder: string } | null {
  const m = /^apps\/([^/]+)\/ui\/src\/(.*)$/.exec(path);
  if (!m) return null;
  const slash = m[2]!.indexOf('/');
  return { program: m[1]!, folder: slash === -1 ? '' : m[2]!.slice(0, slash) };
}

/** Why an import, written in `from`, runs across or up a family page's floors; null when it keeps to them. */
function familyCrossing(from: string, specifier: string): string | null {
  const here = pagePlace(from);
  const layout = here === null ? undefined : familyPages[here.program];
  if (here === null || layout === undefined || !specifier.startsWith('.')) return null;
  const inFamily = layout.families.includes(here.folder);
  if (!inFamily && here.folder !== layout.floor) return null;
  const target = posix.normalize(posix.join(posix.dirname(from), specifier.replace(/\?.*$/, '')));
  const there = pagePlace(`${target}/`);
  if (there === null || there.program !== here.program || there.folder === here.folder) return null;
  if (layout.above.includes(there.folder)) return `reaches up into ${there.folder}/`;
  if (!layout.families.includes(there.folder)) return null;
  return inFamily
    ? `the ${here.folder} papers reach into the ${there.folder} papers; what two families share stands below both, in ${layout.floor}/ or at the page's root`
    : `the shared ${layout.floor}/ floor reaches into the ${there.folder} papers`;
}

const importSpecifiers = /(?:\bimport\s*(?:[^'"()]*?\bfrom\s*)?|\bexport\s+[^'";]*?\bfrom\s*|\bimport\s*\(\s*)['"]([^'"]+)['"]/g;

/** Every broken rule in the given files, one line each. */
export function boundaryViolations(files: readonly SourceFile[]): string[] {
  const found: string[] = [];
  for (const { path, text } of files) {
    if (!inKitCommands(path) && text.includes(bridgeGlobal)) {
      found.push(`${path}: touches ${bridgeGlobal}; only ${kitCommands} may`);
    }
    for (const m of text.matchAll(importSpecifiers)) {
      const specifier = m[1]!;
      if (!mayImportCommands(path) && namesCommands(path, specifier)) found.push(`${path}: imports the commands module ${specifier}`);
      const crossing = familyCrossing(path, specifier);
      if (crossing !== null) found.push(`${path}: imports ${specifier}: ${crossing}`);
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
