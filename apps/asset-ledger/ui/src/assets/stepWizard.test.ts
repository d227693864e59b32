import { describe, expect, it } from 'vitest';
import { wizardSteps } from './StepWizard';

describe('the wizard step buttons', () => {
  it('tick the steps before the current one unless one of their fields fails', () => {
    const steps = wizardSteps(['a', 'b', 'c', 'd'], 'c', (s) => s.toUpperCase(), (s) => s === 'b');
    expect(steps).toEqual([
      { id: 'a', label: 'A', done: true },
      { id: 'b', label: 'B', done: false },
      { id: 'c', label: 'C', done: false },
      { id: 'd', label: 'D', done: false },
    ]);
  });
});
