// The opening-balance page's setup client: loading and saving the
// engagement's setup paper through the native commands, the handling of a
// loaded paper, the preparation of a paper before it is sent, and the load
// and edit generations that keep a late reply from overwriting newer work.
// The page mounts one `SetupSession` and reads its state.

import type { SetupCommands } from '../commands';
import type { SetupCommandTable } from '../generated/commandTable';

/** The setup commands that act on one engagement's setup paper. */
type SetupCommandName = 'load_opening_balance_setup' | 'save_opening_balance_setup' | 'describe_opening_balance_setup_damage' | 'recover_opening_balance_setup';
import type { SetupPaper } from '../records';
import { defaultPriorClosingDate, isPriorYearEndOverridden } from '../paper/paperParts';

/** The engagement the page is on. */
export interface SetupContext {
  root: string;
  clientName: string;
  yearEnd: string;
}

// ---- Messages ----------------------------------------------------------------

export const SETUP_MESSAGES: Readonly<Record<string, string>> = {
  SETUP_ROOT_CHANGED: 'The Ledvik folder changed. Return to Audit tools and reopen this client.',
  SETUP_UNAVAILABLE: 'This engagement is no longer available. Return to Audit tools and reopen it.',
  SETUP_CORRUPT: 'The saved setup could not be read. Its file has been preserved for recovery.',
  SETUP_FUTURE_SCHEMA: 'This setup was saved by a newer version of Ledvik. Update the app before editing it.',
  SETUP_CONFLICT: 'Another window saved this setup. Reopen it before trying again.',
  SETUP_INVALID: 'This setup has invalid or incomplete identity details. Reopen the engagement.',
  SETUP_WRITE_FAILED: 'The setup could not be saved. Your changes remain here for another try.',
  SETUP_DISK_FULL: 'The setup could not be saved because the disk is full: the saved setup is as it was. Your changes remain here: free some space on the disk, then save again.',
  SETUP_ENGAGEMENT_DAMAGED: "This engagement's own file could not be read.",
};
const OTHER_SETUP_MESSAGE = 'Opening Balance could not complete that step. Please try again.';

/** A setup step that failed: the native code and the sentence shown. */
export class SetupError extends Error {
  readonly code: string;
  constructor(code: string) {
    super(SETUP_MESSAGES[code] ?? OTHER_SETUP_MESSAGE);
    this.name = 'SetupError';
    this.code = code;
  }
}

/** The error of a failed call: a text or an error object's message, mapped to its sentence. */
export function toSetupError(reason: unknown): SetupError {
  if (reason instanceof SetupError) return reason;
  const code = typeof reason === 'string' ? reason : reason instanceof Error ? reason.message : '';
  return new SetupError(code.trim());
}

// ---- Dates ---------------------------------------------------------------------

// The envelope's dates are the page's own rules; the client hands them on.
export { defaultPriorClosingDate, isPriorYearEndOverridden };

// ---- Papers --------------------------------------------------------------------

/** A paper never saved, for the context. */
export function newSetupPaper(context: SetupContext): SetupPaper {
  return {
    schemaVersion: 1,
    revision: 0,
    clientName: context.clientName,
    yearEnd: context.yearEnd,
    yearEndConfirmed: false,
    priorClosingDate: defaultPriorClosingDate(context.yearEnd),
    priorYearEndOverride: false,
    engagementType: '',
    priorAuditStatus: '',
    provider: '',
    comparativeBasis: '',
    priorSource: null,
    priorReviewDraft: null,
    clientSource: null,
    clientReviewDraft: null,
    mapping: null,
    explanation: null,
    closing: null,
    movement: null,
    procedure: null,
    priorSourceHistory: [],
    clientSourceHistory: [],
    mappingHistory: [],
    explanationHistory: [],
    closingHistory: [],
    movementHistory: [],
    procedureHistory: [],
  };
}

const record = (value: unknown): Record<string, unknown> | null =>
  typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : null;

const methodOf = (section: unknown) => record(section)?.methodVersion;

function hasProfitDetail(closing: unknown): boolean {
  const c = record(closing);
  if (!c) return false;
  return ['priorReview', 'clientReview'].some((side) => {
    const review = record(c[side]);
    if (!review) return false;
    const portions = record(review.profitPortions);
    const ownership = review.profitOwnership;
    return (portions !== null && Object.keys(portions).length > 0) || (Array.isArray(ownership) && ownership.length > 0);
  });
}

/** The schema version a paper needs: raised for what it holds, never lowered. */
export function requiredSchemaVersion(paper: SetupPaper): number {
  const current = typeof paper.schemaVersion === 'number' ? paper.schemaVersion : 1;
  const precise = ['priorSource', 'clientSource', 'priorReviewDraft', 'clientReviewDraft'].some(
    (key) => record(paper[key])?.precisionVersion !== undefined,
  );
  if (
    current >= 3 ||
    methodOf(paper.explanation) === 'opening-balance-explanations-v3' ||
    methodOf(paper.closing) === 'opening-balance-closing-basis-v2' ||
    precise
  ) {
    return Math.max(current, 3);
  }
  const reviews = record(paper.journalReviews);
  if (
    methodOf(paper.explanation) === 'opening-balance-explanations-v2' ||
    (reviews !== null && Object.keys(reviews).length > 0) ||
    hasProfitDetail(paper.closing)
  ) {
    return Math.max(current, 2);
  }
  return current;
}

export type PreparedPaper = { ok: true; paper: SetupPaper } | { ok: false; message: string };

/** The paper as a save sends it, or the sentence why it is not sent. */
export function prepareSetupPaper(paper: SetupPaper, yearEnd: string): PreparedPaper {
  const prepared: SetupPaper = { ...paper, schemaVersion: requiredSchemaVersion(paper), yearEndConfirmed: true };
  if (typeof prepared.priorClosingDate !== 'string' || prepared.priorClosingDate === '') {
    prepared.priorClosingDate = defaultPriorClosingDate(yearEnd);
  }
  if (!((prepared.priorClosingDate as string) < yearEnd)) {
    return { ok: false, message: 'The prior closing date must be before the selected financial year end.' };
  }
  return { ok: true, paper: prepared };
}

/** Whether a loaded reply belongs to the context and to a version this page reads. */
export function isUsableLoadedPaper(reply: SetupPaper, context: SetupContext): boolean {
  return reply.clientName === context.clientName && reply.yearEnd === context.yearEnd && [1, 2, 3].includes(reply.schemaVersion as number);
}

// ---- The client ------------------------------------------------------------------

/** The damaged file a load met, and the readable backup beside it. */
export interface SetupDamage {
  /** Which file: the setup paper, or the engagement's own file. */
  kind: 'setup' | 'engagement';
  file: string;
  backup: string | null;
}

export interface OpeningSetupService {
  readonly available: boolean;
  loadSetup(context: SetupContext): Promise<SetupPaper | null>;
  saveSetup(context: SetupContext, paper: SetupPaper): Promise<SetupPaper>;
  /** Where the damaged file is, after a load refused it. */
  describeDamage?(context: SetupContext): Promise<{ file: string; backup: string | null }>;
  /** Sets the damaged paper aside and puts its backup in place, or starts with none. */
  recoverSetup?(context: SetupContext, fromBackup: boolean): Promise<SetupPaper | null>;
}

/** The words for a damaged file: what could not be read, where, and the ways on. */
export function damageLines(damage: SetupDamage): string[] {
  if (damage.kind === 'engagement') {
    return [
      `This engagement's own file could not be read: ${damage.file}`,
      'It has been left as it is and nothing is saved over it. Put back a readable copy of that file (from a Ledvik backup of this folder), then return to Audit tools and reopen this client.',
    ];
  }
  return [
    `The saved setup could not be read: ${damage.file}`,
    damage.backup === null
      ? 'It has been left as it is and nothing is saved over it. No backup of it can be read. Start a new setup to go on; the damaged file is kept beside it.'
      : `It has been left as it is and nothing is saved over it. The backup from the save before it can be read: ${damage.backup}. Restore the backup to go on from that save; the damaged file is kept beside it.`,
  ];
}

export function openingSetupService(commands: SetupCommands): OpeningSetupService {
  /** One setup command on the context (and `more` arguments), its failure in the page's words. */
  const call = async <N extends SetupCommandName>(
    name: N,
    context: SetupContext,
    more: Omit<SetupCommandTable[N]['args'], keyof SetupContext>,
  ): Promise<SetupCommandTable[N]['reply']> => {
    try {
      const args = { root: context.root, clientName: context.clientName, yearEnd: context.yearEnd, ...more } as SetupCommandTable[N]['args'];
      return await commands.call(name, args);
    } catch (reason) {
      throw toSetupError(reason);
    }
  };
  return {
    available: commands.available,
    async loadSetup(context) {
      if (!commands.available) return null;
      return call('load_opening_balance_setup', context, {});
    },
    describeDamage: (context) => call('describe_opening_balance_setup_damage', context, {}),
    recoverSetup: (context, fromBackup) => call('recover_opening_balance_setup', context, { fromBackup }),
    saveSetup: (context, paper) => call('save_opening_balance_setup', context, { paper }),
  };
}

// ---- The page's session ------------------------------------------------------------

export interface SetupState {
  busy: boolean;
  saving: boolean;
  paper: SetupPaper | null;
  dirty: boolean;
  error: string;
  status: string;
  /** The damaged file the load met, while no way on is chosen. */
  damage?: SetupDamage | null;
}

const DAMAGE_CODES: Readonly<Record<string, SetupDamage['kind']>> = {
  SETUP_CORRUPT: 'setup',
  SETUP_ENGAGEMENT_DAMAGED: 'engagement',
};

const FOREIGN_PAPER = 'The saved setup belongs to another engagement or version. It has not been changed.';
const LOAD_FAILED = 'The saved setup could not be read.';
const RESTORED = 'The backup was restored. The damaged file is kept beside it with ".corrupt" added to its name.';
const STARTED_AGAIN = 'A new setup was begun. The damaged file is kept beside it with ".corrupt" added to its name.';
const SAVE_FAILED = 'Your work could not be saved. Your changes remain here for another try.';

/** The page's paper over loads, edits and saves; `onChange` hears every new state. */
export class SetupSession {
  private loadGeneration = 0;
  private editGeneration = 0;
  private context: SetupContext | null = null;
  private closed = false;
  state: SetupState = { busy: false, saving: false, paper: null, dirty: false, error: '', status: '', damage: null };

  constructor(
    private readonly service: OpeningSetupService,
    private readonly onChange: (state: SetupState) => void = () => {},
  ) {}

  private set(next: Partial<SetupState>) {
    this.state = { ...this.state, ...next };
    this.onChange(this.state);
  }

  /** Opens the context: a new load generation, whose reply alone is used. */
  async load(context: SetupContext): Promise<void> {
    const generation = ++this.loadGeneration;
    this.context = context;
    this.set({ busy: true, saving: false, paper: null, dirty: false, error: '', status: '', damage: null });
    try {
      const reply = await this.service.loadSetup(context);
      if (this.closed || generation !== this.loadGeneration) return;
      if (reply !== null && !isUsableLoadedPaper(reply, context)) {
        this.set({ busy: false, paper: null, error: FOREIGN_PAPER });
        return;
      }
      this.set({ busy: false, paper: reply ?? newSetupPaper(context), dirty: false });
    } catch (reason) {
      if (this.closed || generation !== this.loadGeneration) return;
      const kind = reason instanceof SetupError ? DAMAGE_CODES[reason.code] : undefined;
      const damage = kind !== undefined ? await this.describe(context, kind) : null;
      if (this.closed || generation !== this.loadGeneration) return;
      const error = damage ? damageLines(damage).join(' ') : reason instanceof Error && reason.message ? reason.message : LOAD_FAILED;
      this.set({ busy: false, paper: null, error, damage });
    }
  }

  private async describe(context: SetupContext, kind: SetupDamage['kind']): Promise<SetupDamage | null> {
    if (!this.service.describeDamage) return null;
    try {
      const found = await this.service.describeDamage(context);
      return { kind, file: found.file, backup: kind === 'setup' ? found.backup : null };
    } catch {
      return null;
    }
  }

  /**
   * The way on from a damaged setup paper: its backup restored, or a new
   * setup begun; the damaged file is kept beside it either way.
   */
  async recover(fromBackup: boolean): Promise<boolean> {
    const context = this.context;
    const damage = this.state.damage;
    if (!context || !damage || damage.kind !== 'setup' || this.state.busy || !this.service.recoverSetup) return false;
    if (fromBackup && damage.backup === null) return false;
    const generation = ++this.loadGeneration;
    this.set({ busy: true });
    try {
      const reply = await this.service.recoverSetup(context, fromBackup);
      if (this.closed || generation !== this.loadGeneration) return false;
      if (reply !== null && !isUsableLoadedPaper(reply, context)) {
        this.set({ busy: false, paper: null, damage: null, error: FOREIGN_PAPER });
        return false;
      }
      const status = fromBackup ? RESTORED : STARTED_AGAIN;
      this.set({ busy: false, paper: reply ?? newSetupPaper(context), dirty: false, error: '', damage: null, status });
      return true;
    } catch (reason) {
      if (this.closed || generation !== this.loadGeneration) return false;
      const why = reason instanceof Error && reason.message ? reason.message : LOAD_FAILED;
      this.set({ busy: false, error: `${damageLines(damage).join(' ')} ${why}` });
      return false;
    }
  }

  /** One edit of the held paper. */
  edit(change: (paper: SetupPaper) => SetupPaper): void {
    if (!this.state.paper) return;
    this.editGeneration += 1;
    this.set({ paper: change(this.state.paper), dirty: true });
  }

  /** Saves the held paper; answers whether the save succeeded. */
  async save(statusLine = 'Saved for this engagement.'): Promise<boolean> {
    return this.saveShaped((paper) => ({ paper, message: statusLine }));
  }

  /**
   * Saves the paper that `shape` makes of the held one, showing its message
   * after success; the held paper changes only when the save succeeds. A
   * shape that answers null has nothing to send, which counts as saved.
   */
  async saveShaped(shape: (paper: SetupPaper) => { paper: SetupPaper; message: string } | null): Promise<boolean> {
    const context = this.context;
    if (this.state.saving || !this.state.paper || !context || !this.service.available) return false;
    const shaped = shape(this.state.paper);
    if (shaped === null) return true;
    const statusLine = shaped.message;
    const prepared = prepareSetupPaper(shaped.paper, context.yearEnd);
    if (!prepared.ok) {
      this.set({ error: prepared.message });
      return false;
    }
    const edits = this.editGeneration;
    const generation = this.loadGeneration;
    this.set({ saving: true, error: '' });
    try {
      const reply = await this.service.saveSetup(context, prepared.paper);
      if (this.closed || generation !== this.loadGeneration) return false;
      if (edits === this.editGeneration) {
        this.set({ saving: false, paper: reply, dirty: false, status: statusLine });
      } else {
        this.set({ saving: false, paper: { ...this.state.paper, revision: reply.revision }, dirty: true, status: statusLine });
      }
      return true;
    } catch (reason) {
      if (this.closed || generation !== this.loadGeneration) return false;
      this.set({ saving: false, error: reason instanceof Error && reason.message ? reason.message : SAVE_FAILED });
      return false;
    }
  }

  /** The page closed: later replies are dropped. */
  close(): void {
    this.closed = true;
  }
}
