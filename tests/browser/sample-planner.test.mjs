// The sample-planner program in a real browser: its start-up refusal, its
// window, its 55 commands reached through the page's own command API, and the
// argument and raw-byte rules of its dispatcher.

import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { after, before, describe, it } from 'node:test';
import ts from 'typescript';
import { runToExit, startProgram } from './harness.mjs';

const program = 'ledvik_sample_planner';
const notAvailable = 'This step is not available in this version yet. Nothing was changed.';
// The page methods of the section commands, whose bodies are built.
const sectionMethods = new Set([
  'createProject', 'updateProjectDetails', 'setProjectPurpose', 'configureExpenseGroups',
  'deriveAccountFactor', 'planAccountSample', 'syncEngagementFacts', 'resolveAccountFacts',
]);

// The program's permission manifest, command by command.
const plannerCommands = [
  'set_audit_project_purpose', 'launcher_client_changed', 'adopt_launcher_client', 'create_audit_project',
  'update_audit_project_details', 'pick_and_scan_audit_workbook', 'scan_audit_workbook_path', 'run_audit_import_from_file',
  'accept_audit_import', 'build_audit_population', 'configure_audit_risk_and_plan', 'preview_audit_selection',
  'generate_audit_selection_seed', 'finalise_audit_selection', 'revise_audit_selection', 'reopen_audit_project',
  'export_audit_selection_workbook', 'save_audit_sample_to_ledvik_folder', 'open_sample_working_paper', 'propose_audit_layout',
  'confirm_audit_ledger', 'create_audit_engagement', 'update_audit_engagement_details', 'upsert_audit_engagement_account',
  'remove_audit_engagement_account', 'plan_audit_account_sample', 'save_audit_engagement', 'retry_shared_trial_balance',
  'open_audit_engagement', 'open_launch_engagement', 'planner_launch_target', 'set_audit_account_project',
  'sync_audit_engagement_facts', 'summarise_audit_import_accounts', 'pick_and_reconcile_trial_balance',
  'record_trial_balance_reconciliation', 'assess_trial_balance_reconciliation', 'accept_trial_balance_exception',
  'pick_and_read_account_codes', 'derive_audit_account_factor', 'resolve_audit_account_facts', 'get_audit_method_disclosure',
  'pick_and_read_engagement_ledger', 'read_engagement_ledger_path', 'import_engagement_ledger', 'get_engagement_ledger_view',
  'remove_engagement_ledger', 'slice_engagement_ledger_to_section', 'preview_audit_selection_pair',
  'finalise_audit_selection_pair', 'save_gl_template', 'audit_import_rows', 'audit_snapshot_evidence',
  'inspect_trial_balance_measures', 'configure_audit_expense_groups',
];

/** The page's command module, compiled to a script that runs in the program's page. */
function commandModuleScript() {
  const source = readFileSync(resolve(import.meta.dirname, '../../apps/sample-planner/ui/src/commands.ts'), 'utf8');
  return ts.transpileModule(source, {
    compilerOptions: { module: ts.ModuleKind.CommonJS, target: ts.ScriptTarget.ES2022 },
  }).outputText;
}

/**
 * Runs every method of the page's command API against the program, each with
 * arguments of the right form; gives the command names sent and each
 * method's outcome (its value, or the text it rejected with).
 */
function runEveryMethod(page, script) {
  return page.evaluate(async (code) => {
    const module = { exports: {} };
    const shared = { currentBridge: () => window.__LEDVIK__ };
    new Function('exports', 'require', 'module', code)(module.exports, () => shared, module);
    const sent = [];
    const recorder = {
      invoke: (name, payload, options) => {
        sent.push(name);
        return window.__LEDVIK__.invoke(name, payload, options);
      },
    };
    const api = module.exports.createCommandApi(true, () => recorder);
    const p = { projectId: 'p-1' };
    const e = { engagementId: 'e-1' };
    const bytes = new Uint8Array([80, 75, 3, 4]);
    // The argument records the program reads in full before a body runs.
    const facts = {
      engagementId: 'e-1', engagementRevision: 1,
      details: {
        entityName: 'Acme', financialYearEnd: '2025-02-28', engagementReference: 'AC-25', preparer: 'AB',
        reviewer: null, overallMateriality: '100000', performanceMateriality: '75000',
      },
      accountId: 'a', accountName: 'Revenue', samplingUnitDescription: 'Invoice', completenessConsideration: 'GL to TB',
      misstatementDefinition: 'Overstatement', specificMateriality: '75000',
      specificMaterialitySource: { source: 'inherited' }, judgements: [],
    };
    const projectInput = {
      projectId: 'p-1',
      details: { glSourceDescription: 'GL 2025', accountOrCycle: 'Revenue', auditObjective: 'Occurrence' },
      engagement: facts, actor: 'AB',
    };
    const request = {
      path: '/gl.xlsx', expectedWorkbookFingerprint: 'a'.repeat(64), sheetName: 'GL', headerRow: 1,
      mapping: { amount: { mode: 'signed', amountColumn: 2, positiveIs: 'debit_positive' }, customRiskColumns: {} },
      conventions: {
        decimal: { decimalSeparator: '.' }, acceptedCurrencyTokens: ['R'],
        dates: { convention: 'iso_only', outsideRangeAction: 'review' },
      },
      requirements: { samplingUnit: 'line', requireDescriptionOrReference: true },
      decisions: { userExclusions: [], structuralInclusionOverrides: [] },
    };
    const tbResult = {
      path: '/tb.xlsx', sheetName: 'TB', skippedRows: [],
      report: {
        version: 'audit-trial-balance-v1', accounts: [], trialBalanceTotal: '0', ledgerMovementTotal: '0',
        differenceTotal: '0', reconciles: true,
      },
    };
    const exception = {
      investigation: 'Traced to a late journal.', unresolved: 'None', evidenceReference: 'WP 4.2',
      suitability: 'Complete otherwise.', confirmsNotMoreThanTrivial: true, reliabilityDoubt: false,
    };
    const calls = {
      createProject: [projectInput], updateProjectDetails: [p, {}, 'AB'], setProjectPurpose: [p, 'Cut-off', 'AB'],
      pickWorkbook: [], scanWorkbookPath: ['/w.xlsx'], importWorkbook: [request], acceptImport: [p, request, 'f'.repeat(64), 'AB'],
      buildPopulation: [p, {}, 'AB'], setRiskAndPlan: [p, {}, {}, 'AB'], saveMethodDraft: [p, {}, {}, 'AB'],
      generateSeed: [], createPreview: [p, 'AB'], finaliseSelection: [p, 'run-1', 'AB'],
      reviseSelection: [p, 'run-2', 'AB', { reason: 'r', policyReference: 'FP' }], reopenProject: [p, 'AB', 'More'],
      createEngagement: ['e-1', {}], updateEngagementDetails: [e, {}], upsertEngagementAccount: [e, {
        accountId: 'a', accountName: 'Revenue', auditObjective: 'Occurrence', samplingUnitDescription: 'Invoice',
        completenessConsideration: '', misstatementDefinition: '', specificMateriality: { source: 'inherited' },
        judgements: [],
      }],
      configureExpenseGroups: [e, {}], removeEngagementAccount: ['a', '/e.json'], deriveAccountFactor: [e, 'a'],
      planAccountSample: [e, 'a', '100.00', [{}]], saveEngagement: [e, null, 'audit-engagement.json'],
      retryTrialBalanceSharing: ['/e.json', 'r-1'], openEngagement: [], openLaunchEngagement: [], launchTarget: [],
      setAccountProject: [e, 'a', p], syncEngagementFacts: [p, e, 'AB'], summariseImportAccounts: [p],
      inspectTrialBalance: ['/tb.xlsx'], reconcileTrialBalance: [p, ['4000'], { path: '/tb.xlsx', selection: {} }, { engagement: e, engagementPath: '/e.json' }],
      recordTrialBalanceReconciliation: [p, tbResult, 'AB'], assessTrialBalanceReconciliation: [p],
      acceptTrialBalanceException: [p, exception, 'AB'], readAccountCodes: [], resolveAccountFacts: [e, 'a'],
      proposeLayout: ['/gl.xlsx', 'GL'], confirmLedger: [[{}], 'continuation_sheets'],
      exportWorkbook: [p, bytes, 'p-selection-run-1.xlsx', 'AB', bytes], openSampleWorkingPaper: ['revenue', 'Acme', '2025-02-28'],
      saveToLedvikFolder: [new TextEncoder().encode('{}\n'), 'revenue', bytes], getMethodDisclosure: [],
      launcherClientChanged: [], adoptLauncherClient: [{ clientName: '  Beta Ltd ', yearEnd: ' 2026-06-30' }],
      importRows: [p], snapshotEvidence: [p, 's-1'], pickAndReadEngagementLedger: [],
      readEngagementLedgerPath: ['/gl.json', { q: 'a' }], importEngagementLedger: [e, '/e.json', '/gl.json', 'AB', {}],
      getEngagementLedgerView: [{}, '/e.json'], removeEngagementLedger: [e, '/e.json'], saveGlTemplate: [bytes],
      sliceEngagementLedgerToSection: [e, '/e.json', p, ['4000'], 'AB', {}],
      previewSelectionPair: [p, {}, {}, {}, {}, 'AB'],
      finaliseSelectionPair: [p, {}, {}, {}, {}, 'run-3', 'AB', null, 'e'.repeat(64)],
    };
    const methods = Object.keys(api).filter((key) => key !== 'available');
    const outcomes = {};
    for (const method of methods) {
      if (!(method in calls)) {
        outcomes[method] = 'no arguments in the test for this method';
        continue;
      }
      try {
        outcomes[method] = { value: await api[method](...calls[method]) };
      } catch (error) {
        outcomes[method] = { rejected: error.message };
      }
    }
    return { methods, sent, outcomes };
  }, script);
}

describe('sample planner start-up', () => {
  it('refuses a test session before any window, whatever its value', async () => {
    for (const value of ['', '/tmp/session']) {
      const run = await runToExit({ program, env: { LEDVIK_TEST_SESSION_ROOT: value } });
      assert.equal(run.code, 101, `value ${JSON.stringify(value)}`);
      assert.match(
        run.stderr,
        /native test isolation refused before startup: Requested test isolation requires a debug Windows native-test-isolation candidate build\./,
      );
      assert.equal(run.browserStarted, false);
    }
  });
});

describe('sample planner window', () => {
  let app;
  before(async () => {
    app = await startProgram({ program });
  });
  after(async () => {
    await app?.stop();
  });

  it('opens its page with its title and policy and says no client was chosen', async () => {
    const { page } = app;
    assert.equal(await page.title(), 'Ledvik Sample Planner');
    assert.equal(await page.evaluate(() => document.documentElement.lang), 'en');
    await page.getByRole('heading', { name: 'Ledvik Sample Planner' }).waitFor();
    await page.getByText('No client was chosen when this window opened.').waitFor();
    const res = await fetch(`${app.origin}/index.html`);
    assert.equal(
      res.headers.get('content-security-policy'),
      "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; connect-src 'self'",
    );
    const html = await res.text();
    const assets = [...html.matchAll(/(?:src|href)="([^"]+)"/g)].map((m) => m[1]);
    assert.ok(assets.some((a) => /^\/assets\/index-[\w-]+\.js$/.test(a)), html);
    assert.ok(assets.some((a) => /^\/assets\/index-[\w-]+\.css$/.test(a)), html);
    for (const font of ['SourceSerif4-ExtraBold', 'SourceSans3-Variable', 'IBMPlexMono-Regular', 'IBMPlexMono-SemiBold']) {
      assert.equal((await fetch(`${app.origin}/fonts/${font}.woff2`)).status, 200, font);
    }
    assert.equal((await fetch(`${app.origin}/fonts/Outfit-Regular.woff2`)).status, 404);
  });

  it('reaches all 55 commands through the 56 methods of the page command API', async () => {
    const { methods, sent, outcomes } = await runEveryMethod(app.page, commandModuleScript());
    assert.equal(methods.length, 56);
    assert.deepEqual([...new Set(sent)].sort(), [...plannerCommands].sort());
    assert.equal(plannerCommands.length, 55);
    for (const method of methods) {
      const outcome = outcomes[method];
      if (method === 'launchTarget') {
        assert.deepEqual(outcome, { value: { clientName: null, yearEnd: null } });
      } else if (method === 'generateSeed') {
        assert.match(outcome.value, /^[0-9a-f]{64}$/);
      } else if (method === 'adoptLauncherClient' || method === 'launcherClientChanged') {
        assert.deepEqual(outcome, { value: null });
      } else if (method === 'getMethodDisclosure') {
        assert.equal(outcome.value.selectionAlgorithmVersion, 'sha256-counter-fisher-yates-v3');
        assert.match(outcome.value.musSource, /^\/\/ ==== include\/ledvik\/sample_planning\/mus\//);
        assert.match(outcome.value.samplingSourceSha256, /^[0-9a-f]{64}$/);
      } else if (sectionMethods.has(method)) {
        // Built bodies: an answer, or a refusal of their own, never the placeholder.
        assert.ok('value' in outcome || ('rejected' in outcome && outcome.rejected !== notAvailable), method);
      } else {
        assert.deepEqual(outcome, { rejected: notAvailable }, method);
      }
    }
    // Adoption made the trimmed client this window's launch target.
    assert.deepEqual(await app.invoke('planner_launch_target', {}), {
      ok: true,
      value: { clientName: 'Beta Ltd', yearEnd: '2026-06-30' },
    });
  });

  it('answers the shell not-found text for names that only look like commands', async () => {
    for (const name of ['Planner_launch_target', 'planner_launch_target ', 'planner_launch']) {
      assert.deepEqual(await app.invoke(name, {}), { ok: false, error: `Command ${name} not found` });
    }
  });

  it('draws fresh lower-case seeds, also for a raw body', async () => {
    const seeds = await app.page.evaluate(async () => {
      const call = (payload) => window.__LEDVIK__.invoke('generate_audit_selection_seed', payload);
      return [await call({}), await call({}), await call(new Uint8Array([1, 2, 3]))];
    });
    for (const seed of seeds) assert.match(seed, /^[0-9a-f]{64}$/);
    assert.equal(new Set(seeds).size, 3);
  });

  it('refuses raw bytes at the first key of a keyed command, optional or not', async () => {
    const answers = await app.page.evaluate(async () => {
      const names = ['scan_audit_workbook_path', 'inspect_trial_balance_measures', 'set_audit_project_purpose', 'save_gl_template'];
      const out = {};
      for (const name of names) {
        out[name] = await window.__LEDVIK__.invoke(name, new Uint8Array([76, 83, 80, 49])).then(
          (value) => ({ value }),
          (error) => ({ error }),
        );
      }
      return out;
    });
    const firstKey = {
      scan_audit_workbook_path: 'path',
      inspect_trial_balance_measures: 'path',
      set_audit_project_purpose: 'project',
      save_gl_template: 'bytes',
    };
    for (const [name, key] of Object.entries(firstKey)) {
      assert.deepEqual(answers[name], {
        error: `command ${name} expected a value for key ${key} but the IPC call used a bytes payload`,
      });
    }
  });

  it('refuses a draftOnly word, an unknown appendMode and a short override as arguments, before any body runs', async () => {
    const draft = await app.invoke('configure_audit_risk_and_plan', {
      project: {}, riskConfig: {}, samplingPlan: {}, actor: 'AB', draftOnly: 'yes',
    });
    assert.equal(draft.ok, false);
    assert.match(draft.error, /^invalid args `draftOnly` for command `configure_audit_risk_and_plan`: invalid type: string "yes", expected a boolean/);
    const append = await app.invoke('confirm_audit_ledger', { sources: [{ path: '/missing.xlsx' }], appendMode: 'replace' });
    assert.equal(append.ok, false);
    assert.match(
      append.error,
      /^invalid args `appendMode` for command `confirm_audit_ledger`: unknown variant `replace`, expected `continuation_sheets` or `consecutive_periods`/,
    );
    const missing = await app.invoke('open_sample_working_paper', { destination: 'revenue', clientName: 'Acme' });
    assert.deepEqual(missing, { ok: false, error: 'command open_sample_working_paper missing required key yearEnd' });
    const override = await app.invoke('finalise_audit_selection', {
      project: {}, runId: 'run-1', actor: 'AB', firmPolicyOverride: ['Late trial balance'],
    });
    assert.equal(override.ok, false);
    assert.match(
      override.error,
      /^invalid args `firmPolicyOverride` for command `finalise_audit_selection`: invalid length 1, expected struct FirmPolicyOverrideInput with 2 elements/,
    );
  });
});

describe('sample planner launched for a blank client', () => {
  let app;
  before(async () => {
    app = await startProgram({ program, env: { LEDVIK_ENGAGEMENT_CLIENT: '  ', LEDVIK_ENGAGEMENT_YEAR_END: '  ' } });
  });
  after(async () => {
    await app?.stop();
  });

  it('treats blank launch values as not given', async () => {
    assert.deepEqual(await app.invoke('planner_launch_target', {}), { ok: true, value: { clientName: null, yearEnd: null } });
  });
});

describe('sample planner launched for a client', () => {
  let app;
  const papers = mkdtempSync(join(tmpdir(), 'ledvik-planner-papers-'));
  before(async () => {
    mkdirSync(papers, { recursive: true });
    app = await startProgram({
      program,
      env: {
        LEDVIK_ENGAGEMENT_CLIENT: '  Acme Trading (Pty) Ltd ',
        LEDVIK_ENGAGEMENT_YEAR_END: '2025-02-28\t',
        LEDVIK_PAPERS_ROOT: papers,
      },
    });
  });
  after(async () => {
    await app?.stop();
    rmSync(papers, { recursive: true, force: true });
  });

  it('reports a new current client of the set-up program once', async () => {
    const current = join(papers, 'current-client.json');
    writeFileSync(current, JSON.stringify({ clientName: 'Acme Trading (Pty) Ltd', yearEnd: '2025-02-28' }));
    assert.deepEqual(await app.invoke('launcher_client_changed', {}), { ok: true, value: null });
    writeFileSync(current, JSON.stringify({ clientName: 'Beta Ltd', yearEnd: '2026-06-30', note: 'other keys are ignored' }));
    assert.deepEqual(await app.invoke('launcher_client_changed', {}), {
      ok: true,
      value: { clientName: 'Beta Ltd', yearEnd: '2026-06-30' },
    });
    assert.deepEqual(await app.invoke('launcher_client_changed', {}), { ok: true, value: null });
  });

  it('shows the trimmed launch client on its page', async () => {
    await app.page.getByText('Acme Trading (Pty) Ltd, year end 2025-02-28').waitFor();
    assert.deepEqual(await app.invoke('planner_launch_target', {}), {
      ok: true,
      value: { clientName: 'Acme Trading (Pty) Ltd', yearEnd: '2025-02-28' },
    });
  });
});
