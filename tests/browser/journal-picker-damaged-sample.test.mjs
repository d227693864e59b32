// The journal picker meets a damaged journal sample of its client as the
// engagement opens: it names the file and why, keeps a copy of it byte for
// byte, and never saves over it without the user's say.

import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { isolatedEnvironment, startProgram } from './harness.mjs';

const damages = [
  ['cut short', '{\n  "engagement": {\n    "entityName": "Ac', 'It is not whole JSON text: it may have been cut short or written over.'],
  ['null', 'null', 'It holds null rather than a journal sample.'],
  ['a list', '[{"schema":"ledvik.journalSample.v1"}]', 'It holds a list rather than a journal sample.'],
  [
    'the wrong shape',
    '{"schema":"ledvik.journalSample.v1","engagement":"Acme"}',
    'Its engagement does not give the entity name and year end as a journal sample does.',
  ],
  [
    "another program's file",
    '{"schema":"ledvik.recordsReview.paper.v1"}',
    'It is another kind of file (its schema is "ledvik.recordsReview.paper.v1"), not a journal sample.',
  ],
];

describe('journal picker with a damaged journal sample', () => {
  for (const [what, bytes, reason] of damages) {
    it(`names and keeps a sample that is ${what}, and saves nothing over it unasked`, async () => {
      const iso = isolatedEnvironment();
      const papers = join(iso.root, 'papers');
      const folder = join(papers, 'engagements', 'Acme-2025-02-28');
      mkdirSync(folder, { recursive: true });
      writeFileSync(join(folder, 'engagement.json'), JSON.stringify({ clientName: 'Acme', yearEnd: '2025-02-28' }));
      const packet = join(folder, 'journal-sample.v1.json');
      const copy = `${packet}.corrupt`;
      writeFileSync(packet, bytes);
      writeFileSync(join(folder, 'journal-sample.xlsx'), 'earlier workbook');
      const env = { LEDVIK_PAPERS_ROOT: papers, LEDVIK_ENGAGEMENT_CLIENT: 'Acme', LEDVIK_ENGAGEMENT_YEAR_END: '2025-02-28' };
      Object.assign(iso.env, env);
      const app = await startProgram({ program: 'ledvik_journal_picker', env, isolation: iso });
      try {
        const { page } = app;
        const notice = page.getByRole('alert').filter({ hasText: 'does not read as a journal sample' });
        await notice.waitFor();
        const text = await notice.textContent();
        assert.ok(text.includes(packet), text);
        assert.ok(text.includes(reason), text);
        assert.ok(text.includes(`a copy was kept as ${copy}`), text);
        await page.getByRole('checkbox', { name: 'Replace the damaged sample when I export' }).waitFor();
        assert.equal(readFileSync(packet, 'utf8'), bytes);
        assert.equal(readFileSync(copy, 'utf8'), bytes);

        const sample = JSON.stringify({ engagement: { entityName: 'Acme', yearEnd: '2025-02-28' }, schema: 'ledvik.journalSample.v1' });
        const refused = await app.invoke('save_sample_to_engagement', { xlsxBytes: [80, 75, 3, 4], json: sample, clientName: 'Acme', yearEnd: '2025-02-28' });
        assert.equal(refused.ok, false);
        assert.equal(refused.error.code, 'SAMPLE_DAMAGED');
        assert.equal(readFileSync(packet, 'utf8'), bytes);
        assert.equal(readFileSync(join(folder, 'journal-sample.xlsx'), 'utf8'), 'earlier workbook');

        const replaced = await app.invoke('save_sample_to_engagement', {
          xlsxBytes: [80, 75, 3, 4],
          json: sample,
          clientName: 'Acme',
          yearEnd: '2025-02-28',
          replaceDamaged: true,
        });
        assert.equal(replaced.ok, true, JSON.stringify(replaced));
        assert.equal(JSON.parse(readFileSync(packet, 'utf8')).schema, 'ledvik.journalSample.v1');
        assert.equal(readFileSync(copy, 'utf8'), bytes);
      } finally {
        await app.stop();
        iso.cleanup();
      }
    });
  }
});
