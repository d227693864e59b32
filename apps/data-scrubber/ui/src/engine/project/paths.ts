// Where a project keeps its files, joined in the style of the chosen folder.

import type { ProjectPaths } from './records';

/** The folder and names joined by a backslash when the folder has one, else by a slash. */
export function join_path(root: string, ...names: string[]): string {
  const separator = root.includes('\\') ? '\\' : '/';
  const base = root.replace(/[\\/]+$/u, '');
  return [base, ...names].join(separator);
}

export function project_paths(root: string): ProjectPaths {
  const inProject = (...names: string[]) => join_path(root, '.ledvik-scrubber', ...names);
  const inOutput = (...names: string[]) => join_path(root, 'sanitized-output', ...names);
  return {
    root,
    projectDir: inProject(),
    metaFile: inProject('project.json'),
    vaultFile: inProject('vault.enc.json'),
    runsDir: inProject('runs'),
    outputRoot: inOutput(),
    outputXlsx: inOutput('xlsx'),
    outputCsv: inOutput('csv'),
    outputAi: inOutput('ai-export'),
  };
}

/** The text after the last forward or backward slash. */
export function display_name(path: string): string {
  return path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);
}
