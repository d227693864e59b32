// The lease program's main screens as a user reads them, through the real
// program: the first-lease introduction as a modal over the form, "Set entity
// prime" from the form to the entity prime screen and back with the rate
// applied (a pasted history refused with why its date was refused on the
// way), a compile answer dropped after an edit, the header after the save,
// the register laid out with its result in words
// and the audit pack's saved place, and on every screen: no raw codes, no
// words run together, the fonts loaded and no request answered 404.

import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, describe, it } from 'node:test';
import { invokeFrom, isolatedEnvironment, startProgram } from './harness.mjs';
import { routeCommands } from './command-routes.mjs';


// Codes of the records that a screen must never show as they stand.
const rawCodes = /\b(verifiedCurrent|missingResult|inputChanged|contextChanged|legacyUnverified|fullIfrs|ifrsSme|levelWithExceptions|incrementalBorrowing|implicitCalculated|implicitContract|floatingRateChange|cpiIndexEscalation|undefined|NaN|\[object Object\])\b/;

/**
 * What the page shows that a user could not read: a raw code in its visible
 * text, and pairs of neighbouring inline elements on one line whose texts
 * touch with nothing between them ("Total active leases2Contracts").
 */
async function unreadable(page) {
  return page.evaluate((codes) => {
    const visible = (e) => {
      const r = e.getBoundingClientRect();
      const style = getComputedStyle(e);
      return r.width > 0 && r.height > 0 && style.visibility !== 'hidden';
    };
    const text = document.body.innerText;
    const code = new RegExp(codes).exec(text);
    const touching = [];
    for (const parent of document.body.querySelectorAll('*')) {
      if (!visible(parent)) continue;
      const nodes = [...parent.childNodes].filter((n) => n.nodeType === 1 || (n.nodeType === 3 && n.textContent !== ''));
      for (let i = 0; i + 1 < nodes.length; i += 1) {
        const [a, b] = [nodes[i], nodes[i + 1]];
        if (a.nodeType !== 1 || b.nodeType !== 1 || !visible(a) || !visible(b)) continue;
        const [ta, tb] = [a.innerText?.trim() ?? '', b.innerText?.trim() ?? ''];
        if (ta === '' || tb === '' || /[\s(\[–—·/:-]$/.test(a.innerText) || /^[\s)\].,;:–—·%/-]/.test(b.innerText)) continue;
        const inline = (e) => getComputedStyle(e).display.startsWith('inline') && !['BUTTON', 'INPUT', 'SELECT', 'TEXTAREA'].includes(e.tagName);
        if (!inline(a) || !inline(b)) continue;
        const [ra, rb] = [a.getClientRects(), b.getClientRects()];
        const last = ra[ra.length - 1];
        const first = rb[0];
        if (!last || !first) continue;
        const sameLine = Math.abs(last.top - first.top) < 4;
        if (sameLine && first.left - last.right < 2) touching.push(`${ta.slice(-30)}|${tb.slice(0, 30)}`);
      }
    }
    return { code: code ? code[0] : null, touching };
  }, rawCodes.source);
}

/** The page's font faces that were asked for and did not load, and whether the body's face is ready. */
async function fontState(page) {
  return page.evaluate(async () => {
    await document.fonts.ready;
    const faces = [...document.fonts];
    return {
      failed: faces.filter((f) => f.status === 'error').map((f) => f.family),
      sans: document.fonts.check('16px "Source Sans 3"'),
      loadedSans: faces.some((f) => f.family.replace(/"/g, '') === 'Source Sans 3' && f.status === 'loaded'),
    };
  });
}

async function readable(page, screen) {
  const found = await unreadable(page);
  assert.equal(found.code, null, `${screen}: raw code on screen`);
  assert.deepEqual(found.touching, [], `${screen}: words run together`);
  const fonts = await fontState(page);
  assert.deepEqual(fonts.failed, [], `${screen}: fonts that did not load`);
  assert.equal(fonts.loadedSans, true, `${screen}: the text face is loaded`);
}

/** Each visible point of the element's box is the element's own (nothing paints over it). */
async function coversItsBox(locator) {
  return locator.evaluate((dialog) => {
    const r = dialog.getBoundingClientRect();
    const misses = [];
    for (const fx of [0.1, 0.3, 0.5, 0.7, 0.9]) {
      for (const fy of [0.1, 0.3, 0.5, 0.7, 0.9]) {
        const x = r.left + r.width * fx;
        const y = r.top + Math.min(r.height, window.innerHeight - r.top) * fy;
        const hit = document.elementFromPoint(x, y);
        if (!hit || !dialog.contains(hit)) misses.push(`${Math.round(x)},${Math.round(y)}: ${hit?.tagName ?? 'none'}.${hit?.className ?? ''}`);
      }
    }
    return misses;
  });
}

describe('lease program screens', () => {
  const isolation = isolatedEnvironment();
  const data = join(isolation.env.LOCALAPPDATA, 'com.ledvik.leaseschedules');
  const pack = join(isolation.env.HOME, 'exports', 'audit-pack.xlsx');
  const trail = join(isolation.env.HOME, 'exports', 'trail.csv');
  mkdirSync(data, { recursive: true });
  // An entity with no entity prime saved yet.
  writeFileSync(
    join(data, 'ledvik_workspace.json'),
    JSON.stringify({
      schemaVersion: 1,
      activeCompanyId: 'company-1',
      companies: [{ id: 'company-1', name: 'Acme', accountingFramework: 'fullIfrs', financialYearEndMonth: 2, entityPrimeHistory: [] }],
      auditLog: [],
    }),
  );
  let app;
  const notFound = [];
  after(async () => {
    await app?.stop();
    isolation.cleanup();
  });

  it('opens on the picker and reads cleanly, with nothing answered 404', async () => {
    app = await startProgram({ program: 'ledvik_lease_schedules', isolation, dialogAnswers: [pack, trail] });
    const { page } = app;
    await page.setViewportSize({ width: 1400, height: 900 });
    page.on('response', (response) => {
      if (response.status() === 404) notFound.push(new URL(response.url()).pathname);
    });
    // Everything the page asks for from its start on.
    await page.reload();
    await page.getByRole('button', { name: /^01 Acme/ }).waitFor();
    await readable(page, 'entity picker');
  });

  it('shows the first-lease introduction as a modal over the form', async () => {
    const { page } = app;
    await page.getByRole('button', { name: /^01 Acme/ }).click();
    await page.getByRole('heading', { name: 'Lease Register' }).waitFor();
    await page.getByRole('button', { name: 'Add lease' }).click();
    const intro = page.getByRole('dialog', { name: 'We know this looks like a lot. Let us break it down.' });
    await intro.waitFor();
    assert.deepEqual(await coversItsBox(intro), []);
    // The page behind takes no pointer and no focus.
    assert.equal(await page.evaluate(() => document.getElementById('root').inert), true);
    for (const backwards of [false, true]) {
      for (let n = 0; n < 6; n += 1) {
        await page.keyboard.press(backwards ? 'Shift+Tab' : 'Tab');
        assert.equal(await intro.evaluate((d) => d.contains(document.activeElement) && document.activeElement !== d), true, `Tab ${n + 1}`);
      }
    }
    await readable(page, 'introduction');
    await page.keyboard.press('Escape');
    await intro.waitFor({ state: 'detached' });
    assert.equal(await page.evaluate(() => document.getElementById('root').inert), false);
    await page.getByRole('form', { name: 'Lease input' }).waitFor();
  });

  it('opens the entity prime screen from the form and comes back with the rate applied', async () => {
    const { page } = app;
    const form = page.getByRole('form', { name: 'Lease input' });
    const start = form.getByLabel('Start date', { exact: true });
    await start.fill('31/01/2024');
    await start.press('Enter');
    await form.getByText('Set entity prime first. Enter the rate and effective date, then this lease can follow it.').waitFor();
    await form.locator('output#applied-rate', { hasText: 'Set entity prime to fill the applied rate.' }).waitFor();
    await form.getByRole('button', { name: 'Set entity prime' }).click();
    const panel = page.getByRole('dialog', { name: 'Entity prime' });
    await panel.getByText('Acme · Interest rates').waitFor();
    await readable(page, 'entity prime');

    // A pasted line is refused, and the screen says why its date was.
    const paste = panel.getByLabel('Paste dated history');
    const line = (n) => `Line ${n}: use a date and one rate, for example 31/01/2025 11.00%. Nothing has been saved.`;
    for (const [text, n, reason] of [
      ['31 Sept 2023 11%', 1, 'The published history date is incomplete.'],
      ['01/01/2023 10.5%\n31/02/2023 11%', 2, 'Enter a valid effective date.'],
    ]) {
      await paste.fill(text);
      await panel.getByRole('button', { name: 'Use pasted history' }).click();
      const refusal = panel.getByRole('alert').filter({ hasText: line(n) });
      await refusal.waitFor();
      await refusal.getByText(reason, { exact: true }).waitFor();
    }
    await paste.fill('01/01/2024 11.00%');
    await panel.getByRole('button', { name: 'Use pasted history' }).click();
    assert.equal(await panel.getByRole('alert').count(), 0);
    await panel.getByRole('button', { name: 'Review followers' }).click();
    await panel.getByText('No leases currently follow entity prime.').waitFor();
    await panel.getByRole('button', { name: 'Confirm' }).click();
    await panel.getByText(/^Entity prime saved at 11(\.00)?% as at 01\/01\/2024\.$/).waitFor();
    await panel.getByRole('button', { name: 'Done' }).click();
    await panel.waitFor({ state: 'detached' });

    // Back on the same draft, which now follows the saved prime.
    assert.equal(await start.inputValue(), '31/01/2024');
    await form.locator('output#applied-rate', { hasText: /^11\.00% \(11\.00% \+ 0\.00% at start\)$/ }).waitFor();
    assert.equal(await form.getByRole('button', { name: 'Set entity prime' }).count(), 0);
    const workspace = JSON.parse(readFileSync(join(data, 'ledvik_workspace.json'), 'utf8'));
    assert.equal(workspace.companies[0].entityPrimePercent, 11);
    assert.equal(workspace.companies[0].entityPrimeAsAt, '2024-01-01');
  });

  it('drops a compile answer that an edit overtook, and names the saved lease "Edit lease"', async () => {
    const { page } = app;
    const form = page.getByRole('form', { name: 'Lease input' });
    await form.getByLabel('Lease number', { exact: true }).fill('Veh-101');
    await form.getByLabel('Provider / lessor', { exact: true }).fill('Wesbank');
    await form.getByLabel('Lease term (months)', { exact: true }).fill('24');
    await form.getByRole('radio', { name: 'No, ownership does not transfer' }).check();
    const payment = form.getByLabel('Payment on start of the lease (VAT exclusive)', { exact: true });
    await payment.fill('5000');
    await payment.press('Enter');

    // The first compile's answer is held until the draft has moved on (its
    // lease number changed); every status line the page shows is recorded.
    await page.evaluate(() => {
      window.__statuses = [];
      new MutationObserver(() => {
        for (const e of document.querySelectorAll('[role=status]')) window.__statuses.push(e.textContent);
      }).observe(document.body, { subtree: true, childList: true, characterData: true });
    });
    let release;
    const held = new Promise((resolve) => (release = resolve));
    let answered;
    const firstAnswered = new Promise((resolve) => (answered = resolve));
    let seen = 0;
    await routeCommands(page, async (route, name) => {
      if (name !== 'compile_lease' || seen++ > 0) return route.continue();
      await held;
      await route.fulfill({ response: await route.fetch() });
      answered();
    });
    await page.getByRole('button', { name: 'Compile', exact: true }).click();
    await page.getByRole('button', { name: 'Compiling…' }).waitFor();
    await form.getByLabel('Lease number', { exact: true }).fill('Veh-102');
    await page.getByRole('button', { name: 'Compile', exact: true }).waitFor();
    release();
    await firstAnswered;
    // The next compile is answered after the held one, in order.
    await page.getByRole('button', { name: 'Compile', exact: true }).click();
    await page.getByRole('status').filter({ hasText: 'Calculations updated · Veh-102 · Current' }).waitFor();
    assert.equal(seen, 2);
    const statuses = await page.evaluate(() => window.__statuses);
    assert.ok(statuses.some((t) => t.includes('Veh-102')));
    assert.equal(statuses.filter((t) => t.includes('Veh-101')).length, 0, 'the overtaken answer was shown');
    await page.unrouteAll({ behavior: 'wait' });

    assert.equal(await page.getByRole('heading', { level: 1, name: 'New lease' }).count(), 1);
    await page.getByRole('button', { name: 'Save Lease' }).click();
    await page.getByText('Lease saved to the local register.').waitFor();
    await page.getByText('Saved result:').getByText('Verified saved calculation').waitFor();
    await page.getByRole('heading', { level: 1, name: 'Edit lease' }).waitFor();
    assert.equal(await page.getByRole('heading', { level: 1, name: 'New lease' }).count(), 0);
    await page.getByRole('region', { name: 'Edit lease' }).waitFor();
    await readable(page, 'lease detail');
  });

  it('lays the register out as the lease screens are, the result in words', async () => {
    const { page } = app;
    await page.getByRole('button', { name: 'Cancel', exact: true }).click();
    const register = page.getByRole('region', { name: 'Lease Register' });
    const row = register.locator('table.lease-register__table tbody tr');
    assert.equal(await row.count(), 1);
    const cells = await row.first().locator('td').allInnerTexts();
    assert.equal(cells[0], 'Veh-102');
    assert.equal(cells[5], 'Verified saved calculation');
    // The entity's line and its prime button stand inside the page's frame, under its heading's row.
    const frame = await register.boundingBox();
    for (const inside of [register.getByText('Acme', { exact: true }).first(), register.getByRole('button', { name: 'Prime 11.00%' })]) {
      const box = await inside.boundingBox();
      assert.ok(box.x >= frame.x && box.x + box.width <= frame.x + frame.width, 'inside the frame');
    }
    // Each tile reads label, figure and note on lines of their own.
    const tiles = register.locator('.lease-tile:has(strong)');
    await register.locator('.lease-tile', { hasText: 'Lease liability (included)' }).waitFor();
    assert.ok((await tiles.count()) >= 3);
    for (let i = 0; i < (await tiles.count()); i += 1) {
      const parts = tiles.nth(i).locator(':scope > *');
      const boxes = [];
      for (let n = 0; n < (await parts.count()); n += 1) boxes.push(await parts.nth(n).boundingBox());
      for (let n = 1; n < boxes.length; n += 1) assert.ok(boxes[n].y >= boxes[n - 1].y + boxes[n - 1].height - 1, `tile ${i} part ${n} below the one before`);
    }
    await readable(page, 'register');
    // The page as it reads, kept where LEDVIK_SHOTS_DIR names (else in the test's home).
    const shots = process.env.LEDVIK_SHOTS_DIR ?? join(isolation.env.HOME, 'shots');
    mkdirSync(shots, { recursive: true });
    await page.screenshot({ path: join(shots, 'lease-register.png'), fullPage: true });

    // The audit pack says where it was saved.
    await register.getByRole('button', { name: 'Export Excel' }).click();
    await register.getByRole('status').filter({ hasText: `Excel saved to ${pack}` }).waitFor();
    assert.ok(readFileSync(pack).subarray(0, 2).equals(Buffer.from('PK')));

    await register.getByRole('tab', { name: 'Consolidated Disclosures' }).click();
    await register.getByRole('heading', { name: 'Combined lease disclosure' }).waitFor();
    await register.getByText('Lease liability movement').waitFor();
    await readable(page, 'combined disclosure');
  });

  it('reads cleanly on the audit screens, and saves the audit trail without a suggested name', async () => {
    const { page } = app;
    await page.getByRole('button', { name: 'Audit Trail' }).click();
    await page.getByRole('heading', { name: 'Audit trail' }).waitFor();
    await readable(page, 'audit trail');
    await page.getByRole('dialog', { name: 'Audit trail' }).getByRole('button', { name: 'Close' }).click();
    await page.getByRole('button', { name: 'System Audit Log' }).click();
    await page.getByRole('heading', { level: 1, name: 'System Audit Log' }).waitFor();
    await readable(page, 'system audit log');

    const saved = await invokeFrom(page, 'export_audit_trail_csv', { contents: 'Date,Lease Reference,Event Type,Actor' });
    assert.deepEqual(saved, { ok: true, value: trail });
    assert.equal(readFileSync(trail, 'utf8'), '\uFEFFDate,Lease Reference,Event Type,Actor');
    const asked = app.dialogRequests().at(-1);
    assert.match(JSON.stringify(asked), /Audit_Trail\.csv/);
    assert.equal(existsSync(trail), true);
    assert.deepEqual(notFound, []);
  });
});
