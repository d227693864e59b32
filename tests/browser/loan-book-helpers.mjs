// Steps the loan book's browser tests share.

/**
 * Holds the page's first call of the named command back until `release()`
 * runs, so a test can see what the page shows while it waits.
 */
export async function holdFirstCall(page, command) {
  let release;
  const held = new Promise((r) => (release = r));
  let holding = true;
  await page.route('**/*', async (route) => {
    if (holding && route.request().method() === 'POST' && (route.request().postData() ?? '').includes(command)) {
      holding = false;
      await held;
    }
    await route.continue();
  });
  return release;
}
