// Steps of the planner's trial-balance journeys: an engagement in its
// managed Ledvik folder with an imported general ledger and one section,
// prepared through the program's own commands, then opened in the window on
// the section's populations stage.

import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { writeWorkbook } from './planner-files.mjs';

/** The value of a command that must succeed. */
export async function call(app, name, args) {
  const answer = await app.invoke(name, args);
  assert.ok(answer.ok, `${name} failed: ${JSON.stringify(answer.error)}`);
  return answer.value;
}

/** The engagement folder of a client and year end in a papers root, marked as the client's. */
export function engagementFolder(papers, clientName, yearEnd) {
  const slug = clientName.split(/\s+/).filter(Boolean).join('-');
  const folder = join(papers, 'engagements', `${slug}-${yearEnd}`);
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, 'engagement.json'), JSON.stringify({ clientName, yearEnd }));
  return folder;
}

/** A general ledger workbook: one posting row per [date, code, name, description, debit, credit]. */
export function writeLedger(path, postings) {
  return writeWorkbook(path, [
    { name: 'GL', rows: [['Date', 'Account code', 'Account name', 'Description', 'Debit', 'Credit'], ...postings] },
  ]);
}

/**
 * An engagement saved in its managed folder, with its ledger imported and one
 * section (account "section") whose project has the purpose, ticked codes and
 * PPE plan given. Gives {engagement, path, folder}.
 */
export async function prepareSection(app, options) {
  const { papers, clientName, yearEnd, purpose, postings, codes = [], ppePlan = null, clearlyTrivial = null } = options;
  const folder = engagementFolder(papers, clientName, yearEnd);
  const details = {
    entityName: clientName,
    financialYearEnd: yearEnd,
    engagementReference: 'ENG-1',
    preparer: 'Ana',
    reviewer: null,
    overallMateriality: '10000',
    performanceMateriality: '7500',
    ...(clearlyTrivial ? { clearlyTrivial } : {}),
  };
  let engagement = await call(app, 'create_audit_engagement', { engagementId: 'eng-1', details });
  const path = join(folder, 'audit-engagement.json');
  const saved = await call(app, 'save_audit_engagement', { engagement, currentPath: path, suggestedName: 'audit-engagement.json' });
  assert.equal(saved.path, path);
  const gl = writeLedger(join(folder, 'gl.xlsx'), postings);
  const imported = await call(app, 'import_engagement_ledger', { engagement, engagementPath: path, path: gl, actor: 'Ana', answers: {} });
  engagement = imported.engagement;
  engagement = await call(app, 'upsert_audit_engagement_account', {
    engagement,
    account: {
      accountId: 'section',
      accountName: 'Section',
      auditObjective: 'Existence',
      samplingUnitDescription: 'Posting lines',
      completenessConsideration: 'Reconciled to the trial balance',
      misstatementDefinition: 'Any difference',
      specificMateriality: { source: 'inherited' },
      judgements: [],
      glAccountCodes: codes,
      ...(ppePlan ? { ppePlan } : {}),
    },
  });
  const facts = await call(app, 'resolve_audit_account_facts', { engagement, accountId: 'section' });
  const created = await call(app, 'create_audit_project', {
    input: {
      projectId: 'section',
      details: {
        glSourceDescription: 'Recorded general ledger supplied by management',
        accountOrCycle: 'Section',
        auditObjective: 'Existence',
        completenessPopulationDescription: null,
      },
      engagement: facts,
      actor: 'Ana',
    },
  });
  const withPurpose = await call(app, 'set_audit_project_purpose', { project: created.project ?? created, purpose, actor: 'Ana' });
  const project = withPurpose.project ?? withPurpose;
  engagement = await call(app, 'set_audit_account_project', { engagement, accountId: 'section', project });
  await call(app, 'save_audit_engagement', { engagement, currentPath: path, suggestedName: 'audit-engagement.json' });
  return { engagement, path, folder };
}

/** From a fresh page: opens the engagement file, its section, and the populations stage. */
export async function openPopulations(app, path) {
  const { page } = app;
  await page.reload();
  const open = page.getByRole('button', { name: 'Open an existing engagement' });
  await page.waitForFunction((el) => !el.disabled, await open.elementHandle());
  answerDialogs(app, path);
  await open.click();
  await page.getByRole('button', { name: 'Open Section', exact: true }).click();
  const rail = page.getByRole('navigation', { name: 'Sample Planner stages' });
  await rail.getByRole('button', { name: /Populations & preview/ }).click();
  await page.getByRole('heading', { name: '1. Reconcile the trial balance · required' }).waitFor();
}

/** Waits until nothing runs: the choose button is free again. */
export async function settled(page) {
  await page.waitForFunction(() => {
    const button = document.getElementById('planner-choose-trial-balance');
    return button !== null && !button.disabled && !document.querySelector('[data-testid="busy-overlay"]');
  });
}

/** A trial balance with one sheet: a header row, then one row per line. */
export function writeTrialBalance(path, header, lines, sheetName = 'TB') {
  return writeWorkbook(path, [{ name: sheetName, rows: [header, ...lines] }]);
}

/** The text of every element matching a selector, trimmed. */
export function texts(page, selector) {
  return page.locator(selector).evaluateAll((els) => els.map((el) => el.textContent.trim()));
}

/**
 * Changes the section's ticked codes through the window's shared state, as a
 * click in the section's account table does; the state is found from the
 * page's root through React's own records of the tree. For a change while a
 * command runs: the window is busy then and keeps the table out of reach.
 */
export function setTickedCodes(page, codes) {
  return page.evaluate((value) => {
    const root = document.getElementById('root');
    const key = Object.keys(root).find((k) => k.startsWith('__reactContainer$'));
    const stack = [root[key]];
    while (stack.length > 0) {
      const fiber = stack.pop();
      if (!fiber) continue;
      const state = fiber.memoizedProps?.value;
      if (state && typeof state.setTickedCodes === 'function' && 'samplingGate' in state) {
        state.setTickedCodes(value);
        return;
      }
      stack.push(fiber.child, fiber.sibling);
    }
    throw new Error('The window state was not found.');
  }, codes);
}

/** Adds answers for the next file dialogs the program opens. */
export function answerDialogs(app, ...answers) {
  const script = app.env.LEDVIK_DIALOG_SCRIPT;
  const list = JSON.parse(readFileSync(script, 'utf8'));
  writeFileSync(script, JSON.stringify([...list, ...answers]));
}

function commandName(route) {
  try {
    return JSON.parse(route.request().postData() ?? '').name;
  } catch {
    return null;
  }
}

/**
 * Watches the page's commands: every call's name and arguments are kept;
 * a held command waits until released, then goes to the program; a failed
 * one is answered with the error record instead. Call `stop()` at the end.
 */
export async function watchCommands(page) {
  const calls = [];
  const holds = new Map();
  const failures = new Map();
  const handler = async (route) => {
    const name = commandName(route);
    let args = null;
    try {
      args = JSON.parse(route.request().postData() ?? '').args ?? null;
    } catch {
      // not a command call
    }
    calls.push({ name, args });
    const failure = failures.get(name);
    if (failure && failure.when(calls)) {
      failures.delete(name);
      await route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify({ ok: false, error: failure.error }) });
      return;
    }
    const hold = holds.get(name);
    if (hold) {
      holds.delete(name);
      hold.reached();
      await hold.released;
    }
    await route.continue();
  };
  await page.route((url) => url.pathname === '/__ledvik/invoke', handler);
  return {
    calls,
    names: () => calls.map((c) => c.name),
    /** Holds the next call of a command; gives {reached, release}. */
    hold(name) {
      let reached;
      let release;
      const hold = {
        reached: null,
        released: new Promise((r) => (release = r)),
      };
      const seen = new Promise((r) => (reached = r));
      hold.reached = reached;
      holds.set(name, hold);
      return { reached: seen, release };
    },
    /** Fails the next call of a command for which when(callsSoFar) holds. */
    fail(name, error, when = () => true) {
      failures.set(name, { error, when });
    },
    stop: () => page.unroute((url) => url.pathname === '/__ledvik/invoke', handler),
  };
}

/** Every control inside a region is disabled. */
export async function everyControlDisabled(locator) {
  const states = await locator.locator('button, input, select, textarea').evaluateAll((els) =>
    els.map((el) => [el.tagName.toLowerCase() + (el.textContent?.trim() ? ` ${el.textContent.trim()}` : ''), el.matches(':disabled')]),
  );
  assert.ok(states.length > 0, 'no controls found');
  assert.deepEqual(states.filter(([, disabled]) => !disabled), []);
}
