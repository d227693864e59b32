// The sample-planner program in a real browser: its start-up refusal, its
// window, its 55 commands reached through the page's own command API, and the
// argument and raw-byte rules of its dispatcher; its page: the welcome view,
// the crash screen, the stage rail and the page without the desktop shell.
// Screenshots go to test-results/sample-planner-ui/.

import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { after, before, describe, it } from 'node:test';
import ts from 'typescript';
import { buildUi, launchChromium, runToExit, serveFolder, startProgram } from './harness.mjs';
import { assertNoSideways, screenshot, sizes } from './planner-view-steps.mjs';

const program = 'ledvik_sample_planner';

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
  'inspect_trial_balance_measures', 'check_trial_balance_measures', 'configure_audit_expense_groups',
  'audit_import_movements',
];

// Every named record the page sends, in its empty form as the program writes
// it (the project and engagement as drafts with every member at its default).
const emptyRecords = {
  AuditProject: "{\"acceptedImport\":null,\"createdAt\":\"1970-01-01T00:00:00Z\",\"currentPreview\":null,\"details\":{\"accountOrCycle\":\"\",\"auditObjective\":\"\",\"completenessPopulationDescription\":null,\"glSourceDescription\":\"\"},\"engagement\":{\"accountId\":\"\",\"accountName\":\"\",\"completenessConsideration\":\"\",\"details\":{\"engagementReference\":\"\",\"entityName\":\"\",\"financialYearEnd\":\"1970-01-01\",\"overallMateriality\":\"0\",\"performanceMateriality\":\"0\",\"preparer\":\"\",\"reviewer\":null},\"engagementId\":\"\",\"engagementRevision\":0,\"judgements\":[],\"misstatementDefinition\":\"\",\"samplingUnitDescription\":\"\",\"specificMateriality\":\"0\",\"specificMaterialitySource\":{\"source\":\"inherited\"}},\"finalisedSnapshots\":[],\"history\":[],\"historyFingerprint\":\"\",\"historyFingerprintVersion\":\"audit-project-history-v1\",\"lastModifiedAt\":\"1970-01-01T00:00:00Z\",\"population\":null,\"populationDefinition\":null,\"projectFingerprint\":\"\",\"projectFingerprintVersion\":\"audit-project-state-v1\",\"projectId\":\"\",\"revision\":1,\"riskConfig\":null,\"samplingPlan\":null,\"schemaVersion\":8,\"status\":\"draft\"}",
  Engagement: "{\"accounts\":[],\"details\":{\"engagementReference\":\"\",\"entityName\":\"\",\"financialYearEnd\":\"1970-01-01\",\"overallMateriality\":\"0\",\"performanceMateriality\":\"0\",\"preparer\":\"\",\"reviewer\":null},\"engagementId\":\"\",\"fingerprint\":\"\",\"fingerprintVersion\":\"audit-engagement-fingerprint-v1\",\"ledger\":null,\"revision\":1,\"schemaVersion\":4}",
  AuditProjectDetails: "{\"glSourceDescription\":\"\",\"accountOrCycle\":\"\",\"auditObjective\":\"\",\"completenessPopulationDescription\":null}",
  EngagementDetails: "{\"entityName\":\"\",\"financialYearEnd\":\"1970-01-01\",\"engagementReference\":\"\",\"preparer\":\"\",\"reviewer\":null,\"overallMateriality\":\"0\",\"performanceMateriality\":\"0\"}",
  PopulationDefinition: "{\"samplingUnit\":\"line\",\"sourceScope\":\"full_general_ledger\",\"requestFullGlBalanceCheck\":false,\"controlTotal\":{\"availability\":\"unavailable\"},\"signScope\":\"all\"}",
  RiskConfig: "{\"configVersion\":\"\",\"methodology\":{\"auditObjective\":\"\",\"assertions\":[],\"assessedRiskLevel\":\"\",\"riskAssessmentReason\":\"\",\"controlsRelianceBasis\":null,\"materiality\":null,\"performanceMateriality\":null,\"expectedMisstatement\":null,\"sampleSizeBasis\":\"\",\"approvedMethodologySource\":null},\"rules\":[]}",
  SamplingPlan: "{\"planVersion\":\"\",\"seed\":\"\",\"algorithm\":\"sha256_counter_fisher_yates_v3\",\"method\":{\"method\":\"entire_population\"},\"riskScoreTargetThreshold\":null,\"manualAdditions\":[]}",
  ExpensePlan: "{\"version\":1,\"parentAccountId\":\"\",\"selectedAccountCodes\":[],\"groups\":[]}",
  EngagementLedgerRef: "{\"ledgerId\":\"\",\"ledgerFingerprint\":\"\",\"workbookFingerprint\":\"\",\"sourceFileName\":\"\",\"sidecarFileName\":\"\",\"importedAt\":\"1970-01-01T00:00:00Z\",\"importedBy\":\"\",\"accountCount\":0,\"rowCount\":0}",
  AssertionJudgement: "{\"assertion\":\"completeness\",\"rmm\":\"high\",\"assuranceObtained\":\"none\"}",
  Selection: "{\"sourceFingerprint\":\"\",\"sheetName\":\"\",\"currentMeasureId\":\"\",\"currentRole\":\"\",\"currentDate\":\"\",\"periodStart\":null,\"priorMeasureId\":null,\"priorDate\":null,\"scopeConfirmed\":false}",
  TbOnlyScopeReview: "{\"path\":\"\",\"selection\":{\"sourceFingerprint\":\"\",\"sheetName\":\"\",\"currentMeasureId\":\"\",\"currentRole\":\"\",\"currentDate\":\"\",\"periodStart\":null,\"priorMeasureId\":null,\"priorDate\":null,\"scopeConfirmed\":false},\"accountCodes\":[],\"sourceScope\":\"full_general_ledger\"}",
  ImportResult: "{\"importVersion\":\"audit-import-preflight-v3\",\"fileName\":\"\",\"workbookFingerprint\":\"\",\"sheetName\":\"\",\"headerRow\":0,\"mapping\":{\"accountAssignment\":{\"mode\":\"columns\"},\"rowJoin\":{\"mode\":\"one_row_per_transaction\"},\"amount\":{\"mode\":\"debit_credit\",\"debitColumn\":0,\"creditColumn\":0,\"sign\":\"debit_positive\"},\"transactionDate\":null,\"postingDate\":null,\"documentDate\":null,\"journalNumber\":null,\"documentNumber\":null,\"batchNumber\":null,\"description\":null,\"accountCode\":null,\"accountName\":null,\"counterparty\":null,\"counterpartyCode\":null,\"preparer\":null,\"sourceType\":null,\"branch\":null,\"costCentre\":null,\"currency\":null,\"runningBalance\":null,\"customGroupKey\":null,\"customRiskColumns\":{}},\"conventions\":{\"decimal\":{\"decimalSeparator\":\".\",\"thousandsSeparator\":null},\"acceptedCurrencyTokens\":[],\"dates\":{\"convention\":\"auto_safe\",\"requiredField\":null,\"expectedFrom\":null,\"expectedTo\":null,\"outsideRangeAction\":\"review\"}},\"headerValues\":[],\"mappingFingerprint\":\"\",\"mappedFields\":[],\"requirements\":{\"samplingUnit\":\"line\",\"requireDescriptionOrReference\":true},\"decisions\":{\"userExclusions\":[],\"structuralInclusionOverrides\":[]},\"rows\":[],\"summary\":{\"sourceRows\":0,\"ready\":0,\"review\":0,\"blocked\":0,\"structuralExcluded\":0,\"userExcluded\":0},\"dateDistributionByMonth\":{}}",
};

/** A module of the page's source, compiled to a script that runs in the program's page. */
function moduleScript(path) {
  const source = readFileSync(resolve(import.meta.dirname, '../..', path), 'utf8');
  return ts.transpileModule(source, {
    compilerOptions: { module: ts.ModuleKind.CommonJS, target: ts.ScriptTarget.ES2022 },
  }).outputText;
}

/** The page's command module, with the shared module it shapes raw byte arguments with. */
function commandModuleScript() {
  return { code: moduleScript('apps/sample-planner/ui/src/commands.ts'), bytesCode: moduleScript('ui/shared/src/bytes/arguments.ts') };
}

/**
 * Runs every method of the page's command API against the program, each with
 * arguments of the right form; gives the command names sent and each
 * method's outcome (its value, or the text it rejected with).
 */
function runEveryMethod(page, script) {
  return page.evaluate(async ({ code, bytesCode, records }) => {
    const bytesModule = { exports: {} };
    new Function('exports', 'require', 'module', bytesCode)(bytesModule.exports, () => ({}), bytesModule);
    const module = { exports: {} };
    const shared = { currentBridge: () => window.__LEDVIK__ };
    const required = (name) => (name === '@ledvik/ui-shared/bytes' ? bytesModule.exports : shared);
    new Function('exports', 'require', 'module', code)(module.exports, required, module);
    const sent = [];
    const recorder = {
      invoke: (name, payload, options) => {
        sent.push(name);
        return window.__LEDVIK__.invoke(name, payload, options);
      },
    };
    const api = module.exports.createCommandApi(true, () => recorder);
    const r = Object.fromEntries(Object.entries(records).map(([name, text]) => [name, JSON.parse(text)]));
    const p = r.AuditProject;
    const e = r.Engagement;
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
      createProject: [projectInput], updateProjectDetails: [p, r.AuditProjectDetails, 'AB'], setProjectPurpose: [p, 'Cut-off', 'AB'],
      pickWorkbook: [], scanWorkbookPath: ['/w.xlsx'], importWorkbook: [request], acceptImport: [p, request, 'f'.repeat(64), 'AB'],
      buildPopulation: [p, r.PopulationDefinition, 'AB'], setRiskAndPlan: [p, r.RiskConfig, r.SamplingPlan, 'AB'],
      saveMethodDraft: [p, r.RiskConfig, r.SamplingPlan, 'AB'],
      generateSeed: [], createPreview: [p, 'AB'], finaliseSelection: [p, 'run-1', 'AB'],
      reviseSelection: [p, 'run-2', 'AB', { reason: 'r', policyReference: 'FP' }], reopenProject: [p, 'AB', 'More'],
      createEngagement: ['e-1', r.EngagementDetails], updateEngagementDetails: [e, r.EngagementDetails], upsertEngagementAccount: [e, {
        accountId: 'a', accountName: 'Revenue', auditObjective: 'Occurrence', samplingUnitDescription: 'Invoice',
        completenessConsideration: '', misstatementDefinition: '', specificMateriality: { source: 'inherited' },
        judgements: [],
      }],
      configureExpenseGroups: [e, r.ExpensePlan], removeEngagementAccount: ['a', '/e.json'], deriveAccountFactor: [e, 'a'],
      planAccountSample: [e, 'a', '100.00', [r.AssertionJudgement]], saveEngagement: [e, null, 'audit-engagement.json'],
      retryTrialBalanceSharing: ['/e.json', 'r-1'], openEngagement: [], openLaunchEngagement: [], launchTarget: [],
      setAccountProject: [e, 'a', p], syncEngagementFacts: [p, e, 'AB'], summariseImportAccounts: [p],
      inspectTrialBalance: ['/tb.xlsx'], checkTrialBalanceMeasures: ['/tb.xlsx', r.Selection, '2025-02-28'], reconcileTrialBalance: [p, ['4000'], { path: '/tb.xlsx', selection: r.Selection }, { engagement: e, engagementPath: '/e.json' }],
      recordTrialBalanceReconciliation: [p, tbResult, 'AB'], assessTrialBalanceReconciliation: [p],
      acceptTrialBalanceException: [p, exception, 'AB'], readAccountCodes: [], resolveAccountFacts: [e, 'a'],
      proposeLayout: ['/gl.xlsx', 'GL'], confirmLedger: [[r.ImportResult], 'continuation_sheets'],
      exportWorkbook: [p, bytes, 'p-selection-run-1.xlsx', 'AB', bytes], openSampleWorkingPaper: ['revenue', 'Acme', '2025-02-28'],
      saveToLedvikFolder: [new TextEncoder().encode('{}\n'), 'revenue', bytes], getMethodDisclosure: [],
      launcherClientChanged: [], adoptLauncherClient: [{ clientName: '  Beta Ltd ', yearEnd: ' 2026-06-30' }],
      importRows: [p], importMovements: [p], snapshotEvidence: [p, 's-1'], pickAndReadEngagementLedger: [],
      readEngagementLedgerPath: ['/gl.json', { q: 'a' }], importEngagementLedger: [e, '/e.json', '/gl.json', 'AB', {}],
      getEngagementLedgerView: [r.EngagementLedgerRef, '/e.json'], removeEngagementLedger: [e, '/e.json'], saveGlTemplate: [bytes],
      sliceEngagementLedgerToSection: [e, '/e.json', p, ['4000'], 'AB', r.TbOnlyScopeReview],
      previewSelectionPair: [p, r.PopulationDefinition, r.PopulationDefinition, r.RiskConfig, r.SamplingPlan, 'AB'],
      finaliseSelectionPair: [
        p, r.PopulationDefinition, r.PopulationDefinition, r.RiskConfig, r.SamplingPlan, 'run-3', 'AB', null, 'e'.repeat(64),
      ],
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
  }, { ...script, records: emptyRecords });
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
    // Every dialog a body opens is cancelled.
    app = await startProgram({ program, dialogAnswers: Array(64).fill(null) });
  });
  after(async () => {
    await app?.stop();
  });

  it('opens its page with its title and policy on the welcome view without a launch client', async () => {
    const { page } = app;
    assert.equal(await page.title(), 'Ledvik Sample Planner');
    assert.equal(await page.evaluate(() => document.documentElement.lang), 'en');
    await page.getByRole('heading', { name: 'Start with the engagement' }).waitFor();
    await page.getByText('Ledvik Tools · Sample Planner', { exact: true }).waitFor();
    await page.getByRole('button', { name: 'Create a new engagement' }).waitFor();
    await page.getByRole('button', { name: 'Open an existing engagement' }).waitFor();
    assert.equal(await page.getByRole('button', { name: /from the Ledvik folder$/ }).count(), 0);
    assert.equal(await page.getByTestId('planner-state').textContent(), 'No engagement');
    assert.equal(await page.getByText('Desktop app required.').count(), 0);
    assert.equal(await page.getByRole('navigation', { name: 'Sample Planner stages' }).count(), 0);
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

  it('reaches all 57 commands through the 58 methods of the page command API', async () => {
    const { methods, sent, outcomes } = await runEveryMethod(app.page, commandModuleScript());
    assert.equal(methods.length, 58);
    assert.deepEqual([...new Set(sent)].sort(), [...plannerCommands].sort());
    assert.equal(plannerCommands.length, 57);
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
      } else {
        // The arguments read, so the body ran: it answered with a value or its
        // own error record, never the argument reader's text.
        assert.ok('value' in outcome || !/^(invalid args|command |Command )/.test(outcome.rejected), `${method}: ${JSON.stringify(outcome)}`);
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
      project: JSON.parse(emptyRecords.AuditProject), riskConfig: JSON.parse(emptyRecords.RiskConfig),
      samplingPlan: JSON.parse(emptyRecords.SamplingPlan), actor: 'AB', draftOnly: 'yes',
    });
    assert.equal(draft.ok, false);
    assert.match(draft.error, /^invalid args `draftOnly` for command `configure_audit_risk_and_plan`: invalid type: string "yes", expected a boolean/);
    const append = await app.invoke('confirm_audit_ledger', { sources: [], appendMode: 'replace' });
    assert.equal(append.ok, false);
    assert.match(
      append.error,
      /^invalid args `appendMode` for command `confirm_audit_ledger`: unknown variant `replace`, expected `continuation_sheets` or `consecutive_periods`/,
    );
    const missing = await app.invoke('open_sample_working_paper', { destination: 'revenue', clientName: 'Acme' });
    assert.deepEqual(missing, { ok: false, error: 'command open_sample_working_paper missing required key yearEnd' });
    const override = await app.invoke('finalise_audit_selection', {
      project: JSON.parse(emptyRecords.AuditProject), runId: 'run-1', actor: 'AB',
      firmPolicyOverride: ['Late trial balance'],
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

  it('offers the trimmed launch client on its welcome view', async () => {
    await app.page.getByRole('button', { name: 'Open Acme Trading (Pty) Ltd · 28/02/2025 from the Ledvik folder', exact: true }).waitFor();
    await app.page.getByRole('button', { name: 'Create a new engagement' }).waitFor();
    await app.page.getByRole('button', { name: 'Open a different engagement file' }).waitFor();
    assert.deepEqual(await app.invoke('planner_launch_target', {}), {
      ok: true,
      value: { clientName: 'Acme Trading (Pty) Ltd', yearEnd: '2025-02-28' },
    });
  });
});

// ---- The page's views in the program's window.

/** The command a routed bridge request calls; null for a raw-bytes call. */
function commandNameOf(route) {
  try {
    return JSON.parse(route.request().postData() ?? '').name;
  } catch {
    return null;
  }
}

/**
 * Answers the named commands in the page's place, through the window's own
 * bridge: a call to one of them gets the scripted value, every other call
 * goes to the program. Gives the names answered so.
 */
async function scriptCommands(page, replies) {
  const answered = [];
  await page.route(
    (url) => url.pathname === '/__ledvik/invoke',
    async (route) => {
      const name = commandNameOf(route);
      if (name !== null && Object.hasOwn(replies, name)) {
        answered.push(name);
        const value = typeof replies[name] === 'function' ? replies[name]() : replies[name];
        await route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify({ ok: true, value }) });
        return;
      }
      await route.continue();
    },
  );
  return answered;
}

/** Reloads the program's page at the wide size; gives its launch-client button once the start-up open has finished. */
async function freshWelcome(page) {
  await page.setViewportSize(sizes[0]);
  await page.reload();
  const open = page.getByRole('button', { name: 'Open Acme Trading (Pty) Ltd · 28/02/2025 from the Ledvik folder' });
  await page.waitForFunction((el) => !el.disabled, await open.elementHandle());
  return open;
}

const details = {
  entityName: 'Acme Trading (Pty) Ltd',
  financialYearEnd: '2025-02-28',
  engagementReference: 'AC-25',
  preparer: 'AB',
  reviewer: null,
  overallMateriality: '100000.00',
  performanceMateriality: '75000.00',
};
const revenue = {
  accountId: 'revenue',
  accountName: 'Revenue',
  auditObjective: 'Occurrence',
  samplingUnitDescription: 'Invoice',
  completenessConsideration: '',
  misstatementDefinition: '',
  glAccountCodes: ['4000'],
  specificMateriality: { source: 'inherited' },
  judgements: [],
};
const engagement = { engagementId: 'e-1', engagementRevision: 1, details, accounts: [revenue], ledger: null };
const draftProject = {
  projectId: 'revenue',
  revision: 1,
  status: 'draft',
  details: { glSourceDescription: 'Recorded general ledger supplied by management', accountOrCycle: 'Revenue', auditObjective: 'Occurrence' },
  engagement: { engagementId: 'e-1', accountId: 'revenue', details, specificMateriality: '75000.00' },
  finalisedSnapshots: [],
};

describe('sample planner page in its window', () => {
  let app;
  const consoleErrors = [];
  before(async () => {
    app = await startProgram({
      program,
      env: { LEDVIK_ENGAGEMENT_CLIENT: 'Acme Trading (Pty) Ltd', LEDVIK_ENGAGEMENT_YEAR_END: '2025-02-28' },
    });
    app.page.on('console', (message) => message.type() === 'error' && consoleErrors.push(message.text()));
  });
  after(async () => {
    await app?.stop();
  });

  it('shows the welcome view at both window sizes', async () => {
    const { page } = app;
    const open = page.getByRole('button', { name: 'Open Acme Trading (Pty) Ltd · 28/02/2025 from the Ledvik folder' });
    await open.waitFor();
    // The start-up open has finished: the buttons are free again.
    await page.waitForFunction((el) => !el.disabled, await open.elementHandle());
    for (const size of sizes) {
      await page.setViewportSize(size);
      await assertNoSideways(page, `welcome ${size.name}`);
      await screenshot(page, `welcome-${size.name}`);
    }
    await page.getByText('Local files · deterministic rules · immutable runs.', { exact: false }).waitFor();
    const fonts = await page.evaluate(() => ({
      heading: getComputedStyle(document.querySelector('h1')).fontFamily,
      body: getComputedStyle(document.body).fontFamily,
      paper: getComputedStyle(document.body).backgroundColor,
    }));
    assert.match(fonts.heading, /^"Source Serif 4"/);
    assert.match(fonts.body, /^"Source Sans 3"/);
    assert.equal(fonts.paper, 'rgb(244, 243, 236)');
  });

  it('opens a section of the launch client on the stage rail in its first state', async () => {
    const { page } = app;
    const answered = await scriptCommands(page, {
      open_launch_engagement: { engagement, path: '/papers/engagements/acme/audit-engagement.json', recoveryNotice: null },
      resolve_audit_account_facts: draftProject.engagement,
      create_audit_project: {
        project: draftProject,
        validationIssues: [{ code: 'AUDIT_X', message: 'undefined', field: null }],
        notice: '',
      },
      set_audit_account_project: { ...engagement, accounts: [{ ...revenue, project: draftProject }] },
      save_audit_engagement: { path: '/papers/engagements/acme/audit-engagement.json' },
    });
    try {
      await page.getByRole('button', { name: 'Open Acme Trading (Pty) Ltd · 28/02/2025 from the Ledvik folder' }).click();
      await page.getByText('Opened this client from the Ledvik folder.').waitFor();
      assert.equal(await page.getByTestId('planner-state').textContent(), 'Engagement open · no account selected');
      await page.getByRole('button', { name: 'Open Revenue' }).click();
      const rail = page.getByRole('navigation', { name: 'Sample Planner stages' });
      await rail.waitFor();
      assert.deepEqual(answered, [
        'open_launch_engagement', 'resolve_audit_account_facts', 'create_audit_project', 'set_audit_account_project', 'save_audit_engagement',
      ]);
      const entries = await rail.locator('li').evaluateAll((items) =>
        items.map((li) => [li.dataset.state, li.querySelector('.planner-rail__label').textContent, li.innerText.includes('Not ready yet')]),
      );
      assert.deepEqual(entries, [
        ['current', 'Scope & risk', false],
        ['waiting', 'Method & rules', true],
        ['waiting', 'Populations & preview', true],
        ['waiting', 'Finalised run', true],
        ['waiting', 'Export', true],
      ]);
      assert.equal(await page.getByTestId('planner-state').textContent(), 'Draft · revision 1');
      await page.getByRole('heading', { name: 'Scope & risk' }).waitFor();
      const checks = page.locator('details.planner-validation');
      assert.equal(await checks.locator('summary').textContent(), '1 current project validation check');
      assert.equal(await checks.evaluate((d) => d.open), false);
      await checks.locator('summary').click();
      await checks.getByText('This check did not include a message. Reopen the section and try again.').waitFor();
      for (const size of sizes) {
        await page.setViewportSize(size);
        await assertNoSideways(page, `stages ${size.name}`);
        await screenshot(page, `stage-rail-${size.name}`);
      }
      // An unready draft: every later stage sends the user back to Scope & risk.
      await rail.getByRole('button', { name: /Method & rules/ }).click();
      assert.equal(await rail.locator('li[data-state="current"] .planner-rail__label').textContent(), 'Scope & risk');
      assert.equal(await page.getByText('Complete the preceding stage first.').count(), 0);
      // The engagement view and back.
      await page.getByRole('button', { name: 'Engagement', exact: true }).click();
      await page.getByRole('heading', { name: 'Acme Trading (Pty) Ltd', level: 1 }).waitFor();
      for (const size of sizes) {
        await page.setViewportSize(size);
        await assertNoSideways(page, `engagement ${size.name}`);
        await screenshot(page, `engagement-${size.name}`);
      }
      await page.getByRole('button', { name: 'Back to account' }).click();
      await rail.waitFor();
    } finally {
      await page.unrouteAll({ behavior: 'wait' });
    }
  });

  it('stores a reopened draft once when it takes the moved engagement facts, and not on a plain reopen', async () => {
    const { page } = app;
    const open = await freshWelcome(page);
    const moved = { ...details, performanceMateriality: '60000.00' };
    const synced = { ...draftProject, revision: 2, engagement: { ...draftProject.engagement, details: moved } };
    const stored = { ...engagement, details: moved, accounts: [{ ...revenue, project: synced }] };
    const stores = [];
    const answered = await scriptCommands(page, {
      open_launch_engagement: {
        engagement: { ...engagement, details: moved, accounts: [{ ...revenue, project: draftProject }] },
        path: '/papers/engagements/acme/audit-engagement.json',
      },
      sync_audit_engagement_facts: { project: synced, validationIssues: [], notice: '' },
      set_audit_account_project: () => stores.push('stored') && stored,
      save_audit_engagement: { path: '/papers/engagements/acme/audit-engagement.json' },
    });
    try {
      await open.click();
      await page.getByText('Opened this client from the Ledvik folder.').waitFor();
      await page.getByRole('button', { name: 'Open Revenue' }).click();
      await page.getByText('Revenue reopened where it was left.').waitFor();
      assert.equal(await page.getByTestId('planner-state').textContent(), 'Draft · revision 2');
      assert.deepEqual(answered, ['open_launch_engagement', 'sync_audit_engagement_facts', 'set_audit_account_project', 'save_audit_engagement']);
      // Back on the engagement the section holds the synced project: reopening it writes nothing.
      await page.getByRole('button', { name: 'Engagement', exact: true }).click();
      await page.getByRole('button', { name: 'Open Revenue' }).click();
      await page.getByRole('navigation', { name: 'Sample Planner stages' }).waitFor();
      await page.getByText('Revenue reopened where it was left.').waitFor();
      assert.equal(await page.getByTestId('planner-state').textContent(), 'Draft · revision 2');
      assert.deepEqual(answered, ['open_launch_engagement', 'sync_audit_engagement_facts', 'set_audit_account_project', 'save_audit_engagement']);
      assert.equal(stores.length, 1);
    } finally {
      await page.unrouteAll({ behavior: 'wait' });
    }
  });

  it('opens a finalised section on its run, with the materiality warning and the evidence, storing nothing', async () => {
    const { page } = app;
    const open = await freshWelcome(page);
    const side = (id) => ({
      snapshotId: id,
      snapshotFingerprint: `fp-${id}`,
      pairId: 'run-1',
      engagement: { engagementId: 'e-1', accountId: 'revenue', details, specificMateriality: '75000.00' },
    });
    const finalised = { ...draftProject, status: 'finalised', revision: 2, finalisedSnapshots: [side('dr'), side('cr')] };
    const moved = { ...engagement, details: { ...details, performanceMateriality: '60000' } };
    const withProject = { ...moved, accounts: [{ ...revenue, project: finalised }] };
    const answered = await scriptCommands(page, {
      open_launch_engagement: { engagement: withProject, path: '/papers/engagements/acme/audit-engagement.json' },
      set_audit_account_project: withProject,
      save_audit_engagement: {
        path: '/papers/engagements/acme/audit-engagement.json',
        trialBalanceHandoff: [{ readingId: 'r-1', status: 'savedUnpublished', message: 'The working paper is open elsewhere.' }],
        priorValidBackupWritten: true,
      },
      audit_snapshot_evidence: { rows: [] },
    });
    try {
      await open.click();
      await page.getByRole('button', { name: 'Open Revenue' }).click();
      const rail = page.getByRole('navigation', { name: 'Sample Planner stages' });
      await rail.waitFor();
      assert.equal(await rail.locator('li[data-state="current"] .planner-rail__label').textContent(), 'Finalised run');
      assert.deepEqual(await rail.locator('li').evaluateAll((items) => items.map((li) => li.dataset.state)), [
        'open', 'open', 'waiting', 'current', 'open',
      ]);
      await page.getByText('Revenue reopened where it was left.').waitFor();
      await page.getByText('Materiality changed after this run was finalised.').waitFor();
      await page
        .getByText('Performance materiality: finalised R75000.00; current R60000. Section materiality: finalised R75000.00; current R60000.')
        .waitFor();
      // Both snapshots of the pair, one request each; a finalised project is neither synced nor
      // stored, so no save runs and no sharing outcome is shown.
      const deadline = Date.now() + 10000;
      while (answered.filter((n) => n === 'audit_snapshot_evidence').length < 2 && Date.now() < deadline) await page.waitForTimeout(50);
      const opening = answered.filter((n) => n !== 'open_launch_engagement');
      assert.deepEqual(opening, ['audit_snapshot_evidence', 'audit_snapshot_evidence'], opening.join(', '));
      assert.equal(await page.locator('.planner-sharing').count(), 0);
      for (const size of sizes) {
        await page.setViewportSize(size);
        await assertNoSideways(page, `finalised ${size.name}`);
        await screenshot(page, `finalised-run-${size.name}`);
      }
      // Without a ledger the populations stay locked, finalised or not.
      await rail.getByRole('button', { name: /Populations & preview/ }).click();
      const locked = page.getByRole('region', { name: 'Populations & preview is locked' });
      await locked.waitFor();
      assert.deepEqual(await locked.locator('p, h2').allTextContents(), [
        'Stage 03',
        'Populations & preview',
        'Both sides, built, reconciled and selected',
        'Complete the preceding stage first.',
        'The Sample Planner does not infer or skip missing audit evidence.',
      ]);
      for (const size of sizes) {
        await page.setViewportSize(size);
        await assertNoSideways(page, `locked ${size.name}`);
        await screenshot(page, `locked-stage-${size.name}`);
      }
      // A finalised project opens Method & rules without a ready section.
      await rail.getByRole('button', { name: /Method & rules/ }).click();
      assert.equal(await rail.locator('li[data-state="current"] .planner-rail__label').textContent(), 'Method & rules');
      await page.getByRole('heading', { name: 'Method & rules', level: 2 }).waitFor();
    } finally {
      await page.unrouteAll({ behavior: 'wait' });
    }
  });

  it('reads the ledger view of an engagement with a ledger under the overlay, once', async () => {
    const { page } = app;
    const open = await freshWelcome(page);
    const ledger = { ledgerFingerprint: 'lf-1', path: '/papers/engagements/acme/audit-engagement.lf-1.ledger.json' };
    const finalised = { ...draftProject, status: 'finalised', revision: 2, finalisedSnapshots: [{ snapshotId: 's', snapshotFingerprint: 'fs', pairId: null }] };
    const withLedger = { ...engagement, ledger, accounts: [{ ...revenue, project: finalised }] };
    let release;
    const held = new Promise((r) => (release = r));
    const sent = [];
    await page.route(
      (url) => url.pathname === '/__ledvik/invoke',
      async (route) => {
        const name = commandNameOf(route);
        const reply = (value) => route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify({ ok: true, value }) });
        if (name === 'get_engagement_ledger_view') {
          sent.push(JSON.parse(route.request().postData()).args);
          await held;
          return reply({ ledger, readyRows: 3, reviewRows: 0, setAsideRows: 0, blockedRows: 0, blocked: false, accounts: [] });
        }
        if (name === 'open_launch_engagement') return reply({ engagement: withLedger, path: '/papers/engagements/acme/audit-engagement.json' });
        if (name === 'set_audit_account_project') return reply(withLedger);
        if (name === 'save_audit_engagement') return reply({ path: '/papers/engagements/acme/audit-engagement.json', priorValidBackupWritten: false });
        if (name === 'audit_snapshot_evidence') return reply({});
        return route.continue();
      },
    );
    try {
      await open.click();
      const overlay = page.getByTestId('busy-overlay');
      await page.waitForFunction(() => document.querySelector('.ledvik-busy-text')?.textContent === 'Reading the ledger…');
      release();
      await overlay.waitFor({ state: 'detached' });
      assert.deepEqual(sent, [{ ledger, engagementPath: '/papers/engagements/acme/audit-engagement.json' }]);
      await page.getByRole('button', { name: 'Open Revenue' }).click();
      const rail = page.getByRole('navigation', { name: 'Sample Planner stages' });
      await rail.waitFor();
      // With a ledger the populations of a finalised section open; the same ledger is not read again.
      assert.deepEqual(await rail.locator('li').evaluateAll((items) => items.map((li) => li.dataset.state)), [
        'open', 'open', 'open', 'current', 'open',
      ]);
      await rail.getByRole('button', { name: /Populations & preview/ }).click();
      await page.getByRole('heading', { name: 'Populations & preview', level: 2 }).waitFor();
      assert.equal(await page.getByText('Complete the preceding stage first.').count(), 0);
      assert.equal(sent.length, 1);
    } finally {
      release();
      await page.unrouteAll({ behavior: 'wait' });
    }
  });

  it('replaces the page with the crash screen when drawing fails, and copies its details', async () => {
    const { page } = app;
    const open = await freshWelcome(page);
    consoleErrors.length = 0;
    // A reply the page cannot draw: an entity name that is not text.
    await scriptCommands(page, {
      open_launch_engagement: { engagement: { ...engagement, details: { ...details, entityName: { text: 'Acme' } } }, path: '/e.json' },
    });
    try {
      await open.click();
      await page.getByRole('heading', { name: 'Something went wrong', level: 1 }).waitFor();
    } finally {
      await page.unrouteAll({ behavior: 'wait' });
    }
    const panel = page.getByRole('region', { name: 'Something went wrong' });
    await panel.getByText('This screen stopped unexpectedly, so Ledvik Tools did not continue with a partial display.').waitFor();
    await panel.getByText('Saved data on disk remains available. Work that had not yet been saved may need to be entered again after reloading.').waitFor();
    assert.equal(await page.locator('#root .planner-window').count(), 0);
    // One reload button and no second action.
    assert.deepEqual(await panel.locator('.ledvik-crash__actions button').allTextContents(), ['Reload Ledvik Tools']);
    assert.ok(consoleErrors.some((e) => e.startsWith('[Ledvik Sample Planner] application render failed')), consoleErrors.join('\n'));
    // The details start collapsed.
    const detailsBox = page.locator('details.ledvik-crash__details');
    assert.equal(await detailsBox.evaluate((d) => d.open), false);
    await page.getByText('Technical details').click();
    const report = (await page.getByLabel('Error details').textContent()).split('\n');
    assert.deepEqual(report.slice(0, 3), ['Ledvik Tools error details', 'Tool: Ledvik Sample Planner', 'Error name: Error']);
    assert.match(report[3], /^Message: \S/);
    assert.ok(report.includes('JavaScript stack:') && report.includes('React component stack:'), report.join('\n'));
    assert.match(report.at(-1), /\S/);

    // Copying: a refusing clipboard fails without the fallback; without the
    // clipboard interface the hidden text area copies and is removed, also when the copy fails.
    const copy = page.getByRole('button', { name: 'Copy error details' });
    const status = page.locator('.ledvik-crash__copy-status');
    const cases = [
      { clipboard: 'refuses', copyCommand: true, status: 'Copy failed. Select the details above and copy them manually.', areas: 0 },
      { clipboard: 'missing', copyCommand: true, status: 'Error details copied.', areas: 1 },
      { clipboard: 'missing', copyCommand: false, status: 'Copy failed. Select the details above and copy them manually.', areas: 1 },
    ];
    for (const c of cases) {
      await page.evaluate(({ clipboard, copyCommand }) => {
        window.__copyTrace = { areas: 0, commands: [] };
        Object.defineProperty(navigator, 'clipboard', {
          configurable: true,
          value: clipboard === 'missing' ? undefined : { writeText: () => Promise.reject(new DOMException('denied', 'NotAllowedError')) },
        });
        const make = Document.prototype.createElement;
        document.createElement = function (tag, ...rest) {
          if (String(tag).toLowerCase() === 'textarea') window.__copyTrace.areas += 1;
          return make.call(this, tag, ...rest);
        };
        document.execCommand = (name) => {
          window.__copyTrace.commands.push(name);
          return copyCommand;
        };
      }, c);
      await status.evaluate((el) => (el.textContent = ''));
      await copy.click();
      await page.waitForFunction((el) => el.textContent !== '', await status.elementHandle());
      assert.equal(await status.textContent(), c.status, JSON.stringify(c));
      const trace = await page.evaluate(() => window.__copyTrace);
      assert.equal(trace.areas, c.areas, JSON.stringify(c));
      assert.deepEqual(trace.commands, c.areas ? ['copy'] : [], JSON.stringify(c));
      assert.equal(await page.locator('textarea').count(), 0, JSON.stringify(c));
    }

    for (const size of [...sizes, { name: 'narrow', width: 320, height: 700 }]) {
      await page.setViewportSize(size);
      await assertNoSideways(page, `crash ${size.name}`);
      await screenshot(page, `crash-${size.name}`);
    }
    // At 320 px the panel takes the width and the buttons stack at full width.
    const narrow = await page.evaluate(() => {
      const panel = document.querySelector('.ledvik-crash__panel').getBoundingClientRect();
      const buttons = [...document.querySelectorAll('.ledvik-crash__button')].map((b) => b.getBoundingClientRect());
      return { panel: panel.width, buttons: buttons.map((b) => Math.round(b.width)), inner: Math.round(panel.width - 32 - 2) };
    });
    assert.ok(narrow.panel >= 320 - 32 - 1, JSON.stringify(narrow));
    for (const width of narrow.buttons) assert.ok(Math.abs(width - narrow.inner) <= 1, JSON.stringify(narrow));

    // Reloading starts the page afresh.
    await page.setViewportSize(sizes[0]);
    await page.getByRole('button', { name: 'Reload Ledvik Tools' }).click();
    await page.getByRole('heading', { name: 'Start with the engagement' }).waitFor();
  });
});

describe('sample planner page without the desktop shell', () => {
  let ui;
  let site;
  let browser;
  before(async () => {
    ui = await buildUi('apps/sample-planner/ui');
    site = await serveFolder(ui);
    browser = await launchChromium();
  });
  after(async () => {
    await browser?.close();
    await site?.close();
    if (ui) rmSync(ui, { recursive: true, force: true });
  });

  it('says the desktop app is required and calls no command', async () => {
    const page = await browser.newPage({ viewport: sizes[0] });
    const requests = [];
    page.on('request', (request) => requests.push(`${request.method()} ${new URL(request.url()).pathname}`));
    await page.goto(`${site.origin}/index.html`);
    const banner = page.getByRole('note').filter({ hasText: 'Desktop app required.' });
    await banner.waitFor();
    assert.equal(
      await banner.textContent(),
      'Desktop app required. Browser mode is read-only and cannot open, calculate, persist, finalise or export client work.',
    );
    await page.getByRole('heading', { name: 'Start with the engagement' }).waitFor();
    assert.equal(await page.getByRole('button', { name: 'Open an existing engagement' }).isDisabled(), true);
    // Time for any start-up call to go out.
    await page.waitForTimeout(500);
    assert.deepEqual(requests.filter((r) => !r.startsWith('GET ')), []);
    assert.equal(await page.getByTestId('busy-overlay').count(), 0);
    for (const size of sizes) {
      await page.setViewportSize(size);
      await assertNoSideways(page, `no bridge ${size.name}`);
      await screenshot(page, `no-bridge-${size.name}`);
    }
    await page.close();
  });
});

/** The busy overlay's lines, read from the suite's one list. */
function busyLinesOfPage() {
  const source = readFileSync(resolve(import.meta.dirname, '../../ui/shared/src/busy/lines.ts'), 'utf8');
  const code = ts.transpileModule(source, { compilerOptions: { module: ts.ModuleKind.CommonJS, target: ts.ScriptTarget.ES2022 } }).outputText;
  const module = { exports: {} };
  new Function('exports', 'module', code)(module.exports, module);
  return module.exports.busyLines;
}

describe('sample planner watching the Engagement Setup', () => {
  let app;
  const papers = mkdtempSync(join(tmpdir(), 'ledvik-planner-watch-'));
  const current = join(papers, 'current-client.json');
  before(async () => {
    app = await startProgram({
      program,
      env: { LEDVIK_ENGAGEMENT_CLIENT: 'Acme Trading (Pty) Ltd', LEDVIK_ENGAGEMENT_YEAR_END: '2025-02-28', LEDVIK_PAPERS_ROOT: papers },
    });
  });
  after(async () => {
    await app?.stop();
    rmSync(papers, { recursive: true, force: true });
  });

  it('shows the switch banner within one poll, stays on request and switches on request', async () => {
    const { page } = app;
    const open = page.getByRole('button', { name: 'Open Acme Trading (Pty) Ltd · 28/02/2025 from the Ledvik folder' });
    await page.waitForFunction((el) => !el.disabled, await open.elementHandle());
    const banner = page.getByRole('region', { name: 'Current client changed' });
    assert.equal(await banner.count(), 0);

    writeFileSync(current, JSON.stringify({ clientName: 'Beta Ltd', yearEnd: '2026-06-30' }));
    // One poll every 6 seconds, and the time the poll takes.
    await banner.waitFor({ timeout: 8000 });
    assert.equal(
      (await banner.locator('p').textContent()).replace(/\s+/g, ' '),
      'The Engagement Setup is now on Beta Ltd 30/06/2026. This window is still on the account you opened.',
    );
    await banner.getByRole('button', { name: 'Stay on this one' }).click();
    assert.equal(await banner.count(), 0);

    writeFileSync(current, JSON.stringify({ clientName: 'Gamma Ltd', yearEnd: '2027-02-28' }));
    await banner.waitFor({ timeout: 8000 });
    await banner.getByRole('button', { name: 'Switch this window' }).click();
    // The page reloads onto the adopted client.
    await page.getByRole('button', { name: 'Open Gamma Ltd · 28/02/2027 from the Ledvik folder' }).waitFor();
    assert.equal(await banner.count(), 0);
    assert.deepEqual(await app.invoke('planner_launch_target', {}), { ok: true, value: { clientName: 'Gamma Ltd', yearEnd: '2027-02-28' } });
  });

  it('shows a busy line only from 4 seconds into a long step', async () => {
    const { page } = app;
    const lines = busyLinesOfPage();
    assert.equal(new Set(lines).size, 21);
    const open = page.getByRole('button', { name: /from the Ledvik folder$/ });
    await page.waitForFunction((el) => !el.disabled, await open.elementHandle());
    let release;
    const held = new Promise((r) => (release = r));
    await page.route(
      (url) => url.pathname === '/__ledvik/invoke',
      async (route) => {
        if (commandNameOf(route) !== 'open_launch_engagement') return route.continue();
        await held;
        return route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify({ ok: true, value: null }) });
      },
    );
    try {
      // Timed on the page's own clock: the step starts after this moment, and
      // the observer notes the moment the line is put in, however late this
      // test gets to look on a loaded machine.
      await page.evaluate(() => {
        window.__busyTiming = { startedAt: performance.now(), lineAt: null };
        new MutationObserver((_, observer) => {
          if (document.querySelector('.ledvik-busy-joke') === null) return;
          window.__busyTiming.lineAt = performance.now();
          observer.disconnect();
        }).observe(document.body, { childList: true, subtree: true });
      });
      await open.click();
      const overlay = page.getByTestId('busy-overlay');
      await overlay.waitFor();
      assert.equal(await overlay.locator('.ledvik-busy-text').textContent(), 'Opening this client…');
      assert.equal(await overlay.getByRole('status').count(), 1);
      const joke = overlay.locator('.ledvik-busy-joke');
      await joke.waitFor({ timeout: 15000 });
      const { startedAt, lineAt } = await page.evaluate(() => window.__busyTiming);
      assert.notEqual(lineAt, null, 'the observer saw the line put in');
      // The page's clock is coarsened to a fraction of a millisecond.
      assert.ok(lineAt - startedAt >= 3999, `the line came ${Math.round(lineAt - startedAt)} ms into the step, before 4 seconds`);
      assert.ok(lines.includes(await joke.textContent()), await joke.textContent());
      for (const size of sizes) {
        await page.setViewportSize(size);
        await screenshot(page, `busy-${size.name}`);
      }
    } finally {
      release();
      await page.unrouteAll({ behavior: 'wait' });
    }
    await page.getByText('No client paper came from the Ledvik folder. Create an engagement or open a file instead.').waitFor();
    assert.equal(await page.getByTestId('busy-overlay').count(), 0);
  });
});
