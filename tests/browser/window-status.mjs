// The status line of a paper window ("tp-status"), and waiting for it to read
// a text: a wait that times out says what the status and alert lines read.

export const status = (page) => page.locator('.tp-status');

export async function statusReads(page, text) {
  try {
    await status(page).getByText(text, { exact: true }).waitFor({ timeout: 30000 });
  } catch (error) {
    const said = `${await status(page).textContent()} / ${(await page.getByRole('alert').allTextContents()).join(' | ')}`;
    throw new Error(`${error.message}\nstatus and alert: ${said}`);
  }
}
