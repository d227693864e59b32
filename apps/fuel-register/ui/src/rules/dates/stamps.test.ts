import { describe, expect, it } from 'vitest';
import { stampText } from './stamps';

describe('a recorded moment as shown', () => {
  it.each([
    ['a UTC stamp in Johannesburg', '2027-01-03T01:39:07.750Z', 'Africa/Johannesburg', '03 Jan 2027, 03:39'],
    ['a UTC stamp in UTC', '2026-07-20T08:00:00.000Z', 'UTC', '20 Jul 2026, 08:00'],
    ['a text that is not a time', 'yesterday', 'UTC', 'yesterday'],
    ['an empty text', '', 'UTC', ''],
  ])('%s', (_, stamp, zone, shown) => {
    expect(stampText(stamp, zone)).toBe(shown);
  });
});
