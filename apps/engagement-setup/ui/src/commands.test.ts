import { workbookBytes, row } from '@ledvik/ui-shared/opening-balance/fixture';
import { describe, expect, it } from 'vitest';
import { createCommands, openingWorkbookService } from './commands';

const args = { root: '/papers', clientName: 'Acme', yearEnd: '2025-02-28' };
const bytes = workbookBytes({ sheets: [{ name: 'TB', rows: row(1, ['Account', 'Balance']) + row(2, ['1000 Cash', 5]) }] });

/** A bridge answering each command from a table, recording every call. */
function fakeBridge(answers: Record<string, (args: Record<string, unknown>) => unknown>) {
  const calls: [string, unknown][] = [];
  return {
    calls,
    bridge: {
      invoke: async (name: string, payload?: unknown) => {
        calls.push([name, payload]);
        const answer = answers[name];
        if (!answer) throw `unknown command ${name}`;
        return answer(payload as Record<string, unknown>);
      },
    },
  };
}

const picked = { token: 'wb-1', basename: 'tb.xlsx', size: bytes.length };

async function message(promise: Promise<unknown>): Promise<string> {
  return promise.then(
    () => 'succeeded',
    (error: Error) => error.message,
  );
}

describe('the opening workbook service', () => {
  it('picks, reads the picked bytes into a workbook and discards through the commands', async () => {
    const { bridge, calls } = fakeBridge({
      pick_opening_balance_workbook: () => picked,
      read_opening_balance_workbook: () => bytes.slice(),
      discard_opening_balance_workbook: () => null,
    });
    const service = openingWorkbookService(createCommands(bridge));
    expect(service.available).toBe(true);
    expect(await service.pick(args)).toEqual(picked);
    const book = await service.read(args, picked, 'priorAuditedClosing', new AbortController().signal);
    expect(book.role).toBe('priorAuditedClosing');
    expect(book.sheets[0].cells.map((c) => c.formatted)).toEqual(['Account', 'Balance', '1000 Cash', '5']);
    await service.discard(picked);
    expect(calls).toEqual([
      ['pick_opening_balance_workbook', args],
      ['read_opening_balance_workbook', { ...args, token: 'wb-1' }],
      ['discard_opening_balance_workbook', { token: 'wb-1' }],
    ]);
  });

  it('gives nothing when the dialog was closed, and a refusal its sentence', async () => {
    const closed = openingWorkbookService(createCommands(fakeBridge({ pick_opening_balance_workbook: () => null }).bridge));
    expect(await closed.pick(args)).toBeNull();
    const refused = openingWorkbookService(
      createCommands(
        fakeBridge({
          pick_opening_balance_workbook: () => {
            throw 'WORKBOOK_UNSUPPORTED_TYPE';
          },
          read_opening_balance_workbook: () => {
            throw 'WORKBOOK_SELECTION_EXPIRED';
          },
          discard_opening_balance_workbook: () => {
            throw 'anything';
          },
        }).bridge,
      ),
    );
    expect(await message(refused.pick(args))).toBe('Choose an .xlsx workbook.');
    expect(await message(refused.read(args, picked, 'priorAuditedClosing', new AbortController().signal))).toBe(
      'The selected workbook is no longer available. Choose it again.',
    );
    await expect(refused.discard(picked)).resolves.toBeUndefined();
  });

  it.each<[string, unknown]>([
    ['one byte short', bytes.slice(1)],
    ['one byte long', Uint8Array.of(...bytes, 0)],
    ['a record', { bytes }],
    ['a list of numbers', [...bytes]],
  ])('reads a reply %s as malformed', async (_name, reply) => {
    const service = openingWorkbookService(createCommands(fakeBridge({ read_opening_balance_workbook: () => reply }).bridge));
    expect(await message(service.read(args, picked, 'clientOpeningComparative', new AbortController().signal))).toBe(
      'That workbook could not be read as an Excel workbook.',
    );
  });

  it('refuses a workbook that lists no worksheet', async () => {
    const chartOnly = workbookBytes({
      sheets: [{ name: 'TB', rows: row(1, ['x']) }],
      replace: { 'xl/workbook.xml': '<workbook><sheets><sheet name="Chart" sheetId="1" r:id="rId9"/></sheets></workbook>' },
    });
    const service = openingWorkbookService(createCommands(fakeBridge({ read_opening_balance_workbook: () => chartOnly }).bridge));
    const shortPick = { ...picked, size: chartOnly.length };
    expect(await message(service.read(args, shortPick, 'priorAuditedClosing', new AbortController().signal))).toBe('The workbook has no sheets to review.');
  });

  it('refuses outside the desktop shell, and a fired signal before any call', async () => {
    const outside = openingWorkbookService(createCommands(undefined));
    expect(outside.available).toBe(false);
    expect(await message(outside.pick(args))).toBe('Open the desktop app to choose a workbook.');
    expect(await message(outside.read(args, picked, 'priorAuditedClosing', new AbortController().signal))).toBe('Open the desktop app to read a workbook.');
    await expect(outside.discard(picked)).resolves.toBeUndefined();
    const { bridge, calls } = fakeBridge({ read_opening_balance_workbook: () => bytes.slice() });
    const inside = openingWorkbookService(createCommands(bridge));
    expect(await message(inside.read(args, picked, 'priorAuditedClosing', AbortSignal.abort()))).toBe('Workbook import cancelled.');
    expect(calls).toEqual([]);
  });
});
