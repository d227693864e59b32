// The disclosure checklist window of the workpapers program in Chromium,
// over a scratch papers root and data folder with scripted save dialogs:
// the file question, the basis form, the framework conflict, the firm
// checklist's preview, install and roll-back, the exports read back, and the
// answers, screeners, findings and sign-off of the paper commands.

import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import ExcelJS from 'exceljs';
import { buildUi, engagementOf, isolatedEnvironment, launchChromium, serveFolder, startProgram } from './harness.mjs';
import { rmSync } from 'node:fs';

const program = 'ledvik_workpapers';
const kind = { LEDVIK_STATEMENT_KIND: 'disclosure-checklist' };

function scratch() {
  const iso = isolatedEnvironment();
  const papers = join(iso.root, 'papers');
  Object.assign(iso.env, { LEDVIK_PAPERS_ROOT: papers });
  const folder = (client, yearEnd) => join(papers, 'engagements', `${client}-${yearEnd}`);
  // The stored engagements, as folders without their records: a checklist opens only for one of them.
  for (const [client, yearEnd] of [['Acme', '2025-02-28'], ['Birch', '2025-06-30']]) mkdirSync(folder(client, yearEnd), { recursive: true });
  const paperFile = (client, yearEnd) => join(folder(client, yearEnd), 'disclosure-checklist-paper.json');
  return { iso, papers, folder, paperFile };
}

const launch = (clientName, yearEnd) => ({ ...kind, LEDVIK_ENGAGEMENT_CLIENT: clientName, LEDVIK_ENGAGEMENT_YEAR_END: yearEnd });

async function sheetRows(path, name) {
  const book = new ExcelJS.Workbook();
  await book.xlsx.readFile(path);
  const sheet = book.getWorksheet(name);
  assert.ok(sheet, `${name} is in ${path}`);
  const rows = [];
  sheet.eachRow((row) => rows.push(Array.from(row.values).slice(1).map((v) => v ?? '')));
  return { book, rows };
}

const firmChecklist = JSON.stringify({
  schema: 'ledvik.disclosureChecklist.v1',
  items: [{ id: 'firm-1', section: 'Cash flows', paragraph: 'IAS 7, paragraph 10', words: 'Show the cash flows by activity.', kind: 'All' }],
});

describe('disclosure checklist window', () => {
  let world;
  before(() => {
    world = scratch();
  });
  after(() => world?.iso.cleanup());

  it('asks which file without an engagement and opens the typed year end written year first', async () => {
    const app = await startProgram({ program, env: kind, isolation: world.iso });
    try {
      const { page } = app;
      assert.equal(await page.title(), 'Disclosure Checklist WP');
      await page.getByRole('heading', { name: 'Which file?' }).waitFor();
      // A client with no stored engagement is refused in words, and no folder is made for it.
      await page.getByLabel('Client').fill('Nobody');
      await page.getByLabel('Year end').fill('28/02/2025');
      await page.getByRole('button', { name: 'Open the checklist' }).click();
      await page.getByText('No saved paper was found for this client and year end on this machine.', { exact: false }).waitFor();
      assert.equal(existsSync(world.folder('Nobody', '2025-02-28')), false);
      assert.equal(existsSync(join(world.papers, 'engagements', '.locks')), false);
      await page.getByLabel('Client').fill('  Acme ');
      await page.getByLabel('Year end').fill('28/02/2025');
      await page.getByRole('button', { name: 'Open the checklist' }).click();
      await page.getByText('Acme · year end 28/02/2025').waitFor();
      assert.equal(await page.getByRole('heading', { name: 'Which file?' }).count(), 0);
      const saved = JSON.parse(readFileSync(world.paperFile('Acme', '2025-02-28'), 'utf8'));
      assert.equal(saved.yearEnd, '2025-02-28');
      assert.equal(saved.clientName, 'Acme');

      // A new IFRS for SMEs paper asks the period start and the edition.
      await page.getByRole('heading', { name: 'Before the rows can be chosen' }).waitFor();
      await page.getByText('When does this financial period begin?').waitFor();
      const use = page.getByRole('button', { name: 'Use these answers' });
      assert.ok(await use.isDisabled());
      await page.getByLabel('Period starts').fill('01/03/2024');
      assert.ok(await use.isDisabled(), 'still needs an edition');
      await page.getByRole('radio', { name: '2015 edition', exact: true }).check();
      assert.ok(await use.isEnabled());
      await page.getByLabel('Period starts').fill('1 March 2024');
      assert.ok(await use.isDisabled(), 'a date that does not normalise');
      await page.getByLabel('Period starts').fill('2024-03-01');
      assert.ok(await use.isEnabled());
      await page.getByText('Conclusion — still a draft').waitFor();
      await page.getByRole('button', { name: 'Sign as draft preparer' }).waitFor();
    } finally {
      await app.stop();
    }
  });

  it('keeps the saved checklist until the next reply, and switches to the engagement framework', async () => {
    // The paper is made before the engagement names its framework, so the two disagree.
    const first = await startProgram({ program, env: launch('Birch', '2025-06-30'), isolation: world.iso });
    try {
      await first.page.getByText('Birch · year end 30/06/2025').waitFor();
    } finally {
      await first.stop();
    }
    writeFileSync(join(world.folder('Birch', '2025-06-30'), 'engagement.json'), JSON.stringify(engagementOf('Birch', '2025-06-30')));
    const firm = join(world.iso.root, 'firm-checklist.json');
    writeFileSync(firm, firmChecklist);

    const app = await startProgram({ program, env: launch('Birch', '2025-06-30'), isolation: world.iso });
    try {
      const { page } = app;
      const conflict = page.getByRole('alertdialog', { name: 'The saved checklist and the engagement disagree' });
      await conflict.waitFor();
      await conflict.getByText('This saved checklist is IFRS for SMEs. The engagement is full IFRS.', { exact: false }).waitFor();
      await conflict.getByRole('button', { name: 'Keep the saved checklist' }).click();
      assert.equal(await conflict.count(), 0);

      // Preview, install and roll back a firm checklist; each reply reopens the checklist.
      await page.getByText('Firm checklist').click();
      const install = page.getByRole('button', { name: 'Install this checklist' });
      assert.ok(await install.isDisabled());
      await page.getByLabel('Checklist file').setInputFiles(firm);
      await page.getByText(/^Unverified local checklist, 1 requirements, fingerprint [0-9a-f]{12}\. Nothing has been installed\.$/).waitFor();
      await install.click();
      await page.getByText('Unverified local checklist installed, 1 requirements. The earlier checklist can be put back.').waitFor();
      await page.getByRole('note').filter({ hasText: /^Unverified local checklist, fingerprint [0-9a-f]{12}\.$/ }).waitFor();
      // The reopened view shows the conflict again.
      await conflict.waitFor();
      await install.click();
      await page.getByRole('alert').filter({ hasText: 'That checklist is already installed. Nothing changed.' }).waitFor();

      await page.getByRole('button', { name: 'Put the built-in checklist back' }).click();
      await page.getByText('The built-in checklist is in use again.').waitFor();
      await page.getByRole('note').waitFor({ state: 'detached' });
      await page.getByRole('button', { name: 'Put the built-in checklist back' }).click();
      await page.getByRole('alert').filter({ hasText: 'The built-in checklist is already in use. Nothing was changed.' }).waitFor();

      await conflict.getByRole('button', { name: 'Switch to the engagement’s framework' }).click();
      await conflict.waitFor({ state: 'detached' });
      await page.getByText(/^Full IFRS · /).waitFor();
      const saved = JSON.parse(readFileSync(world.paperFile('Birch', '2025-06-30'), 'utf8'));
      assert.equal(saved.framework, 'ifrs');
    } finally {
      await app.stop();
    }
  });

  it('answers the basis, screeners, not applicable, a finding and the sign-off, and keeps them over a reopen', async () => {
    const app = await startProgram({ program, env: launch('Acme', '2025-02-28'), isolation: world.iso });
    const sent = [];
    // While set, a screener answer's request waits for this promise.
    let holdScreener = null;
    // The one request held back: only its own reply counts, not a late finish of an earlier answer.
    let heldRequest = null;
    try {
      const { page } = app;
      page.on('request', (request) => {
        const body = request.postData() ?? '';
        const name = /"name":"([a-z_]+)"/.exec(body)?.[1];
        if (name) sent.push(name);
      });
      // A screener answer's reply is held back until the test lets it go, so the screen is seen before it.
      await page.route('**/*', async (route) => {
        const body = route.request().postData() ?? '';
        if (holdScreener && body.includes('"disclosure_set_screener"')) {
          heldRequest = route.request();
          await holdScreener;
        }
        await route.continue();
      });
      await page.getByText('Acme · year end 28/02/2025').waitFor();

      // The basis form's answers choose the rows.
      await page.getByLabel('Period starts').fill('01/03/2024');
      await page.getByRole('radio', { name: '2015 edition', exact: true }).check();
      await page.getByRole('button', { name: 'Use these answers' }).click();
      await page.getByRole('heading', { name: 'Before the rows can be chosen' }).waitFor({ state: 'detached' });
      await page.getByText('Acme · year end 28/02/2025 · period starts 01/03/2024').waitFor();
      await page.getByText('IFRS for SMEs · 2015 edition', { exact: true }).waitFor();

      // Yes to a screener selects its section; no to the selected section moves on and hides it before the reply.
      const screeners = page.getByRole('table', { name: 'Screening questions' });
      const inventory = screeners.getByRole('group', { name: 'Does the entity hold inventory?' });
      await inventory.getByRole('button', { name: 'Yes' }).click();
      const picker = page.getByRole('button', { name: 'Section' });
      await picker.filter({ hasText: 'Inventories' }).waitFor();
      await screeners.getByText('+ Inventories added').waitFor();
      let screenerReplied = false;
      page.on('requestfinished', (request) => {
        if (heldRequest && request === heldRequest) screenerReplied = true;
      });
      let letReplyGo;
      holdScreener = new Promise((done) => {
        letReplyGo = done;
      });
      await inventory.getByRole('button', { name: 'No' }).click();
      await page.getByRole('heading', { name: 'Hidden sections' }).waitFor();
      await page.getByText('Inventories — Does the entity hold inventory? — No').waitFor();
      assert.notEqual((await picker.textContent()).trim(), 'Inventories');
      await screeners.getByText('− Inventories hidden').waitFor();
      assert.ok(heldRequest, 'the no answer was sent and held');
      assert.equal(screenerReplied, false, 'the screen changed before the reply');
      holdScreener = null;
      letReplyGo();
      while (!screenerReplied) await new Promise((done) => setTimeout(done, 50));
      await page.getByText('Inventories — Does the entity hold inventory? — No').waitFor();

      // Not applicable sends nothing until it is saved; a blank reason is refused.
      const item = page.locator('article.dc-item').first();
      const answersBefore = sent.filter((name) => name === 'disclosure_set_answer').length;
      await item.getByRole('button', { name: 'Not applicable' }).click();
      await item.getByLabel('Why it does not apply').waitFor();
      assert.equal(sent.filter((name) => name === 'disclosure_set_answer').length, answersBefore);
      await item.getByRole('button', { name: 'Save not applicable' }).click();
      await page.getByRole('alert').filter({ hasText: 'Not applicable needs a reason. Materiality, if that is the reason, is written here.' }).waitFor();
      await item.getByLabel('Why it does not apply').fill('Immaterial: below clearly trivial');
      await item.getByRole('button', { name: 'Save not applicable' }).click();
      await item.getByText('Recorded as Not applicable.').waitFor();
      assert.equal(await page.getByRole('alert').count(), 0);

      // A not-complied answer is a finding; its correction and who cleared it are kept.
      const second = page.locator('article.dc-item').nth(1);
      await second.getByRole('button', { name: 'Not complied' }).click();
      await second.getByText('This is a finding for the summary of misstatements.').waitFor();
      await page.getByRole('heading', { name: 'Findings for the summary of misstatements' }).waitFor();
      await second.getByLabel('Proposed correction').fill('Add the missing note');
      await second.getByLabel('Cleared by').click();
      await second.getByLabel('Cleared by').fill('C. Dee');
      await second.getByLabel('AFS note or page').click();

      // The preparer signs as a draft, and the signed date shows.
      await page.getByLabel('Preparer', { exact: true }).fill('Ann Bee');
      await page.getByRole('button', { name: 'Sign as draft preparer' }).click();
      await page.getByText(/^Ann Bee · signed \d{2}\/\d{2}\/\d{4}$/).waitFor();
    } finally {
      await app.stop();
    }

    const again = await startProgram({ program, env: launch('Acme', '2025-02-28'), isolation: world.iso });
    try {
      const { page } = again;
      await page.getByText('Acme · year end 28/02/2025 · period starts 01/03/2024').waitFor();
      const finding = page.locator('article.dc-item', { has: page.getByText('This is a finding for the summary of misstatements.') });
      await finding.waitFor();
      assert.equal(await finding.getByLabel('Proposed correction').inputValue(), 'Add the missing note');
      assert.equal(await finding.getByLabel('Cleared by').inputValue(), 'C. Dee');
      await page.getByText('Inventories — Does the entity hold inventory? — No').waitFor();
      await page.getByText(/^Ann Bee · signed \d{2}\/\d{2}\/\d{4}$/).waitFor();
    } finally {
      await again.stop();
    }
  });

  it('saves both workbooks through the save dialog and they read back', async () => {
    const full = join(world.iso.root, 'checklist.xlsx');
    const findings = join(world.iso.root, 'findings.xlsx');
    const app = await startProgram({ program, env: launch('Acme', '2025-02-28'), isolation: world.iso, dialogAnswers: [full, findings, null] });
    try {
      const { page } = app;
      await page.getByText('Acme · year end 28/02/2025').waitFor();
      await page.getByRole('button', { name: 'Export to Excel' }).click();
      await page.getByText(`Saved ${full}`).waitFor();
      await page.getByRole('button', { name: 'Export findings for the issues list' }).click();
      await page.getByText(`Saved ${findings}`).waitFor();
      await page.getByRole('button', { name: 'Export to Excel' }).click();
      await page.getByText('The export was cancelled.').waitFor();

      assert.ok(existsSync(full) && existsSync(findings));
      const { book, rows } = await sheetRows(full, 'Checklist');
      assert.deepEqual(book.worksheets.map((s) => s.name), ['Cover', 'Checklist', 'Hidden sections', 'Findings', 'ISA 450', 'Issues list']);
      assert.deepEqual(rows[0], ['Section', 'Paragraph', 'Requirement', 'Answer', 'AFS note or page', 'Reason or comment', 'Counts']);
      assert.equal(book.getWorksheet('Checklist').headerFooter.oddHeader, '&LAcme&CDisclosure Checklist WP&RYear end 28/02/2025');
      // The answers of the journey above: the not-applicable reason, the hidden section and the finding.
      assert.ok(rows.some((row) => row[3] === 'Not applicable' && row[5] === 'Immaterial: below clearly trivial' && row[6] === 'Yes'));
      const hidden = await sheetRows(full, 'Hidden sections');
      assert.deepEqual(hidden.rows.slice(1), [['Inventories', 'Does the entity hold inventory?', 'No']]);
      const words = (await page.locator('.dc-findings p').first().textContent()).trim();
      const issues = await sheetRows(findings, 'Issues list');
      assert.deepEqual(issues.book.worksheets.map((s) => s.name), ['Cover', 'ISA 450', 'Issues list']);
      assert.deepEqual(issues.rows.slice(1), [['Acme', '28/02/2025', '', words, 'Add the missing note', 'Open — C. Dee', 'C. Dee']]);
      const isa450 = await sheetRows(findings, 'ISA 450');
      assert.equal(isa450.rows[1][5], 'Yes — omitted or wrong disclosure is a misstatement');
    } finally {
      await app.stop();
    }
  });
});

// The page alone in Chromium, without the shell: preview mode answers from its data in memory.
const item = (id, words) => ({ id, words, paragraph: 'IAS 1 p10', answer: null, noteReference: '', changed: false, countsAsAnswered: false });
const previewView = {
  banner: '',
  frameworkConflict: { saved: 'ifrsForSmes', engagement: 'ifrs', words: 'This saved checklist is IFRS for SMEs. The engagement is full IFRS.' },
  localLibrary: false, clientName: 'Preview Co', yearEnd: '2026-06-30', periodStart: '2025-07-01', framework: 'ifrsForSmes',
  smeEdition: '2025', earlyAdoption: false, presentation: null, presentationEarly: false, bringPrior: true, indexReference: '',
  questions: [],
  screeners: [{ id: 'inventories', question: 'Does the entity hold inventory?', section: 'Inventories', answer: true }],
  sections: [
    { name: 'Accounting policies', items: [item('ap-1', 'The basis of measurement is disclosed.')] },
    { name: 'Inventories', items: [item('inv-1', 'The cost formula is disclosed.')] },
  ],
  hidden: [], findings: [],
  conclusion: { draft: true, words: 'This conclusion is a draft. 2 requirements that apply are still unanswered.', unanswered: 2, complied: 0, notComplied: 0, notApplicable: 0 },
  preparerName: '', preparerSignedAt: null, reviewerName: '', reviewerSignedAt: null, carriedFrom: null,
};

describe('disclosure checklist page in preview mode', () => {
  let built;
  let server;
  let browser;
  before(async () => {
    built = await buildUi('apps/workpapers/ui');
    server = await serveFolder(built);
    browser = await launchChromium();
  });
  after(async () => {
    await browser?.close();
    await server?.close();
    if (built) rmSync(built, { recursive: true, force: true });
  });

  it('runs every action on the data in memory with its canned replies', async () => {
    const context = await browser.newContext();
    await context.addInitScript((view) => {
      window.__LEDVIK_DISCLOSURE_DATA__ = { context: { clientName: 'Preview Co', yearEnd: '2026-06-30', framework: 'ifrs' }, view };
    }, previewView);
    const page = await context.newPage();
    try {
      await page.goto(`${server.origin}/?tool=disclosure-checklist`);
      await page.getByText('Preview Co · year end 30/06/2026 · period starts 01/07/2025').waitFor();

      const conflict = page.getByRole('alertdialog', { name: 'The saved checklist and the engagement disagree' });
      await conflict.getByRole('button', { name: 'Keep the saved checklist' }).click();
      assert.equal(await conflict.count(), 0);

      // No to the shown section's screener moves to the next and hides it.
      await page.getByRole('button', { name: 'Section' }).click();
      await page.getByRole('option', { name: 'Inventories' }).click();
      await page.getByRole('heading', { name: 'The cost formula is disclosed.' }).waitFor();
      await page.getByRole('group', { name: 'Does the entity hold inventory?' }).getByRole('button', { name: 'No' }).click();
      await page.getByText('Inventories — Does the entity hold inventory? — No').waitFor();
      await page.getByRole('heading', { name: 'The basis of measurement is disclosed.' }).waitFor();
      // The reply of the next change shows the conflict again.
      await conflict.waitFor();

      const first = page.locator('article.dc-item').first();
      await first.getByRole('button', { name: 'Not applicable' }).click();
      await first.getByRole('button', { name: 'Save not applicable' }).click();
      await page.getByRole('alert').filter({ hasText: 'Not applicable needs a reason. Materiality, if that is the reason, is written here.' }).waitFor();
      assert.equal(await first.getByText(/^Recorded as/).count(), 0, 'a refused answer is not shown as recorded');
      await first.getByRole('button', { name: 'Not complied' }).click();
      await page.getByText('The checklist is answered. 1 requirement was not complied with. They are listed for the summary of misstatements.').first().waitFor();
      await first.getByText('This is a finding for the summary of misstatements.').waitFor();
      await page.getByRole('heading', { name: 'Conclusion', exact: true }).waitFor();

      await page.getByLabel('Preparer', { exact: true }).fill('Pat Preparer');
      await page.getByRole('button', { name: 'Sign as preparer' }).click();
      await page.getByText('Pat Preparer · signed 30/10/2026').waitFor();

      await page.getByRole('button', { name: 'Export to Excel' }).click();
      await page.getByText('Saved Disclosure checklist.xlsx').waitFor();

      await page.getByText('Firm checklist').click();
      await page.getByLabel('Checklist file').setInputFiles({ name: 'firm.json', mimeType: 'application/json', buffer: Buffer.from('{}') });
      await page.getByText('Unverified local checklist, 1 requirement, fingerprint abcdef123456. Nothing has been installed.').waitFor();
      await page.getByRole('button', { name: 'Install this checklist' }).click();
      await page.getByText('Unverified local checklist installed, 1 requirement. The earlier checklist can be put back.').waitFor();
      await page.getByRole('button', { name: 'Put the built-in checklist back' }).click();
      await page.getByText('The built-in checklist is in use again.').waitFor();
    } finally {
      await context.close();
    }
  });
});
