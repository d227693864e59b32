import { describe, expect, it } from 'vitest';
import { describeLaunchTarget } from './launchTarget';

describe('describeLaunchTarget', () => {
  it('says whom the window works for', () => {
    const cases = [
      { target: null, text: 'Looking for the client…' },
      { target: { clientName: 'Acme', yearEnd: '2025-02-28' }, text: 'Working for Acme, year end 2025-02-28.' },
      { target: { clientName: 'Acme', yearEnd: null }, text: 'Working for Acme; no year end was handed over.' },
      {
        target: { clientName: null, yearEnd: '2025-02-28' },
        text: 'No client was handed over. Start Ledger Tidy from Engagement Setup to work for a client.',
      },
    ];
    for (const c of cases) expect(describeLaunchTarget(c.target), JSON.stringify(c.target)).toBe(c.text);
  });
});
