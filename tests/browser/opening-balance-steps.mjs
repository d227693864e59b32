// Steps the opening-balance page's journeys share: a date typed into the
// suite's date field, the import overlay's reading of a plain trial-balance
// workbook (code, description, balance) and the import of one side through
// it, and the small trial balances of the walks from import to export.

/** The heading row of the walks' workbooks: code, description, balance and type. */
export const TB_HEADER = ['Account', 'Description', 'Balance 29 Feb 2024', 'Type'];

/** The audited year closed its profit into retained earnings: its income and expense accounts are nil. */
export const WALK_AUDITED = [
  ['1000', 'Bank', 500, 'Bank'],
  ['2300', 'Accruals', -300, 'Current liabilities'],
  ['3000', 'Retained earnings', -200, 'Retained earnings'],
  ['4000', 'Sales', 0, 'Sales'],
  ['5000', 'Wages', 0, 'Expenses'],
];

/** The client's profit of 50 is still open, and it split the accruals into two accounts. */
export const WALK_CLIENT = [
  ['1000', 'Bank', 500, 'Bank'],
  ['2300', 'Accruals', -200, 'Current liabilities'],
  ['2310', 'Leave pay accrual', -100, 'Current liabilities'],
  ['3000', 'Retained earnings', -150, 'Retained earnings'],
  ['4000', 'Sales', -250, 'Sales'],
  ['5000', 'Wages', 200, 'Expenses'],
];

/** An audited year that balances, for the out-of-balance walk. */
export const UNBALANCED_AUDITED = [
  ['1000', 'Bank', 5000, 'Bank'],
  ['1100', 'Trade receivables', 20000, 'Current assets'],
  ['3000', 'Retained earnings', -25000, 'Retained earnings'],
];

/** The client's receivables are 10,000 higher with nothing against them: its balances do not balance by as much. */
export const UNBALANCED_CLIENT = [
  ['1000', 'Bank', 5000, 'Bank'],
  ['1100', 'Trade receivables', 30000, 'Current assets'],
  ['3000', 'Retained earnings', -25000, 'Retained earnings'],
];

/** On "3 Retained earnings", the client file's scope set to the complete ledger in the detailed bridge, and the closing-basis review saved. */
export async function clientAsCompleteLedger(page) {
  await page.getByRole('tab', { name: '3 Retained earnings' }).click();
  await page.getByRole('region', { name: 'Profit and retained earnings' }).getByRole('button', { name: 'Detailed bridge and AFS check' }).click();
  const detail = page.getByRole('region', { name: 'Detailed bridge and AFS check' });
  await detail.getByRole('region', { name: 'Client opening/comparative' }).getByLabel('Scope', { exact: false }).first().selectOption('completeLedger');
  await detail.getByRole('button', { name: 'Save closing-basis review' }).click();
  await detail.getByText('Closing-basis review saved for this engagement.').waitFor();
}

/** Types a date into a date field, commits it with Enter and closes its calendar. */
export async function typeDate(field, typed) {
  await field.fill(typed);
  await field.press('Enter');
  await field.press('Escape');
}

/** From the set-up's home, past the guide of a new papers folder, to the first step of a client made from the opening-balance tile. */
export async function openClientWizard(page) {
  await page.getByRole('dialog', { name: 'One folder for the whole file' }).waitFor();
  await page.getByRole('button', { name: 'Next' }).click();
  await page.getByRole('button', { name: 'Next' }).click();
  await page.getByRole('button', { name: 'Start work' }).click();
  await page.getByRole('button', { name: /^Open Opening Balance/ }).click();
  await page.getByRole('dialog', { name: 'Start from the client, not the tool' }).getByRole('button', { name: 'Create the client' }).click();
  await page.getByText('1 of 3').waitFor();
}

/** The client made through that wizard with its year end, preparer and materiality, on the opening-balance screen. */
export async function addClientFromOpeningTile(page, { name, yearEnd, preparer }) {
  await openClientWizard(page);
  await page.getByLabel('Client name').fill(name);
  await typeDate(page.getByLabel('Year end'), yearEnd);
  await page.getByLabel('Your full name (preparer)').fill(preparer.name);
  await page.getByLabel('Your initials').fill(preparer.initials);
  await page.getByRole('button', { name: 'Next' }).click();
  await page.getByText('2 of 3').waitFor();
  await page.getByRole('button', { name: 'Next' }).click();
  await page.getByText('3 of 3').waitFor();
  await page.getByLabel('Overall materiality').fill('100000');
  await page.getByLabel('Performance materiality').fill('75000');
  await page.getByLabel('Clearly trivial').fill('5000');
  await page.getByRole('button', { name: 'Add client' }).click();
  await page.getByRole('heading', { name: 'Opening balances', level: 2 }).waitFor();
}

/** Sets the reading to code, description and balance in columns A to C with the header on row 1; `whileReading` looks before it is confirmed. */
export async function setReading(overlay, whileReading = async () => {}) {
  const field = (name) => overlay.getByLabel(name, { exact: true });
  await field('Header row').fill('1');
  await field('First data row').fill('2');
  await field('Code and name column').fill('');
  await field('Account code column').fill('1');
  await field('Description column').fill('2');
  await field('Debit column').fill('');
  await field('Credit column').fill('');
  await field('Balance column').fill('3');
  await whileReading(overlay);
  await overlay.getByLabel('The date and columns are confirmed').check();
}

/**
 * Imports a workbook of code, description, balance and type into one side
 * through the import overlay, setting the reading by hand when the proposal
 * reads no rows; `whileReading` looks at the reading's settings either way.
 */
export async function importSide(page, button, dialog, added, whileReading) {
  await page.getByRole('button', { name: button }).first().click();
  const overlay = page.getByRole('dialog', { name: dialog });
  await overlay.getByRole('button', { name: 'Choose workbook' }).click();
  await overlay.getByText(/^Workbook: /).waitFor();
  const proposed = (await overlay.locator('tr[data-row]').count()) > 0;
  if (whileReading || !proposed) {
    if ((await overlay.getByLabel('Header row', { exact: true }).count()) === 0) await overlay.getByRole('button', { name: 'Show settings' }).click();
  }
  if (!proposed) {
    await setReading(overlay, whileReading);
    await overlay.getByRole('button', { name: 'Review selected source' }).click();
  } else if (whileReading) {
    await whileReading(overlay);
  }
  await overlay.getByRole('button', { name: 'Accept source' }).click();
  await page.getByText(added, { exact: true }).waitFor();
}

/** From the set-up's home, the opening-balance page with "audited-tb.xlsx" and "client-tb.xlsx" imported, of so many accounts each. */
export async function openWithBothSides(page, auditedAccounts, clientAccounts) {
  await page.getByRole('button', { name: /^Open Opening Balance/ }).click();
  await page.getByRole('heading', { name: 'Opening balances', level: 2 }).waitFor();
  await importSide(page, 'Import audited source', 'Import audited CaseWare TB', `Audited balances at 29 February 2024 added: ${auditedAccounts} accounts from audited-tb.xlsx.`);
  await importSide(page, 'Import client source', 'Import client opening balances', `Client balances at 29 February 2024 added: ${clientAccounts} accounts from client-tb.xlsx.`);
}

/** The client import overlay with the workbook the file dialog answers with read, and its reading's settings shown; gives the overlay. */
export async function openClientReading(page, workbook) {
  await page.getByRole('button', { name: /^Open Opening Balance/ }).click();
  await page.getByRole('heading', { name: 'Opening balances', level: 2 }).waitFor();
  await page.getByRole('button', { name: 'Import client source' }).first().click();
  const overlay = page.getByRole('dialog', { name: 'Import client opening balances' });
  await overlay.getByRole('button', { name: 'Choose workbook' }).click();
  await overlay.getByText(`Workbook: ${workbook}`).waitFor();
  if ((await overlay.getByLabel('Header row', { exact: true }).count()) === 0) await overlay.getByRole('button', { name: 'Show settings' }).click();
  return overlay;
}
