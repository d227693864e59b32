// The VAT desk through the real program in Chromium, on VAT201 returns drawn
// piece by piece as exporters write them: each amount's digit groups written
// last first, the "R" first, groups parted by no-break spaces, glyph by
// glyph, in two columns, large boxes outside the sums, a nil output return,
// Box 38 alone written out of order; and two whose page shows a figure's
// groups out of their order. Each is imported over the last into June 2025:
// it is read with every box as printed and stored at "high", or graded and
// stored "low", and the monthly paper calls only the first kind internally
// consistent.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { drawPdf, header, startWithClient } from './vat-desk-helpers.mjs';

const stored = (iso) => JSON.parse(readFileSync(join(iso.env.LOCALAPPDATA, 'com.ledvik.vatdesk', 'vat-desk-workbook.json'), 'utf8'));

// The boxes as drawn, by stored field.
const thousands = {
  standardRateSuppliesBox1: 115000,
  standardRateCapitalBox1A: 23000,
  zeroRateExcludingExportsBox2: 40000,
  zeroRateExportsBox2A: 60000,
  exemptAndNonSuppliesBox3: 10000,
  standardRateOutputTaxBox4: 15000,
  standardRateCapitalOutputTaxBox4A: 3000,
  otherAndImportedServicesBox12: 2000,
  totalOutputTaxBox13: 20000,
  capitalGoodsInputBox14: 6000,
  otherGoodsInputBox15: 7000,
  otherInputAdjustmentsBox18: 1000,
  totalInputTaxBox19: 14000,
  vatPayableRefundableBox20: 6000,
  totalPayableRefundableBox38: 6000,
};
const largeOutside = {
  standardRateSuppliesBox1: 920,
  zeroRateExcludingExportsBox2: 980500,
  zeroRateExportsBox2A: 1250000,
  exemptAndNonSuppliesBox3: 2400000,
  standardRateOutputTaxBox4: 120,
  totalOutputTaxBox13: 120,
  capitalGoodsInputBox14: 50,
  otherGoodsInputBox15: 30,
  totalInputTaxBox19: 80,
  vatPayableRefundableBox20: 40,
  totalPayableRefundableBox38: 40,
};
const nilOutput = {
  standardRateSuppliesBox1: 0,
  zeroRateExcludingExportsBox2: 350000,
  zeroRateExportsBox2A: 1250000,
  exemptAndNonSuppliesBox3: 96000,
  standardRateOutputTaxBox4: 0,
  totalOutputTaxBox13: 0,
  capitalGoodsInputBox14: 0,
  otherGoodsInputBox15: 600,
  badDebtsBox17: 150,
  totalInputTaxBox19: 750,
  vatPayableRefundableBox20: -750,
  totalPayableRefundableBox38: -750,
};
const box38 = {
  standardRateSuppliesBox1: 690000,
  standardRateOutputTaxBox4: 90000,
  totalOutputTaxBox13: 90000,
  capitalGoodsInputBox14: 3816.87,
  otherGoodsInputBox15: 5000,
  totalInputTaxBox19: 8816.87,
  vatPayableRefundableBox20: 81183.13,
  totalPayableRefundableBox38: 81183.13,
};
const labelLast = {
  standardRateSuppliesBox1: 1587000,
  standardRateOutputTaxBox4: 207000,
  totalOutputTaxBox13: 207000,
  capitalGoodsInputBox14: 42000,
  otherGoodsInputBox15: 98000,
  totalInputTaxBox19: 140000,
  vatPayableRefundableBox20: 67000,
  totalPayableRefundableBox38: 67000,
};

// [drawer kind, confidence, the boxes as drawn, the box misread and how the page shows it]
const returns = [
  ['label-last', 'high', labelLast],
  ['drawn-right-to-left', 'high', thousands],
  ['drawn-r-first', 'high', thousands],
  ['drawn-nbsp', 'high', thousands],
  ['drawn-nbsp-r-first', 'high', thousands],
  ['drawn-glyphs', 'high', thousands],
  ['drawn-two-columns', 'high', thousands],
  ['drawn-two-columns-in-order', 'high', thousands],
  ['drawn-large-outside', 'high', largeOutside],
  ['drawn-nil-output', 'high', nilOutput],
  ['drawn-box-38', 'high', box38],
  ['drawn-box-2a-shown', 'low', largeOutside, ['2A', 'zeroRateExportsBox2A', '250 000.00 1']],
  ['drawn-box-38-shown', 'low', box38, ['38', 'totalPayableRefundableBox38', '183.13 81']],
];

describe('the VAT desk reading returns drawn as exporters write them', () => {
  let app;
  let iso;
  let answer;
  let stop;
  let scratch;
  before(async () => {
    ({ app, iso, scratch, answer, stop } = await startWithClient('ledvik-vat-drawn-'));
  });
  after(async () => {
    await stop?.();
  });

  const preview = (page) => page.getByRole('region', { name: 'Review before importing' });
  const fact = (page, name) => preview(page).locator('dt', { hasText: name }).locator('xpath=following-sibling::dd[1]');
  const paper = (page) => page.locator('.vat-monthly');
  const boxFields = (values) => Object.fromEntries(Object.entries(values).filter(([key]) => /Box\d+A?$/.test(key)));

  it('reads each return with every box as printed and stores it at high, or grades and stores it low', async () => {
    const { page } = app;
    let first = true;
    for (const [kind, confidence, boxes, misread] of returns) {
      const name = `${kind}.pdf`;
      answer(drawPdf(scratch, 'vat201', kind, name));
      await page.getByRole('button', { name: 'Upload VAT201 PDF' }).click();
      await fact(page, 'Selected file').getByText(name, { exact: true }).waitFor();
      assert.equal(await fact(page, 'Parser confidence').innerText(), confidence, kind);
      if (first) {
        await preview(page).getByRole('button', { name: 'Import VAT201 for 202506' }).click();
      } else {
        await preview(page).getByLabel('Replacement reason').fill(`Read ${kind} again`);
        await preview(page).getByRole('button', { name: 'Replace existing VAT201' }).click();
      }
      first = false;
      await header(page).getByText('VAT201 for 202506 imported.').waitFor();

      // The paper calls the return internally consistent only when every box was read as printed.
      const section = paper(page).locator('#monthly-section-A');
      await section.waitFor();
      const consistent = await section.getByText('This return is internally consistent.', { exact: true }).count();
      const notice = await section
        .getByText('The boxes that were read add up, but not every box was read as printed, so this return is not yet shown as internally consistent.', { exact: true })
        .count();
      assert.deepEqual([consistent, notice], misread ? [0, 1] : [1, 0], kind);

      await page.waitForTimeout(1200);
      const june = stored(iso).clients[0].periods.find((p) => p.periodCode === '202506');
      const active = june.vat201Sources.find((s) => s.id === june.vat201ActiveSourceId);
      assert.deepEqual([active.sourceFileName, active.parserConfidence], [name, confidence], kind);
      const read = boxFields(june.vat201);
      const drawnBoxes = Object.fromEntries(Object.keys(read).map((field) => [field, boxes[field] ?? null]));
      if (misread) {
        const [code, field, shown] = misread;
        assert.notEqual(read[field], boxes[field], `${kind}: ${field}`);
        assert.deepEqual({ ...read, [field]: null }, { ...drawnBoxes, [field]: null }, kind);
        assert.ok(
          active.parserWarnings.includes(`Box ${code} as read ("${shown}") is not one amount in the order its digits stand, so it was not read as printed. Check it against the PDF before importing.`),
          `${kind}: ${JSON.stringify(active.parserWarnings)}`,
        );
      } else {
        assert.deepEqual(read, drawnBoxes, kind);
        assert.deepEqual(active.parserWarnings, [], kind);
      }
      await paper(page).getByRole('button', { name: '← Back to VAT Desk overview' }).click();
      await page.locator('.vat-periods').waitFor();
    }
  });
});
