// The finalised run on show and the evidence fetched for its snapshots. The
// run is the project's latest finalised snapshot, or for a paired run every
// snapshot that shares its pair id, in stored order. Each snapshot's evidence
// is asked for once, one request at a time, and kept per project and
// snapshot fingerprint; a failed request leaves nothing behind, so the next
// change of the run asks again.

import type { JsonObject } from '../records';

const isObject = (value: unknown): value is JsonObject => typeof value === 'object' && value !== null && !Array.isArray(value);

export function finalisedSnapshots(project: JsonObject | null): JsonObject[] {
  const list = project?.finalisedSnapshots;
  return Array.isArray(list) ? list.filter(isObject) : [];
}

export function runOnShow(project: JsonObject | null): JsonObject[] {
  const snapshots = finalisedSnapshots(project);
  const latest = snapshots.at(-1);
  if (!latest) return [];
  const pairId = typeof latest.pairId === 'string' && latest.pairId !== '' ? latest.pairId : null;
  return pairId === null ? [latest] : snapshots.filter((s) => s.pairId === pairId);
}

/** Evidence per project and snapshot fingerprint, fetched in a chain. */
export class SnapshotEvidenceCache {
  private readonly kept = new Map<string, unknown>();
  private readonly asked = new Set<string>();
  private chain: Promise<void> = Promise.resolve();

  constructor(private readonly fetch: (project: JsonObject, snapshotId: string) => Promise<unknown>) {}

  private static key(project: JsonObject, snapshot: JsonObject): string {
    return JSON.stringify([project.projectId ?? null, snapshot.snapshotFingerprint ?? null]);
  }

  get(project: JsonObject, snapshot: JsonObject): unknown {
    return this.kept.get(SnapshotEvidenceCache.key(project, snapshot));
  }

  /**
   * Asks for the evidence of every snapshot of the run that is neither kept
   * nor already asked for; `onEvidence` hears each answer as it comes.
   */
  request(project: JsonObject, run: readonly JsonObject[], onEvidence: (snapshot: JsonObject, evidence: unknown) => void): Promise<void> {
    for (const snapshot of run) {
      const key = SnapshotEvidenceCache.key(project, snapshot);
      if (this.kept.has(key) || this.asked.has(key)) continue;
      this.asked.add(key);
      this.chain = this.chain.then(async () => {
        try {
          const evidence = await this.fetch(project, String(snapshot.snapshotId ?? ''));
          this.kept.set(key, evidence);
          onEvidence(snapshot, evidence);
        } catch {
          // Nothing is kept: a later request asks again.
        } finally {
          this.asked.delete(key);
        }
      });
    }
    return this.chain;
  }
}
