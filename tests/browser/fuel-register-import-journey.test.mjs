// A returned weekly sheet imported through the real program in Chromium: a
// sheet generated and printed by the program, filled in with blue block
// capitals, comes back as one-page PDFs of pages 1 and 2 and a phone photo of
// page 3, chosen through the scripted open dialog; the import wizard waits
// for the missing page, prepares the review draft with managed copies in the
// company's evidence folder, a field is corrected, the photo's source crop
// inspected, the paper total entered and the draft accepted, validated and
// posted. Before the import, a scan filed by hand against the sheet is
// corrected with page 1 of the returned sheet. Each step is checked in the
// stored document. Apart from the journey, a review draft's row grid at
// both window sizes.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { invokeFrom, isolatedEnvironment, startProgram } from './harness.mjs';
import { loadImportPage } from './fuel-register-import-window.mjs';
import { openImportReview, programForSuite, returnedDraft, seedCompany, title } from './fuel-register-fixtures.mjs';
import { assertApart, spaceBetween } from './layout-checks.mjs';

const now = '2026-07-01T08:00:00.000Z';

function companyDocument() {
  return {
    schemaVersion: 5,
    onboardingComplete: true,
    business: { id: 'biz-1', name: 'Boer Farms', vatNumber: '4123456789', sector: 'Farming', reviewerInitials: 'kf', contactName: 'Kim' },
    accounts: [
      { id: 'acc-supplier', kind: 'supplier', label: 'Supplier', active: true },
      { id: 'acc-unexplained', kind: 'unexplained_variance', label: 'Unexplained variance', active: true },
      { id: 'acc-tank1', kind: 'tank', label: 'Main tank', active: true, entityId: 'tank-1' },
      { id: 'acc-tr01', kind: 'asset', label: 'TR01', active: true, entityId: 'asset-tr01' },
    ],
    tanks: [{ id: 'tank-1', code: 'TA1', name: 'Main tank', location: 'Yard', capacityLitres: 5000, accountId: 'acc-tank1', active: true }],
    assets: [{ id: 'asset-tr01', code: 'TR01', name: 'Tractor 1', assetType: 'Tractor', accountId: 'acc-tr01', defaultUsage: 'eligible', active: true }],
    activities: [{ id: 'act-1', code: 'ORCH', name: 'Orchard spraying', defaultEligibility: 'qualifying', active: true }],
    operators: [],
    movements: [
      { id: 'mv-opening', type: 'opening', status: 'posted', date: '2026-06-30', litresMl: 1_000_000, sourceAccountId: 'acc-unexplained', destinationAccountId: 'acc-tank1', memo: 'Opening dip', createdAt: now, postedAt: now },
    ],
    periods: [{ id: 'p-jul', periodType: 'Monthly', startDate: '2026-07-01', endDate: '2026-07-31', label: '2026-07', status: 'Draft', reviewerNotes: '' }],
    selectedPeriodId: 'p-jul',
    // A scan filed by hand against the week before its sheet was generated: the wrong file.
    evidence: [
      {
        id: 'ev-scan-wrong',
        kind: 'scan_page',
        localPath: '/scans/wrong-week.pdf',
        mimeType: 'application/pdf',
        sheetId: 'BOER-TA1-2026-W28',
        pageNumber: 1,
        formVersion: 'v3',
        businessCode: 'BOER',
        tankCode: 'TA1',
        isoWeek: '2026-W28',
        qualityWarnings: [],
        createdAt: now,
        notes: '',
        identitySource: 'unverified',
        status: 'active',
      },
    ],
  };
}

describe('a returned weekly sheet imported through the wizard', () => {
  let app;
  let page;
  let folder;
  let documentFile;

  before(async () => {
    const iso = isolatedEnvironment();
    folder = join(iso.env.APPDATA ?? iso.env.LOCALAPPDATA, 'com.ledvik.fuelregister');
    const company = join(folder, 'entities', 'ent-farm');
    mkdirSync(company, { recursive: true });
    writeFileSync(
      join(folder, 'workspace.json'),
      JSON.stringify({ schemaVersion: 2, revision: 1, activeEntityId: 'ent-farm', entities: [{ id: 'ent-farm', name: 'Boer Farms', createdAt: now, updatedAt: now, kind: 'client' }], demoSession: null }),
    );
    documentFile = join(company, 'document.json');
    writeFileSync(documentFile, JSON.stringify(companyDocument()));
    app = await startProgram({ program: 'ledvik_fuel_register', isolation: iso, env: iso.env, dialogAnswers: [] });
    page = app.page;
    await page.locator('.fuel-page-title').filter({ hasText: 'Dashboard' }).waitFor();
    await loadImportPage(page);
  });
  after(async () => {
    await app?.stop();
    app?.isolation.cleanup();
  });

  const stored = () => JSON.parse(readFileSync(documentFile, 'utf8'));
  async function savedUntil(check, what) {
    for (let i = 0; i < 150; i++) {
      try {
        const doc = stored();
        if (check(doc)) return doc;
      } catch {
        // The file is replaced whole; a read between writes tries again.
      }
      await new Promise((r) => setTimeout(r, 100));
    }
    assert.fail(`the document was not saved as expected: ${what}`);
  }
  const menu = (name) => page.getByRole('navigation', { name: 'Fuel register pages' }).getByRole('button', { name, exact: true });
  const wizard = () => page.getByRole('dialog', { name: 'Weekly sheet import' });
  // Waits long enough for local recognition, and says what the dialog showed instead.
  const shows = async (locator) => {
    try {
      await locator.waitFor({ timeout: 120_000 });
    } catch (error) {
      const shown = await wizard().textContent().catch(() => '(no dialog)');
      throw new Error(`${error.message}\ndialog: ${shown}`);
    }
  };
  const statusSays = (pattern) => shows(wizard().locator('.import-status').filter({ hasText: pattern }));

  it('prints a generated sheet, and the foreman fills in row 1 and the paper total', async () => {
    await menu('Weekly sheets').click();
    await page.getByRole('heading', { name: 'Weekly sheets · July 2026' }).waitFor();
    await page.getByLabel('ISO week').fill('2026-W28');
    await page.getByRole('button', { name: 'Generate week sheet' }).click();
    const doc = await savedUntil((d) => d.sheets?.some((s) => s.identity?.isoWeek === '2026-W28'), 'the generated sheet');
    const sheet = doc.sheets.find((s) => s.identity.isoWeek === '2026-W28');
    assert.equal(sheet.identity.sheetId, 'BOER-TA1-2026-W28');
    const meta = { businessName: 'Boer Farms', vatNumber: '4123456789', tankName: 'Main tank', tankLocation: 'Yard', capacityLitres: 5000, assets: [{ code: 'TR01', name: 'Tractor 1' }], activities: [{ code: 'ORCH', name: 'Orchard spraying' }] };
    const html = await page.evaluate(
      ([s, m]) => window.__fuelImport.filledSheet(s, m, { date: '08/07', time: '07:30', assetCode: 'TR01', litres: '250', activityCode: 'ORCH' }, '250'),
      [sheet, meta],
    );
    const printed = await invokeFrom(page, 'render_sheet_pdf', { html, suggestedName: 'BOER-TA1-2026-W28' });
    assert.equal(printed.ok, true, JSON.stringify(printed.error));
    // Returned as one PDF per page for pages 1 and 2, and a photo of page 3.
    const returned = join(app.isolation.root, 'returned');
    mkdirSync(returned, { recursive: true });
    execFileSync('pdfseparate', [printed.value, join(returned, 'page-%d.pdf')]);
    execFileSync('pdftoppm', ['-r', '200', '-png', '-singlefile', join(returned, 'page-3.pdf'), join(returned, 'photo-page-3')]);
    for (const f of ['page-1.pdf', 'page-2.pdf', 'photo-page-3.png']) assert.ok(existsSync(join(returned, f)), f);
  });

  it('corrects the wrongly filed scan with page 1 of the returned sheet, keeping the old record as history', async () => {
    const returned = join(app.isolation.root, 'returned');
    const row = page.locator('.sheets-register tbody tr').filter({ hasText: '2026-W28' });
    await row.getByRole('button', { name: 'Fill in manually' }).click();
    await page.getByRole('heading', { name: 'Weekly sheet capture' }).waitFor();
    const paper = page.getByRole('region', { name: 'Signed paper on file' });
    await paper.getByText('Attached file: wrong-week.pdf').waitFor();
    await paper.getByText('Identity unverified — the sheet identity was not read from the file. Check it matches this sheet.').waitFor();
    await paper.getByRole('button', { name: 'Correct this evidence…' }).click();
    await paper.getByRole('button', { name: 'Choose the correct PDF' }).click();
    await paper.getByRole('status').filter({ hasText: 'Give a short reason for the correction.' }).waitFor();
    assert.equal(app.dialogRequests().length, 0);

    app.answerDialogs([join(returned, 'page-1.pdf')]);
    await paper.getByLabel('Reason for the correction').fill('wrong week filed');
    await paper.getByRole('button', { name: 'Choose the correct PDF' }).click();
    await paper
      .getByRole('status')
      .filter({ hasText: 'Corrected: the previous record is superseded (kept as history) and page-1.pdf is now the active evidence. Identity read from the PDF.' })
      .waitFor({ timeout: 60_000 });
    assert.deepEqual(app.dialogRequests().at(-1), {
      defaultPath: null,
      directory: false,
      filters: [{ extensions: ['pdf'], name: 'PDF document' }],
      kind: 'open',
      multiple: false,
      title: 'Choose the correct signed weekly-sheet PDF',
    });
    const doc = await savedUntil((d) => d.evidence.length === 2, 'the corrected evidence');
    const [old, made] = doc.evidence;
    await paper.getByText(`Superseded ${old.supersededAt.slice(0, 10)} — wrong week filed. Replaced by the record below.`).waitFor();
    await paper.getByText('Attached file: page-1.pdf').waitFor();
    await paper.getByText('Identity read from the PDF.', { exact: true }).waitFor();
    assert.equal(await paper.getByRole('button', { name: 'Correct this evidence…' }).count(), 1);
    assert.deepEqual([old.id, old.status, old.supersededReason, old.supersededByEvidenceId], ['ev-scan-wrong', 'superseded', 'wrong week filed', made.id]);
    assert.deepEqual([made.kind, made.status, made.identitySource, made.supersedesEvidenceId, made.originalFilename], ['scan_page', 'active', 'pdf_decoded', 'ev-scan-wrong', 'page-1.pdf']);
    assert.ok(made.localPath.startsWith(join(folder, 'entities', 'ent-farm', 'evidence')), made.localPath);
    assert.deepEqual(readFileSync(made.localPath), readFileSync(join(returned, 'page-1.pdf')));
  });

  it('waits for page 3 after pages 1 and 2, then prepares the draft with managed copies of every file', async () => {
    const returned = join(app.isolation.root, 'returned');
    await page.getByRole('button', { name: 'Import the returned weekly sheet' }).click();
    await wizard().waitFor();

    // The answers are counted from the program's first dialog.
    app.answerDialogs([join(returned, 'page-1.pdf'), [join(returned, 'page-1.pdf'), join(returned, 'page-2.pdf')]]);
    await wizard().getByRole('button', { name: 'Choose returned PDFs' }).click();
    await statusSays(/page 3/);
    const asked = app.dialogRequests();
    assert.equal(asked.at(-1).title, 'Import returned weekly-sheet PDFs');
    assert.equal(asked.at(-1).multiple, true);
    assert.deepEqual(asked.at(-1).filters, [{ name: 'Weekly-sheet PDFs and photos', extensions: ['pdf', 'jpg', 'jpeg', 'png', 'heic', 'heif'] }]);

    app.answerDialogs([join(returned, 'page-1.pdf'), [join(returned, 'page-1.pdf'), join(returned, 'page-2.pdf')], join(returned, 'photo-page-3.png')]);
    await wizard().getByRole('button', { name: 'Add another page' }).click();
    await shows(wizard().getByText(/^Read as sheet BOER-TA1-2026-W28 — 3 of 3 pages\./));
    assert.equal(app.dialogRequests().at(-1).title, 'Add a returned weekly-sheet page');
    await wizard().getByText('page-1.pdf + page-2.pdf + photo-page-3.png · BOER-TA1-2026-W28').waitFor();

    await wizard().getByRole('button', { name: 'Continue — prepare the review draft' }).click();
    await statusSays(/^Imported page-1\.pdf \+ page-2\.pdf \+ photo-page-3\.png as managed evidence and prepared/);
    await wizard().getByRole('heading', { name: 'Check the rows' }).waitFor();

    // At 1200 x 800 the steps read once each, in a row, the current one marked, and the row grid fits inside the dialog.
    await page.setViewportSize({ width: 1200, height: 800 });
    const look = await wizard().evaluate((dialog) => {
      const grid = dialog.querySelector('table.import-rows').getBoundingClientRect();
      const inside = dialog.getBoundingClientRect();
      return {
        marker: getComputedStyle(dialog.querySelector('.import-steps')).listStyleType,
        steps: [...dialog.querySelectorAll('.import-steps li')].map((li) => [li.textContent, li.getAttribute('aria-current'), getComputedStyle(li).fontWeight]),
        gridPast: Math.round(grid.right - (inside.right - dialog.clientLeft - (inside.width - dialog.clientWidth))),
      };
    });
    assert.equal(look.marker, 'none');
    assert.deepEqual(look.steps, [
      ['1 Choose the sheet', null, '400'],
      ['2 Check the rows', 'step', '700'],
      ['3 Reconcile to the paper', null, '400'],
      ['4 Accept', null, '400'],
    ]);
    assert.ok(look.gridPast <= 0, `the row grid runs ${look.gridPast} px past the dialog`);

    const doc = await savedUntil((d) => (d.weeklyPdfImports ?? []).length === 1 && (d.evidence ?? []).length === 5, 'the import run and three more evidence records');
    const run = doc.weeklyPdfImports[0];
    assert.deepEqual(run.pageNumbers, [1, 2, 3]);
    const evidenceDir = join(folder, 'entities', 'ent-farm', 'evidence');
    const filed = doc.evidence.filter((e) => e.importRunId === run.id);
    for (const e of filed) {
      assert.ok(e.localPath.startsWith(evidenceDir), e.localPath);
      assert.ok(existsSync(e.localPath), e.localPath);
    }
    assert.deepEqual(filed.map((e) => [e.kind, e.pageNumbers]), [
      ['weekly_sheet_pdf', [1, 2, 3]],
      ['weekly_sheet_pdf', [2]],
      ['weekly_sheet_photo', [3]],
    ]);
    // Each page names the file that held it; the photo's page was identified by its printed code.
    assert.deepEqual(
      run.pageProvenance.map((p) => [p.decodedPageNumber, p.identitySource, p.sourceSha256]),
      filed.map((e, i) => [i + 1, 'qr', e.sha256]),
    );
    const row1 = doc.captureRows.find((r) => r.rowNumber === 1);
    assert.deepEqual([row1.date, row1.assetCode, row1.litres, row1.activityCode], ['2026-07-08', 'TR01', 250, 'ORCH']);
  });

  it('takes a grid correction, and shows the source crop of the paper total from the photo', async () => {
    const litres = wizard().getByLabel('Row 1 litres');
    await litres.fill('255');
    await litres.blur();
    const doc = await savedUntil((d) => d.captureRows.find((r) => r.rowNumber === 1)?.litres === 255, 'the corrected litres');
    assert.equal(doc.weeklyPdfImports[0].rows.find((e) => e.printedRowNumber === 1).fields.litres.reviewState, 'corrected');

    await wizard().getByRole('button', { name: 'Review line by line' }).click();
    const field = wizard().locator('.import-field');
    // The field's status line is in words: the reading's status and where its review stands, never the stored keys.
    const statusLine = () => field.locator('p').first().textContent();
    assert.equal(await statusLine(), 'high-confidence suggestion · awaiting review · page 1 row 1');
    assert.doesNotMatch(await wizard().textContent(), /high_confidence_suggestion|review_required|· suggested ·/);
    // The fields still to review, in order: row 1's readings, then the paper total.
    for (const label of ['Row 01 · Date', 'Row 01 · Time', 'Row 01 · Asset', 'Row 01 · Activity']) {
      assert.equal(await field.locator('h5').textContent(), label);
      assert.match(await statusLine(), /^(high-confidence suggestion|review required|high|medium|low) · awaiting review · page 1 row 1$/);
      await field.getByRole('button', { name: 'Next' }).click();
    }
    assert.equal(await field.locator('h5').textContent(), 'Close page · Paper issued');
    assert.match(await statusLine(), /^(high-confidence suggestion|review required|high|medium|low) · awaiting review · page 3$/);
    await field.getByRole('button', { name: 'Inspect source crop' }).click();
    await statusSays('Source crop ready for Close page · Paper issued.');
    await field.getByRole('img', { name: 'Aligned source' }).waitFor();
    await field.getByRole('img', { name: 'Isolated handwriting' }).waitFor();
    // The crops keep inside the field's box.
    const cropsPast = await field.evaluate((box) => [...box.querySelectorAll('.import-crop img')].map((img) => Math.round(img.getBoundingClientRect().right - box.getBoundingClientRect().right)));
    assert.equal(cropsPast.length, 2);
    assert.ok(cropsPast.every((past) => past <= 0), `crops past the field by ${cropsPast.join(', ')} px`);
  });

  it('reconciles to the paper total entered, accepts, then validates and posts', async () => {
    await wizard().getByRole('button', { name: 'Continue — reconcile to the paper' }).click();
    await wizard().getByLabel('Paper total litres issued').fill('255');
    await wizard().getByRole('button', { name: 'Save from close block' }).click();
    await statusSays('Paper issued total recorded as 255 L (human-entered from the close block). It remains evidence-only.');
    await wizard().getByText('The captured rows reconcile to the paper.').waitFor();
    await wizard().getByRole('button', { name: 'Continue — accept' }).click();
    await wizard().getByText('Paper 255 L · captured 255 L — reconciles.').waitFor();
    // The acknowledgement's tick and words stand on their own lines, above the reviewer's field.
    const tick = await wizard().locator('label:has(> input[type="checkbox"])').first().boundingBox();
    const reviewerField = await wizard().locator('label:has(> input:not([type]))').filter({ hasText: 'Reviewer name or initials' }).boundingBox();
    assert.ok(reviewerField.y >= tick.y + tick.height, `the reviewer's field starts ${Math.round(tick.y + tick.height - reviewerField.y)} px inside the tick's words`);
    assert.equal(await wizard().getByLabel('Reviewer name or initials').inputValue(), 'kf');
    await wizard().getByRole('checkbox', { name: /^Before you accept these rows\. This import reads the sheet automatically\./ }).check();
    await wizard().getByRole('button', { name: 'Accept the confident readings' }).click();
    await statusSays(/^Accepted \d+ readings?/);
    // The signature mark is the one reading the reader was unsure of; it is accepted on the reviewer's attestation.
    await statusSays('Accepted 5 readings. 1 cell the reader was unsure about stays for you — check it against the paper sheet, then accept.');
    await wizard().getByText(/^One reading is flagged\./).waitFor();
    await wizard().getByRole('checkbox', { name: 'I checked every flagged cell against the signed paper sheet.' }).check();
    await wizard().getByRole('button', { name: 'Accept the flagged reading' }).click();
    await statusSays('Accepted 1 flagged reading on your attestation, recorded against kf. Any blank cells still need a value before posting.');
    await wizard().getByRole('button', { name: 'Accept the confident readings' }).click();
    await statusSays('Accepted 0 readings and recorded the acknowledgement. The draft may proceed to the normal Validate → Post gate; nothing was posted.');
    await wizard().getByText('Accepted by kf. The draft may proceed to the normal Validate → Post gate; nothing was posted.').waitFor();
    const doc = await savedUntil((d) => d.weeklyPdfImports[0].acknowledgement?.reviewer === 'kf', 'the acknowledgement');
    const close = doc.weeklyPdfImports[0].close.fields;
    assert.equal(close.paperIssuedLitres.acceptedValue, 255);
    assert.deepEqual([close.signaturePresent.reviewState, close.signaturePresent.bulkAttested, close.signaturePresent.reviewedBy], ['confirmed', true, 'kf']);
    await wizard().getByRole('button', { name: 'Done — back to the sheet' }).click();
    // The signed paper on file is now the import's own managed copy, which is not corrected by hand.
    const paper = page.getByRole('region', { name: 'Signed paper on file' });
    await paper.getByText('Attached file: page-1.pdf').waitFor();
    assert.equal(await paper.getByRole('button', { name: 'Correct this evidence…' }).count(), 0);

    const bar = page.locator('.capture-post-bar');
    await bar.getByRole('button', { name: 'Validate sheet' }).click();
    await page.locator('.capture-status-line').filter({ hasText: /^Validation passed/ }).waitFor();
    await bar.getByRole('button', { name: 'Confirm and post to ledger' }).click();
    await page.getByRole('region', { name: 'Posting receipt' }).waitFor();
    const posted = await savedUntil((d) => d.sheets.some((s) => s.status === 'Posted'), 'the posted sheet');
    assert.deepEqual(
      posted.movements.filter((m) => m.type === 'tank_issue').map((m) => [m.litresMl, m.sourceAccountId, m.destinationAccountId]),
      [[255_000, 'acc-tank1', 'acc-tr01']],
    );
  });
});

describe('the import review\'s row grid', () => {
  const held = programForSuite({ seedWith: (iso) => seedCompany(iso, returnedDraft(), { id: 'ent-karoo' }) });

  it('keeps its headings, its cells and the flag under a blank cell apart at 1,200 and 1,920', async () => {
    const { page } = held;
    await title(page).filter({ hasText: 'Dashboard' }).waitFor();
    const wizard = await openImportReview(page);
    const columns = ['date', 'asset', 'litres', 'activity', 'operator'];
    const headings = ['Row', 'Date', 'Asset', 'Litres', 'Activity', 'Operator'];
    // Row 1's activity is blank: its flag is said beside the cell.
    const flag = wizard.locator('[data-import-row="1"] .import-row-flag');
    assert.match(await flag.textContent(), /^Blank/);
    for (const width of [1200, 1920]) {
      await page.setViewportSize({ width, height: width === 1200 ? 800 : 1080 });
      // The headings' words, not their cells, which meet by nature.
      const words = await wizard.locator('.import-rows thead th').evaluateAll((cells) =>
        cells.map((cell) => {
          const range = document.createRange();
          range.selectNodeContents(cell);
          const { x, y, width: w, height } = range.getBoundingClientRect();
          return { text: cell.textContent, box: { x, y, width: w, height } };
        }),
      );
      assert.deepEqual(words.map((w) => w.text), headings);
      for (let i = 1; i < words.length; i++) {
        const apart = spaceBetween(words[i - 1].box, words[i].box);
        assert.ok(apart >= 4, `the headings ${headings[i - 1]} and ${headings[i]} are ${apart}px apart at ${width}`);
      }
      for (const row of [1, 2]) {
        await assertApart(
          columns.map((column) => wizard.getByLabel(`Row ${row} ${column}`, { exact: true })),
          columns.map((column) => `row ${row}'s ${column} at ${width}`),
        );
      }
      await assertApart(
        [wizard.getByLabel('Row 1 activity', { exact: true }), flag, wizard.getByLabel('Row 1 operator', { exact: true }), wizard.getByLabel('Row 2 activity', { exact: true })],
        ['row 1\'s activity', 'its flag', 'row 1\'s operator', 'row 2\'s activity'].map((name) => `${name} at ${width}`),
      );
      await assertApart(
        [wizard.getByLabel('Row 1 date', { exact: true }), wizard.getByLabel('Row 2 date', { exact: true })],
        [`row 1's date at ${width}`, `row 2's date at ${width}`],
      );
    }
  });
});
