import { describe, expect, it } from 'vitest';
import { newClaimDocument, type DieselDocument } from '../../document/claimDocument';
import type { DieselWorkspace, EntityRemovalResult, WorkspaceEntityMeta } from '../../records';
import type { RetentionExportResult } from '../retention/retentionWorkbook';
import {
  BACKUP_CANCELLED,
  BACKUP_UNCONFIRMED,
  deleteCompanyFlow,
  isSizeBlocked,
  removalConfirmationText,
  removalResultText,
  removeCompanyFromWorkspace,
  REMOVING_LARGE_PDFS,
  runBackupFirst,
  type CompanyRemovalPorts,
} from './companyRemoval';

const NOW = new Date('2027-01-02T06:30:00.000Z');
const entry = (id: string, kind: WorkspaceEntityMeta['kind'] = 'client', name = id): WorkspaceEntityMeta => ({
  id,
  name,
  createdAt: '2027-01-01T00:00:00.000Z',
  updatedAt: '2027-01-01T00:00:00.000Z',
  kind,
});
const ws = (active: string, entities: WorkspaceEntityMeta[], demoSession: DieselWorkspace['demoSession'] = null): DieselWorkspace => ({
  schemaVersion: 2,
  revision: 7,
  activeEntityId: active,
  entities,
  demoSession,
});

describe('removeCompanyFromWorkspace', () => {
  it('replaces the only client by one new empty client, active, at the same revision', () => {
    const next = removeCompanyFromWorkspace(ws('a', [entry('a'), entry('demo', 'sample_demo')]), 'a', NOW, () => 'new');
    expect(next).toEqual({
      ok: true,
      workspace: {
        schemaVersion: 2,
        revision: 7,
        activeEntityId: 'new',
        entities: [entry('demo', 'sample_demo'), { id: 'new', name: '', createdAt: NOW.toISOString(), updatedAt: NOW.toISOString(), kind: 'client' }],
        demoSession: null,
      },
    });
  });

  it.each([
    ['an inactive company keeps the active one', 'b', 'a'],
    ['the active company hands over to the first remaining client', 'a', 'b'],
  ])('%s', (_label, removed, active) => {
    const next = removeCompanyFromWorkspace(ws('a', [entry('a'), entry('b'), entry('c')]), removed, NOW, () => 'x');
    expect(next.ok && next.workspace.activeEntityId).toBe(active);
    expect(next.ok && next.workspace.entities.map((e) => e.id)).toEqual(['a', 'b', 'c'].filter((id) => id !== removed));
    expect(next.ok && next.workspace.revision).toBe(7);
  });

  it('drops a demo session that returns to the removed company and refuses what is not a client', () => {
    const withDemo = ws('a', [entry('a'), entry('b'), entry('demo', 'sample_demo')], { demoEntityId: 'demo', returnEntityId: 'b' });
    const next = removeCompanyFromWorkspace(withDemo, 'b', NOW, () => 'x');
    expect(next.ok && next.workspace.demoSession).toBeNull();
    expect(removeCompanyFromWorkspace(withDemo, 'zz', NOW, () => 'x')).toEqual({ ok: false, error: 'That company is not in this workspace.' });
    expect(removeCompanyFromWorkspace(withDemo, 'demo', NOW, () => 'x')).toEqual({
      ok: false,
      error: 'The sample demo is not a client company and cannot be removed here.',
    });
  });
});

describe('backup first', () => {
  it.each([
    ['Company files exceed the 60 MiB Excel-retention limit. The company was not removed.', true],
    ['The complete company retention workbook exceeds the 100 MB local safety limit.', true],
    ['The company contains too many files for one safe Excel backup.', true],
    ['Workbook EXCEED THE size LIMIT', true],
    ['The saved workbook could not be written.', false],
    ['exceeds limit', false],
  ])('classes %j as size-blocked: %s', (message, blocked) => {
    expect(isSizeBlocked(message)).toBe(blocked);
  });

  const saved = (path: string): RetentionExportResult => ({ filename: 'f.xlsx', byteLength: 10, sha256: 'a'.repeat(64), savedPath: path });
  const tooLarge = new Error('The complete company retention workbook exceeds the 100 MB local safety limit.');
  type Step = RetentionExportResult | Error;
  const cases: Array<[string, Step[], Error | null, Record<string, unknown>, number]> = [
    ['saved at once', [saved('/b/1.xlsx')], null, { outcome: 'backup' }, 0],
    ['cancelled', [{ filename: 'f', byteLength: 1, sha256: '', cancelled: true }], null, { outcome: 'cancelled', message: BACKUP_CANCELLED }, 0],
    ['no path', [{ filename: 'f', byteLength: 1, sha256: '' }], null, { outcome: 'failed', message: BACKUP_UNCONFIRMED }, 0],
    [
      'another failure',
      [new Error('Disk full.')],
      null,
      { outcome: 'failed', message: 'The complete Excel backup was not saved. The company was not removed. Disk full.' },
      0,
    ],
    ['records only', [tooLarge, saved('/b/2.xlsx')], null, { outcome: 'records-only' }, 1],
    ['even records too large', [tooLarge, tooLarge], null, { outcome: 'no-backup' }, 1],
    [
      'cleanup fails',
      [tooLarge],
      new Error('Cannot delete.'),
      { outcome: 'failed', message: 'The stored sheet PDFs could not be deleted, so the company was not removed. Cannot delete.' },
      1,
    ],
    [
      'second cancelled',
      [tooLarge, { filename: 'f', byteLength: 1, sha256: '', cancelled: true }],
      null,
      {
        outcome: 'cancelled',
        message: `${BACKUP_CANCELLED} Its stored sheet PDFs were already deleted so a records-only backup could be offered.`,
      },
      1,
    ],
    [
      'second fails otherwise',
      [tooLarge, new Error('Oops.')],
      null,
      {
        outcome: 'failed',
        message: 'The stored sheet PDFs were deleted, but the records-only Excel backup was not saved. The company was not removed. Oops.',
      },
      1,
    ],
  ];
  it.each(cases)('%s', async (_label, steps, stripError, expected, strips) => {
    const queue = [...steps];
    let stripped = 0;
    const notices: string[] = [];
    const outcome = await runBackupFirst(
      async () => {
        const step = queue.shift()!;
        if (step instanceof Error) throw step;
        return step;
      },
      async () => {
        stripped += 1;
        if (stripError) throw stripError;
        return { removedFiles: 3, removedBytes: 99 };
      },
      (t) => notices.push(t),
    );
    expect(outcome).toMatchObject(expected);
    expect(stripped).toBe(strips);
    expect(notices).toEqual(strips ? [REMOVING_LARGE_PDFS] : []);
    expect(queue).toEqual([]);
  });
});

describe('removal texts', () => {
  it.each([
    [{ ok: true, backupPath: '/b/x.xlsx' }, 'Company removed only after the complete Excel backup was saved to /b/x.xlsx.'],
    [
      { ok: true, backupPath: '/b/x.xlsx', cleanupPending: true },
      'Company removed only after the complete Excel backup was saved to /b/x.xlsx. A protected cleanup copy remains temporarily; Ledvik will retry that cleanup safely when it next starts.',
    ],
    [
      { ok: true, backupPath: '/b/r.xlsx', storedFilesDeleted: 2 },
      'Company removed. Stored sheet PDFs were deleted because they were too large to back up. A records-only Excel backup was saved to /b/r.xlsx.',
    ],
    [{ ok: true, storedFilesDeleted: 0 }, 'Company removed. Stored sheet PDFs were deleted because they were too large to back up.'],
    [{ ok: false, error: 'Nope.' }, 'Nope.'],
    [{ ok: false, error: 'Company was not removed.', cancelled: true }, null],
  ] as const)('%j', (result, text) => {
    expect(removalResultText(result)).toBe(text);
  });

  it('asks in three paragraphs', () => {
    expect(removalConfirmationText('A&B').split('\n\n')).toEqual([
      'Remove "A&B" from this computer?',
      "Ledvik first saves and verifies a complete Excel backup of this company's setup, all periods, transactions, review history, evidence and every other retained company file. If its stored sheet PDFs are too large to back up, they are deleted so the company can still be removed.",
      'Click OK to choose where to save the backup. Click Cancel to keep the company.',
    ]);
  });
});

// A session stand-in that records what the flow did.
function harness(workspace: DieselWorkspace, overrides: Partial<CompanyRemovalPorts> = {}) {
  const calls: string[] = [];
  let current = workspace;
  let busy = false;
  const doc = (name: string): DieselDocument => ({ ...newClaimDocument(NOW), business: { ...newClaimDocument(NOW).business, name } });
  const ports: CompanyRemovalPorts = {
    now: () => NOW,
    newEntityId: () => 'ent-new',
    isBusy: () => busy,
    exclusive: async (work) => {
      busy = true;
      try {
        return await work();
      } finally {
        busy = false;
      }
    },
    workspace: () => current,
    activeDocument: () => doc('active'),
    flushActiveDocument: async () => void calls.push('flush'),
    loadDocument: async (id) => (calls.push(`load ${id}`), { document: doc(id), recoveryNotice: null }),
    saveDocument: async (id, _d, rev, allow) => void calls.push(`save ${id} ${rev} ${allow}`),
    newEmptyDocument: () => doc(''),
    confirm: async () => true,
    showNotice: (t) => void calls.push(`notice ${t}`),
    exportRetention: async (id) => (calls.push(`export ${id}`), { filename: 'f.xlsx', byteLength: 12, sha256: 'c'.repeat(64), savedPath: '/b/f.xlsx' }),
    stripEntityStoredFiles: async (id) => (calls.push(`strip ${id}`), { removedFiles: 1, removedBytes: 5 }),
    deleteEntityStorage: async (id, backup, next): Promise<EntityRemovalResult> => {
      calls.push(`delete ${id} ${backup.path} ${backup.expectedByteLength}`);
      current = { ...next, revision: next.revision + 1 };
      return { cleanupPending: false, workspace: current };
    },
    deleteEntityStorageWithoutBackup: async (id, next) => {
      calls.push(`delete-without-backup ${id}`);
      current = { ...next, revision: next.revision + 1 };
      return { cleanupPending: false, workspace: current };
    },
    loadDurableWorkspace: async () => current,
    applyWorkspace: (w) => void calls.push(`apply ${w.activeEntityId} ${w.revision}`),
    replaceDocument: (d) => void calls.push(`replace ${d.business.name}`),
    showMessage: (t) => void calls.push(`message ${t}`),
    reload: () => void calls.push('reload'),
    ...overrides,
  };
  return { ports, calls, isBusy: () => busy };
}

describe('deleteCompanyFlow', () => {
  it('backs up an inactive company, removes it and keeps the active one', async () => {
    const h = harness(ws('a', [entry('a'), entry('b')]));
    const result = await deleteCompanyFlow(h.ports, 'b', () => undefined);
    expect(result).toEqual({ ok: true, backupFilename: 'f.xlsx', backupPath: '/b/f.xlsx' });
    expect(h.calls).toEqual(['flush', 'load b', 'save b 7 false', 'export b', 'delete b /b/f.xlsx 12', 'load a', 'apply a 8', 'replace a']);
    expect(h.isBusy()).toBe(false);
  });

  it('saves an empty document for the replacement of the last company once the removal lists it', async () => {
    const h = harness(ws('a', [entry('a')]));
    const result = await deleteCompanyFlow(h.ports, 'a', () => undefined);
    expect(result.ok).toBe(true);
    // The open company's file is made to hold what the backup holds; the
    // replacement opens with the empty document saved for it, not read back.
    expect(h.calls).toEqual(['flush', 'save a 7 false', 'export a', 'delete a /b/f.xlsx 12', 'save ent-new 8 false', 'apply ent-new 8', 'replace ']);
  });

  it('saves no document for a replacement when the removal is refused', async () => {
    const h = harness(ws('a', [entry('a')]), {
      deleteEntityStorage: async () => {
        throw new Error('The company changed after its Excel backup was created. Create a new backup before removing it.');
      },
    });
    const result = await deleteCompanyFlow(h.ports, 'a', () => undefined);
    expect(result.ok).toBe(false);
    expect(h.calls.filter((c) => c.startsWith('save'))).toEqual(['save a 7 false']);
  });

  it('reads the next company once when the active one is removed', async () => {
    const h = harness(ws('a', [entry('a'), entry('b')]));
    const result = await deleteCompanyFlow(h.ports, 'a', () => undefined);
    expect(result.ok).toBe(true);
    expect(h.calls).toEqual(['flush', 'save a 7 false', 'export a', 'load b', 'delete a /b/f.xlsx 12', 'apply b 8', 'replace b']);
  });

  it('removes without a backup when even the records are too large', async () => {
    const h = harness(ws('a', [entry('a'), entry('b')]), {
      exportRetention: async () => {
        throw new Error('The complete company retention workbook exceeds the 100 MB local safety limit.');
      },
    });
    const notices: string[] = [];
    const result = await deleteCompanyFlow(h.ports, 'b', (t) => notices.push(t));
    expect(result).toEqual({ ok: true, storedFilesDeleted: 1 });
    expect(h.calls).toContain('delete-without-backup b');
    expect(notices).toEqual([REMOVING_LARGE_PDFS]);
    expect(removalResultText(result)).toBe('Company removed. Stored sheet PDFs were deleted because they were too large to back up.');
  });

  it.each([
    ['the demo open', ws('demo', [entry('a'), entry('demo', 'sample_demo')], { demoEntityId: 'demo', returnEntityId: 'a' }), 'a', 'Return to client data before removing a company.'],
    ['an unknown company', ws('a', [entry('a')]), 'zz', 'That company is not in this workspace.'],
  ])('refuses with %s', async (_label, workspace, id, error) => {
    const h = harness(workspace);
    expect(await deleteCompanyFlow(h.ports, id, () => undefined)).toEqual({ ok: false, error });
    expect(h.calls).toEqual([]);
  });

  it('keeps the company when the user declines or the native check refuses', async () => {
    const declined = harness(ws('a', [entry('a'), entry('b')]), { confirm: async () => false });
    expect(await deleteCompanyFlow(declined.ports, 'b', () => undefined)).toEqual({ ok: false, error: 'Company was not removed.', cancelled: true });
    expect(declined.calls).toEqual([]);

    const refused = harness(ws('a', [entry('a'), entry('b')]), {
      deleteEntityStorage: async () => {
        throw new Error('The company changed after its Excel backup was created. Create a new backup before removing it.');
      },
    });
    expect(await deleteCompanyFlow(refused.ports, 'b', () => undefined)).toEqual({
      ok: false,
      error:
        'The Excel backup was saved to /b/f.xlsx, but the company was not removed and remains in your workspace. The company changed after its Excel backup was created. Create a new backup before removing it.',
    });
    expect(refused.isBusy()).toBe(false);
  });

  it('treats a lost reply after the commit as done', async () => {
    let current = ws('a', [entry('a'), entry('b')]);
    const h = harness(current, {
      deleteEntityStorage: async () => {
        current = { ...ws('a', [entry('a')]), revision: 8 };
        throw new Error('The reply was lost.');
      },
      loadDurableWorkspace: async () => current,
    });
    expect(await deleteCompanyFlow(h.ports, 'b', () => undefined)).toEqual({ ok: true, backupFilename: 'f.xlsx', backupPath: '/b/f.xlsx' });
    expect(h.calls).toContain('apply a 8');
  });
});

describe('retentionExporter', () => {
  it('collects the company files through the store and saves the proved workbook', async () => {
    const { retentionExporter } = await import('./companyRemoval');
    const { sha256Hex } = await import('../retention/retentionWorkbook');
    const pdf = new TextEncoder().encode('%PDF-1');
    const asked: string[] = [];
    const exporter = retentionExporter(
      {
        isNative: true,
        listEntityRetentionFiles: async (id) => (asked.push(`list ${id}`), [
          { relativePath: 'evidence/w.pdf', mimeType: 'application/pdf', sha256: await sha256Hex(pdf), sizeBytes: pdf.length },
        ]),
        readEntityRetentionFile: async (id, path) => (asked.push(`read ${id} ${path}`), pdf),
      },
      async (bytes, name) => (asked.push(`save ${name} ${bytes[0] === 0x50}`), `/b/${name}`),
    );
    const d = newClaimDocument(NOW);
    const result = await exporter('ent-2', d);
    expect(asked).toEqual(['list ent-2', 'read ent-2 evidence/w.pdf', `save ${result.filename} true`]);
    expect(result.savedPath).toBe(`/b/${result.filename}`);
  });

  // The recovery copy the window can make is not read; one that comes out
  // other than the stored file is read, and the backup still saved.
  it.each([
    ['the stored bytes', 'was', []],
    ['other bytes', 'wax', ['read ent-2 document.json.bak']],
  ] as const)('makes the recovery copy where it comes out as %s, and reads it otherwise', async (_, note, reads) => {
    const { retentionExporter } = await import('./companyRemoval');
    const { sha256Hex } = await import('../retention/retentionWorkbook');
    const { storedDocumentText } = await import('../store/storedText');
    const d = { ...newClaimDocument(NOW), note: 'now' };
    const copy = new TextEncoder().encode(storedDocumentText({ ...d, note: 'was' }));
    const asked: string[] = [];
    const exporter = retentionExporter(
      {
        isNative: true,
        listEntityRetentionFiles: async () => [
          { relativePath: 'document.json.bak', mimeType: 'application/json', sha256: await sha256Hex(copy), sizeBytes: copy.length },
        ],
        readEntityRetentionFile: async (id, path) => (asked.push(`read ${id} ${path}`), copy),
        heldRetentionSteps: (_id, path, document) => (path === 'document.json.bak' && document === d ? [{ path: ['note'], value: note }] : null),
      },
      async (_bytes, name) => (asked.push(`save ${name}`), `/b/${name}`),
    );
    const result = await exporter('ent-2', d);
    expect(asked).toEqual([...reads, `save ${result.filename}`]);
  });
});
