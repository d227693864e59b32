// The finalised run on show and the evidence fetched for its snapshots. The
// run is the project's latest finalised snapshot, or for a paired run every
// snapshot that shares its pair id, in stored order. Each snapshot's evidence
// is asked for once, one request at a time (the first sent at once when none
// is open, ahead of whatever the caller sends next), and kept per project and
// snapshot fingerprint; a failed request leaves nothing behind, so the next
// change of the run asks again. A step that needs the evidence now takes what
// is kept, waits for the request already under way, and asks only for the
// rest. Once what is built from an answer is kept elsewhere, a lighter
// evidence may take its place. The sides of a paired run carry the same
// import: an answer whose import rows write the same as those of evidence
// already kept takes that list once they are found the same (walked a slice
// at a time after the answer is kept), so that the rows are held once. When
// a project's run on show changes, the evidence of its earlier runs goes.
// What is kept of an answer may be made as it comes (`settle`), before the
// next request goes out: the side model built from it and the answer
// lightened, so that one whole answer at most is held at a time. A snapshot
// of an import whose rows an answer on its way brings is asked for at once,
// beside that answer: its own comes without those rows (told of the answer
// that brings them, `RowsComing`), so it is short, and is ready when the
// first has been kept.

import type { JsonObject } from '../../records';
import { sameJsonList } from './sameJson';
import type { SideModels } from './exportBuild';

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

/** The import of a snapshot's evidence with its rows, and its full-import fingerprint; none without rows. */
function importOf(evidence: unknown): { imported: JsonObject; rows: unknown[]; fingerprint: unknown } | null {
  const accepted = isObject(evidence) ? evidence.acceptedImport : null;
  const imported = isObject(accepted) ? accepted.import : null;
  if (!isObject(accepted) || !isObject(imported) || !Array.isArray(imported.rows)) return null;
  return { imported, rows: imported.rows, fingerprint: accepted.fullImportFingerprint };
}

/** The import fingerprint a stored snapshot names, or null. */
function importFingerprintOf(snapshot: JsonObject): string | null {
  const accepted = snapshot.acceptedImport;
  const fingerprint = isObject(accepted) ? accepted.fullImportFingerprint : null;
  return typeof fingerprint === 'string' && fingerprint !== '' ? fingerprint : null;
}

/**
 * The import rows an answer on its way brings: the fingerprint of their
 * import, and the answer as the cache keeps it once it has come (settled
 * either way).
 */
export interface RowsComing {
  fingerprint: string;
  kept: Promise<unknown>;
}

/** Evidence per project and snapshot fingerprint, fetched in a chain. */
export class SnapshotEvidenceCache {
  private readonly kept = new Map<string, unknown>();
  // The answer on its way for each import fingerprint, which brings that import's rows.
  private readonly bringing = new Map<string, Promise<unknown>>();
  // The project id (as JSON) each kept answer is for.
  private readonly owners = new Map<string, string>();
  private readonly asked = new Map<string, Promise<unknown>>();
  private chain: Promise<unknown> = Promise.resolve();
  // Requests asked for whose answers have not settled yet, sent or waiting.
  private open = 0;
  private sharing: Promise<void> = Promise.resolve();

  /**
   * `settle` gives what is kept in the place of an answer as it comes (the
   * answer itself when it throws); by default the answer as it came.
   */
  constructor(
    private readonly fetch: (project: JsonObject, snapshotId: string, coming: RowsComing | null) => Promise<unknown>,
    private readonly settle: (project: JsonObject, evidence: unknown) => unknown = (_, evidence) => evidence,
  ) {}

  private static key(project: JsonObject, snapshot: JsonObject): string {
    return JSON.stringify([project.projectId ?? null, snapshot.snapshotFingerprint ?? null]);
  }

  get(project: JsonObject, snapshot: JsonObject): unknown {
    return this.kept.get(SnapshotEvidenceCache.key(project, snapshot));
  }

  /**
   * The snapshot's evidence asked for after every request already in the
   * chain; with none open, or while an answer on its way brings the rows of
   * its import, sent at once, before the caller goes on.
   */
  private ask(project: JsonObject, snapshot: JsonObject): Promise<unknown> {
    const key = SnapshotEvidenceCache.key(project, snapshot);
    const fingerprint = importFingerprintOf(snapshot);
    const bringing = fingerprint === null ? undefined : this.bringing.get(fingerprint);
    const coming = fingerprint !== null && bringing ? { fingerprint, kept: bringing } : null;
    const send = () => this.fetch(project, String(snapshot.snapshotId ?? ''), coming);
    // A fetch that throws as it is called rejects its answer like one that fails later.
    const sent =
      this.open === 0 || coming !== null ? new Promise<unknown>((resolve) => resolve(send())) : this.chain.catch(() => undefined).then(send);
    this.open += 1;
    const answer = sent
      .then(
        (answer) => {
          const evidence = this.settled(project, answer);
          this.kept.set(key, evidence);
          this.owners.set(key, JSON.stringify(project.projectId ?? null));
          // A list that cannot be walked is left as it came.
          this.sharing = this.sharing.then(() => this.shareImportRows(evidence)).catch(() => undefined);
          return evidence;
        },
      )
      .finally(() => {
        this.open -= 1;
        if (this.asked.get(key) === answer) this.asked.delete(key);
        if (fingerprint !== null && this.bringing.get(fingerprint) === answer) this.bringing.delete(fingerprint);
      });
    this.asked.set(key, answer);
    if (fingerprint !== null && coming === null) this.bringing.set(fingerprint, answer);
    // The chain orders the requests; it does not keep the last answer alive.
    this.chain = answer.then(
      () => undefined,
      () => undefined,
    );
    return answer;
  }

  private settled(project: JsonObject, answer: unknown): unknown {
    try {
      return this.settle(project, answer);
    } catch {
      return answer;
    }
  }

  /** Puts in `evidence` the import rows of other kept evidence of the same import where the two write the same. */
  private async shareImportRows(evidence: unknown): Promise<void> {
    const mine = importOf(evidence);
    if (!mine) return;
    for (const other of [...this.kept.values()]) {
      const theirs = importOf(other);
      if (!theirs || other === evidence || theirs.fingerprint !== mine.fingerprint || theirs.rows.length !== mine.rows.length) continue;
      if (await sameJsonList(theirs.rows, mine.rows)) {
        mine.imported.rows = theirs.rows;
        return;
      }
    }
  }

  /** Settles once the import rows of every answer kept so far are shared where they can be. */
  rowsShared(): Promise<void> {
    return this.sharing;
  }

  /**
   * Puts `now` in the place of the kept evidence `was` of the snapshot; true
   * when done, false (nothing changed) when `was` is no longer what is kept.
   */
  replace(project: JsonObject, snapshot: JsonObject, was: unknown, now: unknown): boolean {
    const key = SnapshotEvidenceCache.key(project, snapshot);
    if (this.kept.get(key) !== was) return false;
    this.kept.set(key, now);
    return true;
  }

  /**
   * Asks for the evidence of every snapshot of the run that is neither kept
   * nor already asked for; `onEvidence` hears each answer as it comes.
   */
  request(project: JsonObject, run: readonly JsonObject[], onEvidence: (snapshot: JsonObject, evidence: unknown) => void): Promise<void> {
    // The project's earlier runs are never on show again: their evidence goes.
    const shown = new Set(run.map((snapshot) => SnapshotEvidenceCache.key(project, snapshot)));
    const owner = JSON.stringify(project.projectId ?? null);
    for (const [key, of] of this.owners) {
      if (of === owner && !shown.has(key)) {
        this.kept.delete(key);
        this.owners.delete(key);
      }
    }
    for (const snapshot of run) {
      const key = SnapshotEvidenceCache.key(project, snapshot);
      if (this.kept.has(key) || this.asked.has(key)) continue;
      this.ask(project, snapshot).then(
        (evidence) => onEvidence(snapshot, evidence),
        // Nothing is kept: a later request asks again.
        () => undefined,
      );
    }
    return this.chain.then(
      () => undefined,
      () => undefined,
    );
  }

  /**
   * Every snapshot's evidence, in the run's order: as kept, else the answer
   * to the request already under way, else asked for now. A request under
   * way that fails is asked again here, and a failure of this asking is the
   * caller's. `onEach` hears each snapshot's evidence (by its place in the
   * run) as soon as it is there while a later snapshot's is still to come,
   * so that what it makes of it falls in that wait; evidence with nothing
   * left to wait for after it is left to the caller, whose own work then
   * goes first.
   */
  async evidence(project: JsonObject, run: readonly JsonObject[], onEach?: (at: number, evidence: unknown) => void): Promise<unknown[]> {
    const out: unknown[] = [];
    for (const [at, snapshot] of run.entries()) {
      out.push(await this.one(project, snapshot));
      if (onEach && run.slice(at + 1).some((later) => !this.kept.has(SnapshotEvidenceCache.key(project, later)))) onEach(at, out[at]);
    }
    return out;
  }

  private async one(project: JsonObject, snapshot: JsonObject): Promise<unknown> {
    const key = SnapshotEvidenceCache.key(project, snapshot);
    if (this.kept.has(key)) return this.kept.get(key);
    const under = this.asked.get(key);
    if (under) {
      try {
        return await under;
      } catch {
        // Asked again below: the failure shown is this asking's own.
      }
    }
    return this.ask(project, snapshot);
  }
}

/**
 * What the cache keeps of an answer as it comes: the side model built from
 * it into `models` (for the project it was asked for, restamped when taken)
 * and the answer without the rows and units only that build reads. An answer
 * whose model cannot be built is kept whole: the stage shows why as before.
 */
export function builtAsEvidenceComes(models: SideModels): (project: JsonObject, evidence: unknown) => unknown {
  return (project, evidence) => {
    if (!isObject(evidence)) return evidence;
    try {
      models.model(project, evidence, new Date().toISOString());
    } catch {
      return evidence;
    }
    return models.lightened(evidence) ?? evidence;
  };
}
