import { describe, expect, it } from 'vitest';
import { guardStep, heldGuard, readSidebarCollapsed, type GuardInput, type SwitchGuard } from './frameState';

const run = (inputs: GuardInput[], start: SwitchGuard = heldGuard) => {
  let guard = start;
  const steps = inputs.map((input) => {
    const step = guardStep(guard, input);
    guard = step.guard;
    return step;
  });
  return { guard, steps };
};
const left = { kind: 'press', onButton: false, mainButton: true } as const;
const right = { kind: 'press', onButton: false, mainButton: false } as const;
const click = { kind: 'click' } as const;

describe('Switch register', () => {
  it('does nothing while held and swallows presses, keys and clicks on itself', () => {
    const { guard, steps } = run([{ kind: 'press', onButton: true, mainButton: true }, { kind: 'key', onButton: true, key: 'Enter' }, click]);
    expect(guard).toEqual(heldGuard);
    expect(steps.map((s) => [s.swallow, s.close])).toEqual([
      [true, false],
      [true, false],
      [true, false],
    ]);
  });

  it('is not released by a right click elsewhere, but by a left click or any key', () => {
    expect(run([right]).guard.held).toBe(true);
    expect(run([left]).guard.held).toBe(false);
    expect(run([{ kind: 'key', onButton: false, key: 'a' }]).guard.held).toBe(false);
  });

  it('arms on the first click, closes on the second', () => {
    const { steps } = run([left, click, click]);
    expect(steps[1]!.guard).toEqual({ held: false, armed: true });
    expect(steps[2]!.close).toBe(true);
  });

  it('disarms on Escape or a press elsewhere', () => {
    expect(run([left, click, { kind: 'key', onButton: true, key: 'Escape' }]).guard.armed).toBe(false);
    expect(run([left, click, { kind: 'key', onButton: false, key: 'Escape' }]).guard.armed).toBe(false);
    expect(run([left, click, right]).guard).toEqual({ held: false, armed: false });
    expect(run([left, click, right, click]).steps[3]!.close).toBe(false);
  });
});

describe('the sidebar flag', () => {
  it.each([
    ['1', true],
    ['true', true],
    ['0', false],
    ['false', false],
    ['x', false],
    [null, false],
  ])('%j reads as collapsed %s', (stored, collapsed) => {
    expect(readSidebarCollapsed(stored)).toBe(collapsed);
  });
});
