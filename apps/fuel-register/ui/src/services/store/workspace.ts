// The workspace of companies as the page keeps it: reading a stored
// workspace back, and the pure changes the company actions make to it.
// Each change gives a new workspace or an error text; none writes.

import type { DieselWorkspace, WorkspaceEntityKind, WorkspaceEntityMeta } from '../../records';

export const MAX_COMPANIES = 5;
export const WORKSPACE_SCHEMA_VERSION = 2;
export const MAX_WORKSPACE_REVISION = Number.MAX_SAFE_INTEGER;
export const SAMPLE_DEMO_NAME = 'Sample farm demo';
export const UNTITLED_COMPANY = 'Untitled company';

export type WorkspaceChange = { ok: true; workspace: DieselWorkspace } | { ok: false; error: string };

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

/** A stored workspace as a schema-2 workspace, or null when it cannot be one. */
export function normaliseWorkspace(value: unknown, now: Date): DieselWorkspace | null {
  if (!isRecord(value)) return null;
  const schema = value.schemaVersion;
  if (schema !== 1 && schema !== 2) return null;
  if (!Array.isArray(value.entities) || value.entities.length === 0) return null;
  let revision = 0;
  if (value.revision !== undefined) {
    const r = value.revision;
    if (typeof r !== 'number' || !Number.isSafeInteger(r) || r < 0 || r > MAX_WORKSPACE_REVISION) return null;
    revision = r;
  }
  const stamp = now.toISOString();
  const seen = new Set<string>();
  const entities: WorkspaceEntityMeta[] = [];
  for (const entry of value.entities) {
    if (!isRecord(entry)) return null;
    const id = entry.id;
    if (typeof id !== 'string' || id.trim() === '' || seen.has(id)) return null;
    seen.add(id);
    if (schema === 2 && entry.kind !== undefined && entry.kind !== 'client' && entry.kind !== 'sample_demo') return null;
    const kind: WorkspaceEntityKind = schema === 2 && entry.kind === 'sample_demo' ? 'sample_demo' : 'client';
    entities.push({
      id,
      name: kind === 'sample_demo' ? SAMPLE_DEMO_NAME : typeof entry.name === 'string' ? entry.name : '',
      createdAt: typeof entry.createdAt === 'string' ? entry.createdAt : stamp,
      updatedAt: typeof entry.updatedAt === 'string' ? entry.updatedAt : stamp,
      kind,
    });
  }
  if (entities.filter((e) => e.kind === 'sample_demo').length > 1) return null;
  const activeEntityId = value.activeEntityId;
  if (typeof activeEntityId !== 'string' || !seen.has(activeEntityId)) return null;
  const kindOf = (id: unknown) => entities.find((e) => e.id === id)?.kind;
  let demoSession: DieselWorkspace['demoSession'] = null;
  const session = value.demoSession;
  if (
    schema === 2 &&
    isRecord(session) &&
    kindOf(session.demoEntityId) === 'sample_demo' &&
    kindOf(session.returnEntityId) === 'client' &&
    session.demoEntityId === activeEntityId
  ) {
    demoSession = { demoEntityId: session.demoEntityId as string, returnEntityId: session.returnEntityId as string };
  }
  if (kindOf(activeEntityId) === 'sample_demo' && demoSession === null) return null;
  return { schemaVersion: WORKSPACE_SCHEMA_VERSION, revision, activeEntityId, entities, demoSession };
}

interface UuidSource {
  randomUUID?: () => string;
}

/** A random UUID where the platform has one, else "ent-", the milliseconds and eight base-36 characters. */
export function newEntityId(now: Date = new Date()): string {
  const source = (globalThis as { crypto?: UuidSource }).crypto;
  if (source && typeof source.randomUUID === 'function') return source.randomUUID();
  let tail = '';
  for (let i = 0; i < 8; i++) tail += Math.floor(Math.random() * 36).toString(36);
  return `ent-${now.getTime()}-${tail}`;
}

export function createEmptyWorkspace(now: Date): DieselWorkspace {
  const stamp = now.toISOString();
  const id = newEntityId(now);
  return {
    schemaVersion: WORKSPACE_SCHEMA_VERSION,
    revision: 0,
    activeEntityId: id,
    entities: [{ id, name: '', createdAt: stamp, updatedAt: stamp, kind: 'client' }],
    demoSession: null,
  };
}

export function companyDisplayName(entry: Pick<WorkspaceEntityMeta, 'name'>): string {
  const name = entry.name.trim();
  return name === '' ? UNTITLED_COMPANY : name;
}

export const clientCompanies = (workspace: DieselWorkspace): WorkspaceEntityMeta[] =>
  workspace.entities.filter((e) => e.kind === 'client');

export const tooManyCompaniesMessage = (): string =>
  `You already have ${MAX_COMPANIES} companies. Remove one before adding another.`;

export function addCompanyToWorkspace(workspace: DieselWorkspace, name: string, now: Date): WorkspaceChange {
  if (clientCompanies(workspace).length >= MAX_COMPANIES) return { ok: false, error: tooManyCompaniesMessage() };
  const stamp = now.toISOString();
  const id = newEntityId(now);
  return {
    ok: true,
    workspace: {
      ...workspace,
      activeEntityId: id,
      entities: [...workspace.entities, { id, name: name.trim(), createdAt: stamp, updatedAt: stamp, kind: 'client' }],
    },
  };
}

export function setActiveCompany(workspace: DieselWorkspace, id: string): WorkspaceChange {
  if (!workspace.entities.some((e) => e.id === id)) return { ok: false, error: 'That company is not in this workspace.' };
  return { ok: true, workspace: { ...workspace, activeEntityId: id } };
}

export function renameCompany(workspace: DieselWorkspace, id: string, name: string, now: Date): DieselWorkspace {
  return {
    ...workspace,
    entities: workspace.entities.map((e) =>
      e.id === id && e.kind === 'client' ? { ...e, name: name.trim(), updatedAt: now.toISOString() } : e,
    ),
  };
}

export function enterSampleDemo(workspace: DieselWorkspace, now: Date): WorkspaceChange {
  const active = workspace.entities.find((e) => e.id === workspace.activeEntityId);
  if (!active || active.kind !== 'client') {
    return { ok: false, error: 'Return to client data before opening another sample demo session.' };
  }
  const demos = workspace.entities.filter((e) => e.kind === 'sample_demo');
  if (demos.length > 1) {
    return { ok: false, error: 'More than one sample demo entry was found. Client data was not changed.' };
  }
  let entities = workspace.entities;
  let demo = demos[0];
  if (!demo) {
    const stamp = now.toISOString();
    demo = { id: newEntityId(now), name: SAMPLE_DEMO_NAME, createdAt: stamp, updatedAt: stamp, kind: 'sample_demo' };
    entities = [...entities, demo];
  }
  return {
    ok: true,
    workspace: {
      ...workspace,
      schemaVersion: WORKSPACE_SCHEMA_VERSION,
      entities,
      activeEntityId: demo.id,
      demoSession: { demoEntityId: demo.id, returnEntityId: active.id },
    },
  };
}

export function leaveSampleDemo(workspace: DieselWorkspace): WorkspaceChange {
  const active = workspace.entities.find((e) => e.id === workspace.activeEntityId);
  const session = workspace.demoSession;
  if (!active || active.kind !== 'sample_demo' || !session || session.demoEntityId !== active.id) {
    return { ok: false, error: 'The saved sample-demo return link is unavailable. Client data was not changed.' };
  }
  const client = workspace.entities.find((e) => e.id === session.returnEntityId);
  if (!client || client.kind !== 'client') {
    return { ok: false, error: 'The client that opened this demo is unavailable. Client data was not changed.' };
  }
  return {
    ok: true,
    workspace: { ...workspace, schemaVersion: WORKSPACE_SCHEMA_VERSION, activeEntityId: client.id, demoSession: null },
  };
}

/** The trimmed text of an error or a text; null when blank. */
export function errorText(error: unknown): string | null {
  let text: unknown = error;
  if (typeof error === 'object' && error !== null) text = (error as { message?: unknown }).message;
  if (typeof text !== 'string') return null;
  const trimmed = text.trim();
  return trimmed === '' ? null : trimmed;
}

export function isStaleWorkspaceError(error: unknown): boolean {
  return (errorText(error) ?? '').includes('changed in another open Ledvik window');
}
