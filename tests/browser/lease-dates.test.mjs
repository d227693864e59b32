// The dates a lease may carry, through the real program: the lease form
// refuses a start date before 1900 on the field, in words naming the field
// and the range, and the take-on import refuses a workbook row whose lease
// starts 124,000 years back, writing nothing.

import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';
import { invokeFrom, isolatedEnvironment, startProgram } from './harness.mjs';
import { typeNewLease } from './lease-helpers.mjs';

const farApart = fileURLToPath(new URL('../../apps/lease-schedules/src/import/fuzz-corpus/lease_import/dates-far-apart.xlsx', import.meta.url));

describe('lease dates', () => {
  const isolation = isolatedEnvironment();
  const data = join(isolation.env.LOCALAPPDATA, 'com.ledvik.leaseschedules');
  let app;
  after(async () => {
    await app?.stop();
    isolation.cleanup();
  });

  it('the form refuses a start date before 1900 on its field', async () => {
    app = await startProgram({ program: 'ledvik_lease_schedules', isolation });
    const { page } = app;
    await page.setViewportSize({ width: 1400, height: 900 });
    await page.getByRole('button', { name: /^01 Default Entity/ }).click();
    const form = await typeNewLease(page, { number: 'Old-001', start: '31/12/1899' });
    const start = form.getByLabel('Start date', { exact: true });
    await form.locator('output#contract-end-date', { hasText: '30/12/1901' }).waitFor();
    await page.getByRole('button', { name: 'Compile', exact: true }).click();
    const summary = page.getByRole('alert', { name: 'This lease needs attention' });
    await summary.getByText('Start date must be between 1900-01-01 and 2199-12-31.').first().waitFor();
    await page.waitForFunction(() => document.activeElement?.id === 'start-date');

    // A day later the same lease compiles.
    await start.fill('01/01/1900');
    await start.press('Enter');
    await page.getByRole('button', { name: 'Compile', exact: true }).click();
    await page.getByRole('status').filter({ hasText: 'Calculations updated · Old-001 · Current' }).waitFor();
    assert.equal(existsSync(join(data, 'lease_register.json')), false);
  });

  it('the take-on import refuses a row starting 124,000 years back and writes nothing', async () => {
    const { page } = app;
    const companies = await invokeFrom(page, 'get_companies', {});
    assert.equal(companies.ok, true);
    // The workbook goes raw beside the request, never as a list of numbers.
    const workbook = readFileSync(farApart);
    const sent = [];
    const watch = (request) => {
      if (request.method() === 'POST') sent.push({ headers: request.headers(), body: request.postData() ?? '' });
    };
    page.on('request', watch);
    const answer = await page.evaluate(
      ([activeCompanyId, bytes]) =>
        window.__LEDVIK__
          .invoke('import_leases', {
            request: { activeCompanyId },
            'request.xlsxContent': new Uint8Array(bytes),
            [Symbol.for('ledvik.bytesArgument')]: 'request.xlsxContent',
          })
          .then((value) => ({ ok: true, value }), (error) => ({ ok: false, error })),
      [companies.value.activeCompanyId, [...workbook]],
    );
    page.off('request', watch);
    assert.equal(answer.ok, false);
    assert.match(JSON.stringify(answer.error), /Row 2: start_date must be between 1900-01-01 and 2199-12-31\./);
    const calls = sent.filter(({ headers }) => headers['x-ledvik-command'] === 'import_leases');
    assert.equal(calls.length, 1);
    assert.equal(calls[0].headers['content-type'], 'application/octet-stream');
    const [trailer, key] = calls[0].headers['x-ledvik-args'].split(' ');
    assert.equal(decodeURIComponent(key), 'request.xlsxContent');
    assert.ok(Number(trailer) < 100, 'only the request, not the workbook, goes as JSON');
    assert.equal(sent.some(({ body }) => body.includes('xlsxContent')), false);
    assert.equal(existsSync(join(data, 'lease_register.json')), false);
  });
});
