import { describe, expect, it } from 'vitest';
import { generalLines, greetingKey, pickGreeting, watchDate, weekdayLines, type Preferences } from './greeting';
import { applyAvailability, browserOnlyText, initialAvailability, launchErrorText, vatTileAvailability, type Status } from './tiles';
import { dismissWizard, moveStep, stepButtons, wizardKey, wizardShows, wizardSteps } from './wizard';

function memory(initial: Record<string, string> = {}): Preferences & { data: Record<string, string> } {
  const data = { ...initial };
  return { data, get: (k) => data[k] ?? null, set: (k, v) => void (data[k] = v) };
}

describe('greetings', () => {
  it('never repeats the last one and keeps weekday lines to the day', () => {
    const prefs = memory();
    let seed = 7;
    const random = () => ((seed = (seed * 16807) % 2147483647) / 2147483647);
    for (let i = 0; i < 400; ++i) {
      const now = new Date(2025, 0, 5 + (i % 7), 9);
      const last = prefs.get(greetingKey);
      const pick = pickGreeting(now, prefs, random);
      expect(pick).not.toBe(last);
      expect(prefs.get(greetingKey)).toBe(pick);
      if (!generalLines.includes(pick)) expect(weekdayLines[now.getDay()]).toContain(pick);
    }
  });

  it('takes the weekday list below 0.4 and the general list otherwise', () => {
    const monday = new Date(2025, 0, 6, 9);
    const first = [0.39, 0];
    expect(pickGreeting(monday, memory(), () => first.shift()!)).toBe('Happy Monday.');
    const seq = [0.4, 0];
    expect(pickGreeting(monday, memory(), () => seq.shift()!)).toBe('Welcome back.');
    // The last greeting is taken out of the list before the pick.
    const again = [0.1, 0];
    expect(pickGreeting(monday, memory({ [greetingKey]: 'Happy Monday.' }), () => again.shift()!)).toBe('Fresh Monday.');
  });

  it('picks a new greeting within a minute of a new day, and on focus', () => {
    let now = new Date(2025, 0, 6, 23, 59, 30, 250);
    const timers: { run: () => void; ms: number }[] = [];
    const days: Date[] = [];
    let poke = () => {};
    const stop = watchDate(
      { now: () => now, setTimeout: (run, ms) => timers.push({ run, ms }), clearTimeout: () => {} },
      (d) => days.push(d),
      (check) => ((poke = check), () => {}),
    );
    expect(timers.at(-1)!.ms).toBe(60000 - 30250);
    now = new Date(2025, 0, 7, 0, 0, 0, 5);
    timers.at(-1)!.run();
    expect(days).toHaveLength(1);
    expect(timers.at(-1)!.ms).toBe(60000 - 5);
    now = new Date(2025, 0, 8, 7, 0, 0, 0);
    poke();
    expect(days).toHaveLength(2);
    stop();
  });
});

describe('the VAT tile', () => {
  const cases: [Status, string | null, Status, string | null, Status, string | null][] = [
    ['available', null, 'unavailable', 'b', 'available', null],
    ['unavailable', 'a', 'available', null, 'available', null],
    ['checking', null, 'unavailable', 'b', 'checking', null],
    ['unavailable', 'a', 'unavailable', 'b', 'unavailable', 'a'],
    ['unavailable', null, 'unavailable', 'b', 'unavailable', 'b'],
    ['unavailable', null, 'unavailable', null, 'unavailable', 'VAT Desk tools are not installed.'],
    ['unknown', null, 'unavailable', 'b', 'unknown', null],
    ['unknown', null, 'unknown', null, 'unknown', null],
  ];
  it.each(cases)('vat %s (%s), diesel %s (%s) → %s (%s)', (vs, vr, ds, dr, status, reason) => {
    const map = initialAvailability();
    map.launch_vat = { status: vs, reason: vr };
    map.launch_diesel = { status: ds, reason: dr };
    expect(vatTileAvailability(map)).toEqual({ status, reason });
  });

  it('takes only launch commands from the reply and leaves unlisted ones checking', () => {
    const map = applyAvailability(initialAvailability(), [
      { command: 'launch_vat', available: false, reason: 'gone' },
      { command: 'launch_audit_suite', available: true, reason: null },
    ]);
    expect(map.launch_vat).toEqual({ status: 'unavailable', reason: 'gone' });
    expect(map.launch_lease.status).toBe('checking');
    expect('launch_audit_suite' in map).toBe(false);
  });

  it('words a failed launch by its kind', () => {
    expect(launchErrorText(new TypeError('x'), 'fb', false)).toBe(browserOnlyText);
    expect(launchErrorText(new TypeError('x'), 'fb', true)).toBe('x');
    expect(launchErrorText('Failed to launch VAT Desk: Exec format error', 'fb', true)).toBe(
      'Failed to launch VAT Desk: Exec format error',
    );
    expect(launchErrorText({ code: 1 }, 'Failed to launch VAT Desk.', true)).toBe('Failed to launch VAT Desk.');
  });
});

describe('the welcome wizard', () => {
  it('walks four steps and remembers its dismissal', () => {
    expect(wizardSteps).toHaveLength(4);
    expect(stepButtons(0)).toEqual(['Next']);
    expect(stepButtons(1)).toEqual(['Back', 'Next']);
    expect(stepButtons(3)).toEqual(['Back', 'Get started']);
    expect(moveStep(0, -1)).toBe(0);
    expect(moveStep(3, 1)).toBe(3);
    const prefs = memory();
    expect(wizardShows(prefs)).toBe(true);
    dismissWizard(prefs);
    expect(prefs.data[wizardKey]).toBe('1');
    expect(wizardShows(prefs)).toBe(false);
    expect(wizardShows(memory({ [wizardKey]: 'yes' }))).toBe(true);
  });
});
