import { describe, expect, it } from 'vitest';
import { fakeProgram, WRONG_PASSPHRASE } from '../fakeProgram.test-support';
import { vault_json } from './files';
import { project_paths } from './paths';
import { add_manual_value } from './vault';
import { add_workbooks, create_project, DamagedProjectFile, DamagedVaultFile, open_project, remove_workbook, RELINK_MESSAGE, restore_project_backup, save_project, STALE_SAVE } from './session';

const ROOT = '/clients/acme';
const PASS = 'correct horse';

describe('project paths', () => {
  it.each([
    ['C:\\Clients\\Acme\\', 'C:\\Clients\\Acme\\.ledvik-scrubber\\project.json', 'C:\\Clients\\Acme\\sanitized-output\\ai-export'],
    ['C:\\Clients\\Acme', 'C:\\Clients\\Acme\\.ledvik-scrubber\\project.json', 'C:\\Clients\\Acme\\sanitized-output\\ai-export'],
    ['/home/a/acme//', '/home/a/acme/.ledvik-scrubber/project.json', '/home/a/acme/sanitized-output/ai-export'],
  ])('joins %s without doubled separators', (root, metaFile, outputAi) => {
    const paths = project_paths(root);
    expect(paths.metaFile).toBe(metaFile);
    expect(paths.outputAi).toBe(outputAi);
    expect(paths.root).toBe(root);
  });
});

describe('create_project', () => {
  it('records "Untitled project" for a blank name and writes folders, then project.json and the vault as one', async () => {
    const program = fakeProgram();
    const session = await create_project(program.client, ROOT, '  ', PASS);
    expect(session.meta.projectName).toBe('Untitled project');
    expect(session.meta.projectId).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(session.meta.createdAt).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    expect(session.meta.appVersion).toBe('1.2.3');
    expect(program.calls).toEqual(['path_exists', 'app_version', 'create_dir_all', 'create_dir_all', 'save_project_files']);
    const meta = program.files.get(`${ROOT}/.ledvik-scrubber/project.json`) as string;
    expect(Object.keys(JSON.parse(meta))).toEqual(['projectId', 'projectName', 'createdAt', 'updatedAt', 'appVersion', 'sourceFiles']);
    expect(meta).toContain('\n  "projectName": "Untitled project"');
    expect(session.dirty).toBe(false);
    expect(session.vault.vaultVersion).toBe(1);
    expect(session.vault.projectId).toBe(session.meta.projectId);
  });

  it('uses 0.1.0 when the program cannot say its version', async () => {
    const session = await create_project(fakeProgram(null).client, ROOT, 'Acme', PASS);
    expect(session.meta.appVersion).toBe('0.1.0');
  });

  it.each([
    ['a short passphrase', 'short12', false, 'Choose a passphrase of at least 8 characters. It protects the mapping vault.'],
    ['a folder with a project', PASS, true, 'This folder already contains a scrubber project. Use "Open project" instead.'],
  ])('refuses %s', async (_name, passphrase, existing, message) => {
    const program = fakeProgram();
    if (existing) program.files.set(`${ROOT}/.ledvik-scrubber/project.json`, '{}');
    await expect(create_project(program.client, ROOT, 'Acme', passphrase)).rejects.toThrow(message);
    expect(program.calls.filter((c) => c.startsWith('write'))).toEqual([]);
  });
});

describe('open_project', () => {
  async function savedTwice() {
    const program = fakeProgram();
    const session = await create_project(program.client, ROOT, 'Acme', PASS);
    session.vault.entries.length = 0;
    session.vault.updatedAt = 'second';
    await save_project(program.client, session);
    return { program, session };
  }

  it('fails with the vault text on a wrong passphrase and changes no file, though the backup exists', async () => {
    const { program } = await savedTwice();
    expect(program.files.has(`${ROOT}/.ledvik-scrubber/vault.enc.json.bak`)).toBe(true);
    const before = new Map(program.files);
    await expect(open_project(program.client, ROOT, 'wrong passphrase')).rejects.toThrow(WRONG_PASSPHRASE);
    expect(program.files).toEqual(before);
    expect(program.calls).not.toContain('restore_text_file_from_backup');
  });

  it('reports the wrong passphrase, not the missing backup, when no backup exists yet', async () => {
    const program = fakeProgram();
    await create_project(program.client, ROOT, 'Acme', PASS);
    expect(program.files.has(`${ROOT}/.ledvik-scrubber/vault.enc.json.bak`)).toBe(false);
    await expect(open_project(program.client, ROOT, 'wrong passphrase')).rejects.toThrow(new Error(WRONG_PASSPHRASE));
  });

  it('restores a vault that no longer opens from a backup that does, with its notice', async () => {
    const { program } = await savedTwice();
    const vaultFile = `${ROOT}/.ledvik-scrubber/vault.enc.json`;
    program.files.set(vaultFile, JSON.stringify({ sealedWith: PASS, body: 7 }));
    const session = await open_project(program.client, ROOT, PASS);
    expect(session.recoveryNotices).toEqual([
      'Recovered vault.enc.json from its last valid backup after content validation failed. The damaged file was kept as vault.enc.json.corrupt.',
    ]);
    expect(program.files.get(vaultFile)).toBe(program.files.get(`${vaultFile}.bak`));
    expect(program.files.get(`${vaultFile}.corrupt`)).toBe(JSON.stringify({ sealedWith: PASS, body: 7 }));
    expect(session.vault.vaultVersion).toBe(1);
  });

  // A vault that opens under the passphrase to something that is no mapping
  // vault: restored from a backup that opens and reads, else named and kept.
  it.each([
    ['null', 'null'],
    ['a list', '[]'],
    ['an object of another shape', '{"vaultVersion":2,"entries":{}}'],
  ])('a vault that opens to %s is restored from its readable backup, or named and kept', async (_name, body) => {
    const { program } = await savedTwice();
    const vaultFile = `${ROOT}/.ledvik-scrubber/vault.enc.json`;
    const damaged = JSON.stringify({ sealedWith: PASS, body });
    const backup = program.files.get(`${vaultFile}.bak`);
    program.files.set(vaultFile, damaged);
    const session = await open_project(program.client, ROOT, PASS);
    expect(session.recoveryNotices).toEqual([
      'Recovered vault.enc.json from its last valid backup after content validation failed. The damaged file was kept as vault.enc.json.corrupt.',
    ]);
    expect(program.files.get(vaultFile)).toBe(backup);
    expect(program.files.get(`${vaultFile}.corrupt`)).toBe(damaged);

    // With a backup that opens to no vault either, nothing is restored.
    program.files.set(vaultFile, damaged);
    program.files.set(`${vaultFile}.bak`, damaged);
    program.files.delete(`${vaultFile}.corrupt`);
    const refused = open_project(program.client, ROOT, PASS);
    await expect(refused).rejects.toBeInstanceOf(DamagedVaultFile);
    await expect(refused).rejects.toThrow(`The vault ${vaultFile} opened but does not hold this project's mapping vault`);
    expect(program.files.get(vaultFile)).toBe(damaged);
    expect(program.files.has(`${vaultFile}.corrupt`)).toBe(false);
  });

  // Each damage of each file of the project that reads as JSON: the file is
  // named and kept; a readable backup is offered (project file) or restored
  // with the damaged file kept beside it (vault).
  const sealedVault = (program: ReturnType<typeof fakeProgram>) => program.files.get(`${ROOT}/.ledvik-scrubber/vault.enc.json`) as string;
  const damages: Array<[name: string, damage: (text: string) => string]> = [
    ['a member renamed', (text) => text.replace(/"(projectId|sealedWith)"/u, '"$1Old"')],
    ['an object for a list', (text) => text.replace(/"sourceFiles": \[\]/u, '"sourceFiles": {}').replace(/"body":/u, '"body":{"x":1},"b":')],
    ['a list for an object', (text) => `[${text}]`],
    ['null', () => 'null'],
    ['an empty list', () => '[]'],
    ["another program's file", () => '{"format":"ledvik-lease-register","leases":[]}'],
  ];

  it.each(damages)('names a project file with %s, offers its readable backup and restores it keeping the damaged file', async (_name, damage) => {
    const { program } = await savedTwice();
    const metaFile = `${ROOT}/.ledvik-scrubber/project.json`;
    const damaged = damage(program.files.get(metaFile) as string);
    program.files.set(metaFile, damaged);
    const before = new Map(program.files);
    const failure = await open_project(program.client, ROOT, PASS).catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(DamagedProjectFile);
    expect((failure as DamagedProjectFile).backupReadable).toBe(true);
    expect((failure as Error).message).toBe(
      `The project file ${metaFile} could not be read as a scrubber project. It was left as it is. Its backup ${metaFile}.bak reads: restore the backup to open the project (the damaged file is kept beside it as project.json.corrupt).`,
    );
    expect(program.files).toEqual(before);
    const notice = await restore_project_backup(program.client, ROOT);
    expect(notice).toBe('Recovered project.json from its last valid backup after content validation failed. The damaged file was kept as project.json.corrupt.');
    expect(program.files.get(`${metaFile}.corrupt`)).toBe(damaged);
    expect((await open_project(program.client, ROOT, PASS)).meta.projectName).toBe('Acme');
  });

  it.each(damages)('names a project file with %s and says what to do when no backup reads', async (_name, damage) => {
    const program = fakeProgram();
    await create_project(program.client, ROOT, 'Acme', PASS);
    const metaFile = `${ROOT}/.ledvik-scrubber/project.json`;
    program.files.set(metaFile, damage(program.files.get(metaFile) as string));
    const before = new Map(program.files);
    await expect(open_project(program.client, ROOT, PASS)).rejects.toThrow(
      `The project file ${metaFile} could not be read as a scrubber project. It was left as it is. No readable backup of it was found: put back a copy of the file from a backup of this folder, or create a new project in another folder.`,
    );
    expect(program.files).toEqual(before);
    await expect(restore_project_backup(program.client, ROOT)).rejects.toThrow();
    expect(program.files).toEqual(before);
  });

  it.each([...damages, ['cut', (text: string) => text.slice(0, 20)] as [string, (text: string) => string]])(
    'restores a vault with %s from its backup, keeping the damaged file beside it',
    async (_name, damage) => {
      const { program } = await savedTwice();
      const vaultFile = `${ROOT}/.ledvik-scrubber/vault.enc.json`;
      const damaged = damage(sealedVault(program));
      program.files.set(vaultFile, damaged);
      const session = await open_project(program.client, ROOT, PASS);
      expect(session.vault.updatedAt).toBe(JSON.parse(JSON.parse(program.files.get(`${vaultFile}.bak`) as string).body).updatedAt);
      expect(program.files.get(`${vaultFile}.corrupt`)).toBe(damaged);
      expect(session.recoveryNotices.join(' ')).toContain('The damaged file was kept as vault.enc.json.corrupt.');
    },
  );

  it('refuses a folder without a project', async () => {
    await expect(open_project(fakeProgram().client, ROOT, PASS)).rejects.toThrow(
      'No scrubber project found in this folder. Choose the folder that contains ".ledvik-scrubber".',
    );
  });

  it.each([
    ['a project.json without its name', { meta: '{"projectId":"p","projectName":""}' }, `The project file ${ROOT}/.ledvik-scrubber/project.json could not be read as a scrubber project.`],
    ['a project.json with a repeated member', { meta: '{"projectId":"p","projectName":"A","projectName":"B"}' }, `The project file ${ROOT}/.ledvik-scrubber/project.json could not be read as a scrubber project.`],
    ['a vault of another version', { vault: '{"vaultVersion":2,"entries":[]}' }, 'Unsupported vault format.'],
    ['a vault without entries', { vault: '{"vaultVersion":1}' }, 'Unsupported vault format.'],
    ['a vault with a repeated member', { vault: '{"vaultVersion":1,"entries":[],"entries":[]}' }, 'Unsupported vault format.'],
  ])('refuses %s', async (_name, broken: { meta?: string; vault?: string }, message) => {
    const program = fakeProgram();
    await create_project(program.client, ROOT, 'Acme', PASS);
    if (broken.meta) program.files.set(`${ROOT}/.ledvik-scrubber/project.json`, broken.meta);
    if (broken.vault) program.files.set(`${ROOT}/.ledvik-scrubber/vault.enc.json`, JSON.stringify({ sealedWith: PASS, body: broken.vault }));
    await expect(open_project(program.client, ROOT, PASS)).rejects.toThrow(message);
  });

  it('keeps members it does not name, in their order, through a save', async () => {
    const program = fakeProgram();
    await create_project(program.client, ROOT, 'Acme', PASS);
    const metaFile = `${ROOT}/.ledvik-scrubber/project.json`;
    program.files.set(metaFile, JSON.stringify({ zeta: 1, projectId: 'p', projectName: 'Acme', alpha: { b: 2 } }));
    const session = await open_project(program.client, ROOT, PASS);
    session.vault.extra = ['kept'];
    await save_project(program.client, session);
    const meta = JSON.parse(program.files.get(metaFile) as string) as Record<string, unknown>;
    expect(Object.keys(meta)).toEqual(['projectId', 'projectName', 'updatedAt', 'sourceFiles', 'revision', 'zeta', 'alpha']);
    expect(meta.alpha).toEqual({ b: 2 });
    const vault = JSON.parse(JSON.parse(program.files.get(`${ROOT}/.ledvik-scrubber/vault.enc.json`) as string).body);
    expect(Object.keys(vault).at(-1)).toBe('extra');
  });

  it('lists saved workbooks as errors and relinks one added from elsewhere by name, ignoring case', async () => {
    const program = fakeProgram();
    const session = await create_project(program.client, ROOT, 'Acme', PASS);
    add_workbooks(session, ['/clients/acme/TB 2026.xlsx', '/clients/acme/Debtors.xlsx']);
    await save_project(program.client, session);
    expect(program.calls.slice(-1)).toEqual(['save_project_files']);
    const reopened = await open_project(program.client, ROOT, PASS);
    expect(reopened.files.map((f) => [f.path, f.status, f.error])).toEqual([
      ['TB 2026.xlsx', 'error', RELINK_MESSAGE],
      ['Debtors.xlsx', 'error', RELINK_MESSAGE],
    ]);
    const result = add_workbooks(reopened, ['D:\\elsewhere\\tb 2026.XLSX']);
    expect(result.added).toEqual(['D:\\elsewhere\\tb 2026.XLSX']);
    expect(reopened.files.map((f) => [f.fileName, f.status])).toEqual([
      ['Debtors.xlsx', 'error'],
      ['tb 2026.XLSX', 'imported'],
    ]);
    expect(reopened.dirty).toBe(true);
  });
});

describe('add_workbooks and remove_workbook', () => {
  it('rejects report.xls, reports a second pick of one path as a duplicate', async () => {
    const session = await create_project(fakeProgram().client, ROOT, 'Acme', PASS);
    const result = add_workbooks(session, ['/c/report.xls', '/c/A.xlsx', '/c/a.XLSX']);
    expect(result).toEqual({ added: ['/c/A.xlsx'], duplicates: ['/c/a.XLSX'], rejected: ['/c/report.xls'] });
    remove_workbook(session, '/c/A.xlsx');
    expect(session.files).toEqual([]);
  });

  it('leaves the session saved when nothing was added', async () => {
    const session = await create_project(fakeProgram().client, ROOT, 'Acme', PASS);
    add_workbooks(session, ['/c/report.xls']);
    expect(session.dirty).toBe(false);
  });
});

describe('two windows on one project', () => {
  // Both windows open the project, each adds its own value; whichever saves
  // second is refused in words, writes nothing and keeps its work unsaved,
  // and the first window's save stays whole on disk.
  it.each([
    ['the first window saves first', 0],
    ['the second window saves first', 1],
  ])('%s: the other save is refused and nothing the first saved is lost', async (_name, firstToSave) => {
    const program = fakeProgram();
    await create_project(program.client, ROOT, 'Acme', PASS);
    const windows = [await open_project(program.client, ROOT, PASS), await open_project(program.client, ROOT, PASS)];
    add_manual_value(windows[0]!.vault, 'Karoo Traders', 'Client');
    add_manual_value(windows[1]!.vault, 'Berg Vervoer', 'Supplier');
    windows.forEach((session) => (session.dirty = true));
    const [first, second] = firstToSave === 0 ? [windows[0]!, windows[1]!] : [windows[1]!, windows[0]!];
    await save_project(program.client, first);
    const saved = new Map(program.files);
    await expect(save_project(program.client, second)).rejects.toThrow(STALE_SAVE);
    expect(program.files).toEqual(saved);
    expect(second.dirty).toBe(true);
    expect(second.vault.entries.map((entry) => entry.originalValue)).toHaveLength(1);
    const fresh = await open_project(program.client, ROOT, PASS);
    expect(fresh.vault.entries.map((entry) => entry.originalValue)).toEqual(first.vault.entries.map((entry) => entry.originalValue));
    // The first window saves on from the revision it wrote.
    add_manual_value(first.vault, 'Orchard Farms', 'Client');
    await save_project(program.client, first);
    expect((await open_project(program.client, ROOT, PASS)).vault.entries).toHaveLength(2);
    // The refused window, opened again, saves its value on top of the other's.
    const reopened = await open_project(program.client, ROOT, PASS);
    add_manual_value(reopened.vault, second.vault.entries[0]!.originalValue, second.vault.entries[0]!.entityType);
    await save_project(program.client, reopened);
    expect((await open_project(program.client, ROOT, PASS)).vault.entries).toHaveLength(3);
  });
});

describe('save_project', () => {
  it.each(['save_project_files'])('stays unsaved when %s fails and passes the failure on', async (failing) => {
    const program = fakeProgram();
    const session = await create_project(program.client, ROOT, 'Acme', PASS);
    add_workbooks(session, ['/c/A.xlsx']);
    program.failing.set(failing, 'The disk is full.');
    await expect(save_project(program.client, session)).rejects.toThrow('The disk is full.');
    expect(session.dirty).toBe(true);
  });

  it('seals the vault\'s text in pieces that are, joined, the whole two-space text', async () => {
    const program = fakeProgram();
    const session = await create_project(program.client, ROOT, 'Acme', PASS);
    const sealed: Uint8Array[][] = [];
    const save = program.client.saveProjectFiles;
    program.client.saveProjectFiles = (passphrase, plaintext, folder, project, readRevision) => {
      sealed.push([...(plaintext as Uint8Array[])]);
      return save(passphrase, plaintext, folder, project, readRevision);
    };
    for (let i = 0; i < 3_000; i += 1) {
      const entry = add_manual_value(session.vault, `Ms Nomsa Dlamini ${i} \u2014 caf\u00e9 \u{1F600}`, 'Person');
      entry.locations.push({ file: 'Debtors.xlsx', sheet: 'Debtors', cell: `A${i + 2}`, kind: 'cell' });
      entry.notes.push('Two lines,\nas a reviewer wrote them.');
    }
    await save_project(program.client, session);
    expect(sealed).toHaveLength(1);
    expect(sealed[0]!.length).toBeGreaterThan(1);
    const joined = Buffer.concat(sealed[0]!.map((piece) => Buffer.from(piece))).toString('utf8');
    expect(joined).toBe(vault_json(session.vault));
    expect(joined).toBe(JSON.stringify(session.vault, null, 2));
    const reopened = await open_project(program.client, ROOT, PASS);
    expect(reopened.vault).toEqual(session.vault);
  });
});
