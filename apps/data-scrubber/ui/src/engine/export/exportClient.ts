// Where an export job runs: in the scan's background worker, its vault
// handed over a slice at a time and its outputs' bytes handed back, or on
// the page when no worker can be used. A worker that stops partway leaves
// the job to the page, which builds it again from the same workbooks, so
// the run goes on with the same outputs.

import { BackgroundClient, type BackgroundMessage, type BackgroundWorkerFactory } from '@ledvik/ui-shared/background';
import type { MappingVault } from '../project';
import { ENTRIES_PER_SLICE, entry_slices, shippedWorker, vault_head, type FlattenPreview } from '../scan';
import {
  ExportJob,
  flatten_preview_of,
  type BuildInput,
  type BuiltOutputs,
  type ExportProgress,
  type ExportReply,
  type ExportRequest,
  type ExportRequestBody,
  type ReadBackOutput,
} from './exportJob';
import type { ReportOutputFiles, VerificationCounts } from './records';

export type ExportWorkerFactory = BackgroundWorkerFactory<ExportRequest, BackgroundMessage<ExportReply, ExportProgress>>;

type Tell = (progress: ExportProgress) => void;
type Answered = Extract<ExportReply, { ok: true }>;

/** The steps of one export job, wherever it runs. */
export interface ExportWorkshop {
  build(input: BuildInput, tell?: Tell): Promise<BuiltOutputs>;
  check(finalPaths: readonly string[], outputFiles: ReportOutputFiles, report: { finalPath: string } | null): Promise<{ reportText: string | null }>;
  recheck(outputs: readonly ReadBackOutput[], tell?: Tell): Promise<VerificationCounts>;
  detailed(): Promise<Uint8Array[]>;
  /**
   * The vault's text as `vault_bytes` makes it, made where the job holds the
   * vault (its entries as the job took them, the rest as `vault` has it now);
   * null when it is not made there.
   */
  vaultText(vault: MappingVault): Promise<Uint8Array[] | null>;
  /** Lets the job go, whatever became of it. */
  end(): Promise<void>;
}

/** The job on the page. */
export function page_workshop(vault: MappingVault): ExportWorkshop {
  const job = new ExportJob(vault);
  return {
    build: (input, tell) => job.build(input, tell),
    check: async (finalPaths, outputFiles, report) => job.check(finalPaths, outputFiles, report),
    recheck: (outputs, tell) => job.recheck(outputs, tell),
    detailed: async () => job.detailed(),
    vaultText: async () => null,
    end: async () => {},
  };
}

export class ExportBackground {
  private readonly background: BackgroundClient<ExportRequestBody, ExportReply, ExportProgress>;
  private nextJob = 1;

  constructor(
    makeWorker: ExportWorkerFactory = shippedWorker,
    private readonly perSlice = ENTRIES_PER_SLICE,
  ) {
    // The worker stays between a job's steps, which it holds; the job's end lets it go.
    this.background = new BackgroundClient(makeWorker, false);
  }

  private vaultPieces(job: number, vault: MappingVault, tell: Tell): Iterable<ExportRequestBody> {
    const perSlice = this.perSlice;
    return (function* () {
      let handed = 0;
      for (const entries of entry_slices(vault.entries, perSlice)) {
        tell({ step: 'handing', handed, total: vault.entries.length });
        handed += entries.length;
        yield { kind: 'export-entries', job, entries } as ExportRequestBody;
      }
    })();
  }

  private async ask<K extends Answered['kind']>(
    body: ExportRequestBody,
    kind: K,
    options: { pieces?: Iterable<ExportRequestBody>; tell?: Tell } = {},
  ): Promise<Extract<Answered, { kind: K }> | null> {
    const reply = await this.background.send(body, { pieces: options.pieces, onProgress: options.tell });
    if (reply === null) return null;
    if (!reply.ok) throw new Error(reply.message);
    const answered = reply as Answered;
    return answered.kind === kind ? (answered as Extract<Answered, { kind: K }>) : null;
  }

  /** A job in the worker, falling back to the page at the first step the worker cannot take. */
  workshop(vault: MappingVault): ExportWorkshop {
    const job = this.nextJob++;
    let local: ExportWorkshop | null = null;
    let input: BuildInput | null = null;
    let checked: Parameters<ExportWorkshop['check']> | null = null;
    // What the job's entries were taken from: a vault changed since has its text made from its own.
    const taken = { entries: vault.entries, count: vault.entries.length, updatedAt: vault.updatedAt };
    /** The page's job, built again (and checked again) up to where the worker stopped. */
    const onPage = async (): Promise<ExportWorkshop> => {
      if (local) return local;
      local = page_workshop(vault);
      if (input) await local.build(input);
      if (checked) await local.check(...checked);
      return local;
    };
    return {
      build: async (given, tell = () => {}) => {
        input = given;
        if (local) return local.build(given, tell);
        // The workbooks' bytes are copied, not handed over: the page keeps them in case it has to build the job itself.
        const reply = await this.ask({ kind: 'export-build', job, vault: vault_head(vault), input: given }, 'export-build', { pieces: this.vaultPieces(job, vault, tell), tell });
        if (reply) return reply.built;
        local = page_workshop(vault);
        return local.build(given, tell);
      },
      check: async (...args) => {
        if (!local) {
          const reply = await this.ask({ kind: 'export-check', job, finalPaths: [...args[0]], outputFiles: args[1], report: args[2] }, 'export-check');
          checked = args;
          if (reply) return { reportText: reply.reportText };
        }
        checked = args;
        return (await onPage()).check(...args);
      },
      recheck: async (outputs, tell) => {
        if (!local) {
          const reply = await this.ask({ kind: 'export-recheck', job, outputs: [...outputs] }, 'export-recheck', { tell });
          if (reply) return reply.verification;
        }
        return (await onPage()).recheck(outputs, tell);
      },
      detailed: async () => {
        if (!local) {
          const reply = await this.ask({ kind: 'export-detailed', job }, 'export-detailed');
          if (reply) return reply.plaintext;
        }
        return (await onPage()).detailed();
      },
      vaultText: async (now) => {
        if (local || now.entries !== taken.entries || now.entries.length !== taken.count || now.updatedAt !== taken.updatedAt) return null;
        const reply = await this.ask({ kind: 'export-vault-text', job, vault: vault_head(now) }, 'export-vault-text');
        return reply ? reply.plaintext : null;
      },
      end: async () => {
        if (local) return;
        try {
          await this.ask({ kind: 'export-end', job }, 'export-end');
        } catch {
          // Nothing is left to let go.
        }
      },
    };
  }

  /** The flatten preview made in the worker, or on the page when it cannot be. */
  async flattenPreview(vault: MappingVault, workbooks: { fileName: string; bytes: Uint8Array }[]): Promise<FlattenPreview> {
    const job = this.nextJob++;
    const reply = await this.ask({ kind: 'export-preview', job, vault: vault_head(vault), workbooks }, 'export-preview', { pieces: this.vaultPieces(job, vault, () => {}) });
    return reply ? reply.preview : flatten_preview_of(vault, workbooks);
  }
}
