import { describe, expect, it } from 'vitest';
import { refusalHold, withRefusal } from './refusals';

describe('a save held by date fields showing a refusal', () => {
  it('names each field to correct, in the order they refused', () => {
    let refused: string[] = [];
    const steps: Array<[string, string | null, string | null]> = [
      ['Prepared on', 'There is no 31/02 in 2025.', 'Correct "Prepared on" first: nothing is saved while a date field shows a date it refused.'],
      ['Reviewed on', 'There is no month 13.', 'Correct "Prepared on" and "Reviewed on" first: nothing is saved while a date field shows a date it refused.'],
      ['Conclusion date', 'Please enter the date as dd/mm/yyyy.', 'Correct "Prepared on", "Reviewed on" and "Conclusion date" first: nothing is saved while a date field shows a date it refused.'],
      ['Prepared on', 'There is no 30/02 in 2025.', 'Correct "Prepared on", "Reviewed on" and "Conclusion date" first: nothing is saved while a date field shows a date it refused.'],
      ['Reviewed on', null, 'Correct "Prepared on" and "Conclusion date" first: nothing is saved while a date field shows a date it refused.'],
      ['Prepared on', null, 'Correct "Conclusion date" first: nothing is saved while a date field shows a date it refused.'],
      ['Conclusion date', null, null],
    ];
    for (const [label, problem, hold] of steps) {
      refused = withRefusal(refused, label, problem);
      expect(refusalHold(refused), `${label}: ${problem}`).toBe(hold);
    }
  });

  it('keeps the same list when nothing changes, so the screen draws nothing again', () => {
    const refused = ['Confirmation date'];
    expect(withRefusal(refused, 'Confirmation date', 'There is no 31/02 in 2025.')).toBe(refused);
    expect(withRefusal(refused, 'Review date', null)).toBe(refused);
  });
});
