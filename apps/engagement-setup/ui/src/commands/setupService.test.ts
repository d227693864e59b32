import { describe, expect, it } from 'vitest';

import type { SetupCommands } from '../commands';
import type { SetupPaper } from '../records';
import {
  defaultPriorClosingDate,
  isPriorYearEndOverridden,
  newSetupPaper,
  openingSetupService,
  prepareSetupPaper,
  requiredSchemaVersion,
  SetupSession,
  toSetupError,
  type OpeningSetupService,
  type SetupContext,
} from './setupService';

const context: SetupContext = { root: '/papers', clientName: 'Acme', yearEnd: '2025-02-28' };

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

/** A service whose every call waits until the test answers it. */
function heldService() {
  const loads: ReturnType<typeof deferred<SetupPaper | null>>[] = [];
  const saves: { paper: SetupPaper; answer: ReturnType<typeof deferred<SetupPaper>> }[] = [];
  const service: OpeningSetupService = {
    available: true,
    loadSetup() {
      const d = deferred<SetupPaper | null>();
      loads.push(d);
      return d.promise;
    },
    saveSetup(_context, paper) {
      const d = deferred<SetupPaper>();
      saves.push({ paper, answer: d });
      return d.promise;
    },
  };
  return { service, loads, saves };
}

describe('defaultPriorClosingDate', () => {
  it.each([
    ['2024-02-29', '2023-02-28'],
    ['2025-03-31', '2024-03-31'],
    ['2021-02-28', '2020-02-29'],
    ['2025-02-28', '2024-02-29'],
    ['2025-02-27', '2024-02-27'],
    ['0002-01-31', '0001-01-31'],
  ])('%s gives %s', (yearEnd, prior) => expect(defaultPriorClosingDate(yearEnd)).toBe(prior));

  it.each(['2023-02-29', '2025-13-01', '25-03-31', '0001-03-31', ''])('refuses %s', (yearEnd) =>
    expect(() => defaultPriorClosingDate(yearEnd)).toThrow('Year end must be a valid ISO date.'),
  );

  it('an unset override follows the date', () => {
    expect(isPriorYearEndOverridden('2025-02-28', '2024-02-29', null)).toBe(false);
    expect(isPriorYearEndOverridden('2025-02-28', '2024-02-28', undefined)).toBe(true);
    expect(isPriorYearEndOverridden('2025-02-28', '2024-02-28', false)).toBe(false);
  });
});

describe('preparing a save', () => {
  it('never lowers the schema and raises it for what the paper holds', () => {
    expect(requiredSchemaVersion({ ...newSetupPaper(context), schemaVersion: 3 })).toBe(3);
    expect(requiredSchemaVersion({ ...newSetupPaper(context), journalReviews: { d1: {} } })).toBe(2);
    expect(requiredSchemaVersion({ ...newSetupPaper(context), schemaVersion: 3, journalReviews: {} })).toBe(3);
    expect(requiredSchemaVersion({ ...newSetupPaper(context), priorSource: { precisionVersion: 1 } })).toBe(3);
    expect(requiredSchemaVersion(newSetupPaper(context))).toBe(1);
    const withExplanation = (methodVersion: string) => prepareSetupPaper({ ...newSetupPaper(context), explanation: { methodVersion } }, context.yearEnd);
    expect(['opening-balance-explanations-v1', 'opening-balance-explanations-v2', 'opening-balance-explanations-v3'].map((m) => {
      const prepared = withExplanation(m);
      return prepared.ok ? prepared.paper.schemaVersion : prepared.message;
    })).toEqual([1, 2, 3]);
  });

  it('fills an empty prior closing date and refuses one on or after the year end', () => {
    const filled = prepareSetupPaper({ ...newSetupPaper(context), priorClosingDate: '' }, context.yearEnd);
    expect(filled).toEqual({ ok: true, paper: expect.objectContaining({ priorClosingDate: '2024-02-29', yearEndConfirmed: true }) });
    for (const date of ['2025-02-28', '2025-03-01']) {
      expect(prepareSetupPaper({ ...newSetupPaper(context), priorClosingDate: date }, context.yearEnd)).toEqual({
        ok: false,
        message: 'The prior closing date must be before the selected financial year end.',
      });
    }
  });
});

describe('SetupSession', () => {
  it('holds a new paper when nothing is stored and refuses another engagement', async () => {
    const { service, loads } = heldService();
    const session = new SetupSession(service);
    const first = session.load(context);
    loads[0].resolve(null);
    await first;
    expect(session.state.paper).toEqual(newSetupPaper(context));
    const second = session.load(context);
    loads[1].resolve({ ...newSetupPaper(context), clientName: 'acme' });
    await second;
    expect(session.state.paper).toBeNull();
    expect(session.state.error).toBe('The saved setup belongs to another engagement or version. It has not been changed.');
  });

  it("drops an earlier load's reply", async () => {
    const { service, loads } = heldService();
    const session = new SetupSession(service);
    const early = session.load(context);
    const late = session.load({ ...context, clientName: 'Other' });
    loads[1].resolve({ ...newSetupPaper({ ...context, clientName: 'Other' }), revision: 7 });
    await late;
    loads[0].resolve({ ...newSetupPaper(context), revision: 3 });
    await early;
    expect(session.state.paper?.clientName).toBe('Other');
    expect(session.state.paper?.revision).toBe(7);
  });

  it('an edit during a save stays, takes the revision and stays unsaved', async () => {
    const { service, loads, saves } = heldService();
    const session = new SetupSession(service);
    const loading = session.load(context);
    loads[0].resolve({ ...newSetupPaper(context), revision: 4 });
    await loading;
    const saving = session.save();
    expect(saves[0].paper.revision).toBe(4);
    expect(await session.save()).toBe(false);
    session.edit((paper) => ({ ...paper, comparativeBasis: 'restated' }));
    saves[0].answer.resolve({ ...saves[0].paper, revision: 5 });
    expect(await saving).toBe(true);
    expect(session.state.paper).toEqual(expect.objectContaining({ revision: 5, comparativeBasis: 'restated' }));
    expect(session.state.dirty).toBe(true);
    expect(saves).toHaveLength(1);
  });

  it('a paper with its prior closing date on the year end is never sent', async () => {
    const { service, loads, saves } = heldService();
    const session = new SetupSession(service);
    const loading = session.load(context);
    loads[0].resolve({ ...newSetupPaper(context), priorClosingDate: '2025-02-28' });
    await loading;
    expect(await session.save()).toBe(false);
    expect(saves).toHaveLength(0);
    expect(session.state.error).toBe('The prior closing date must be before the selected financial year end.');
  });

  it('a failed save keeps the paper and shows the message', async () => {
    const { service, loads, saves } = heldService();
    const session = new SetupSession(service);
    const loading = session.load(context);
    loads[0].resolve(null);
    await loading;
    session.edit((paper) => ({ ...paper, engagementType: 'initial' }));
    const saving = session.save();
    saves[0].answer.reject(toSetupError('SETUP_CONFLICT'));
    expect(await saving).toBe(false);
    expect(session.state.paper?.engagementType).toBe('initial');
    expect(session.state.error).toBe('Another window saved this setup. Reopen it before trying again.');
  });
});

describe('openingSetupService', () => {
  it('outside the shell loads nothing without a call, and codes become sentences', async () => {
    const calls: string[] = [];
    const outside: SetupCommands = { available: false, call: (name) => (calls.push(name), Promise.reject(new TypeError('no bridge'))) };
    expect(await openingSetupService(outside).loadSetup(context)).toBeNull();
    expect(calls).toEqual([]);
    const failing: SetupCommands = { available: true, call: () => Promise.reject('SETUP_CORRUPT') };
    await expect(openingSetupService(failing).loadSetup(context)).rejects.toThrow(
      'The saved setup could not be read. Its file has been preserved for recovery.',
    );
    expect(toSetupError(new Error('something else')).message).toBe('Opening Balance could not complete that step. Please try again.');
  });
});

describe('a damaged stored file', () => {
  /** Commands over a damaged paper (or engagement file), recording each call. */
  function damagedCommands(code: string, backup: string | null, restored: SetupPaper | null) {
    const calls: { name: string; args: unknown }[] = [];
    const commands: SetupCommands = {
      available: true,
      call: (name: string, args?: unknown) => {
        calls.push({ name, args });
        if (name === 'load_opening_balance_setup') return Promise.reject(code);
        if (name === 'describe_opening_balance_setup_damage') {
          const file = code === 'SETUP_CORRUPT' ? '/papers/engagements/Acme-2025-02-28/opening-balance.v1.json' : '/papers/engagements/Acme-2025-02-28/engagement.json';
          return Promise.resolve({ file, backup });
        }
        if (name === 'recover_opening_balance_setup') return Promise.resolve(restored);
        return Promise.reject('SETUP_WRITE_FAILED');
      },
    } as SetupCommands;
    return { commands, calls };
  }
  const stored: SetupPaper = { ...newSetupPaper(context), revision: 4, engagementType: 'initial' };

  it.each([
    [
      'a setup paper with a readable backup',
      'SETUP_CORRUPT',
      '/papers/engagements/Acme-2025-02-28/opening-balance.v1.json.bak',
      [
        'The saved setup could not be read: /papers/engagements/Acme-2025-02-28/opening-balance.v1.json',
        'The backup from the save before it can be read: /papers/engagements/Acme-2025-02-28/opening-balance.v1.json.bak',
      ],
    ],
    ['a setup paper without one', 'SETUP_CORRUPT', null, ['opening-balance.v1.json', 'No backup of it can be read. Start a new setup']],
    [
      "the engagement's own file",
      'SETUP_ENGAGEMENT_DAMAGED',
      null,
      ["This engagement's own file could not be read: /papers/engagements/Acme-2025-02-28/engagement.json", 'reopen this client'],
    ],
  ])('%s is named with its path and the way on', async (_name, code, backup, words) => {
    const { commands } = damagedCommands(code, backup, stored);
    const session = new SetupSession(openingSetupService(commands));
    await session.load(context);
    expect(session.state.paper).toBeNull();
    for (const text of words) expect(session.state.error).toContain(text);
    expect(session.state.error).not.toContain('SETUP_');
    expect(session.state.damage?.backup ?? null).toBe(backup);
    expect(await session.save()).toBe(false);
  });

  it.each([
    [true, 'The backup was restored.', stored],
    [false, 'A new setup was begun.', null],
  ])('a way on (from the backup: %s) asks the program and holds its paper', async (fromBackup, status, reply) => {
    const { commands, calls } = damagedCommands('SETUP_CORRUPT', '/papers/x.bak', reply);
    const session = new SetupSession(openingSetupService(commands));
    await session.load(context);
    expect(await session.recover(fromBackup)).toBe(true);
    expect(calls.at(-1)).toEqual({ name: 'recover_opening_balance_setup', args: { ...context, fromBackup } });
    expect(session.state.paper).toEqual(reply ?? newSetupPaper(context));
    expect(session.state.damage).toBeNull();
    expect(session.state.status).toContain(status);
    expect(session.state.status).toContain('.corrupt');
  });

  it('no backup restored where none reads, and none asked for over an engagement file', async () => {
    for (const [code, backup] of [['SETUP_CORRUPT', null], ['SETUP_ENGAGEMENT_DAMAGED', '/x.bak']] as const) {
      const { commands, calls } = damagedCommands(code, backup, stored);
      const session = new SetupSession(openingSetupService(commands));
      await session.load(context);
      expect(await session.recover(true)).toBe(false);
      expect(calls.map((c) => c.name)).not.toContain('recover_opening_balance_setup');
    }
  });
});
