import { bytesArguments, markedBytesArgument } from '@ledvik/ui-shared/bytes';
import { unfinishedStep } from '@ledvik/ui-shared/failure';
import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  createCommandApi,
  desktopOnlyMessage,
  describeCommandError,
  encodeSampleTransfer,
  isDesktopShell,
  sampleTransferMessage,
  type CommandApi,
  type CommandPayload,
  type ShellBridge,
} from './commands';
import { PlannerCommandTableNames } from './generated/commandTable';

type Sent = { name: string; payload: CommandPayload | undefined };

function recordingBridge(answer: (name: string, payload: CommandPayload | undefined) => unknown = () => null) {
  const sent: Sent[] = [];
  const bridge: ShellBridge = {
    invoke: async (name, payload) => {
      sent.push({ name, payload });
      return answer(name, payload);
    },
  };
  return { sent, source: () => bridge };
}

const project = { projectId: 'p-1' };
const engagement = { engagementId: 'e-1' };
const plan = { groups: [] };
const risk = { rules: [] };
const sampling = { method: 'mus' };
const debit = { side: 'debit' };
const credit = { side: 'credit' };
const override = { reason: 'Firm policy', policyReference: 'FP-7' };
const request = { path: '/gl.xlsx' };

// Each method with the arguments a screen passes, and what reaches the shell.
const methodCases: Array<[keyof CommandApi, unknown[], string, Record<string, unknown>]> = [
  ['createProject', [{ projectId: 'p' }], 'create_audit_project', { input: { projectId: 'p' } }],
  ['updateProjectDetails', [project, { name: 'n' }, 'AB'], 'update_audit_project_details', { project, details: { name: 'n' }, actor: 'AB' }],
  ['setProjectPurpose', [project, 'Cut-off', 'AB'], 'set_audit_project_purpose', { project, purpose: 'Cut-off', actor: 'AB' }],
  ['pickWorkbook', [], 'pick_and_scan_audit_workbook', {}],
  ['scanWorkbookPath', ['/w.xlsx'], 'scan_audit_workbook_path', { path: '/w.xlsx' }],
  ['importWorkbook', [request], 'run_audit_import_from_file', { request }],
  ['acceptImport', [project, request, 'f'.repeat(64), 'AB'], 'accept_audit_import', { project, request, expectedAcceptanceFingerprint: 'f'.repeat(64), actor: 'AB' }],
  ['buildPopulation', [project, { kind: 'all' }, 'AB'], 'build_audit_population', { project, definition: { kind: 'all' }, actor: 'AB' }],
  ['setRiskAndPlan', [project, risk, sampling, 'AB'], 'configure_audit_risk_and_plan', { project, riskConfig: risk, samplingPlan: sampling, actor: 'AB' }],
  ['saveMethodDraft', [project, risk, sampling, 'AB'], 'configure_audit_risk_and_plan', { project, riskConfig: risk, samplingPlan: sampling, actor: 'AB', draftOnly: true }],
  ['generateSeed', [], 'generate_audit_selection_seed', {}],
  ['createPreview', [project, 'AB'], 'preview_audit_selection', { project, actor: 'AB' }],
  ['finaliseSelection', [project, 'run-1', 'AB'], 'finalise_audit_selection', { project, runId: 'run-1', actor: 'AB', firmPolicyOverride: null }],
  ['reviseSelection', [project, 'run-2', 'AB', override], 'revise_audit_selection', { project, runId: 'run-2', actor: 'AB', firmPolicyOverride: override }],
  ['reopenProject', [project, 'AB', 'More items'], 'reopen_audit_project', { project, actor: 'AB', reason: 'More items' }],
  ['createEngagement', ['e-1', { clientName: 'Acme' }], 'create_audit_engagement', { engagementId: 'e-1', details: { clientName: 'Acme' } }],
  ['updateEngagementDetails', [engagement, { clientName: 'Acme' }], 'update_audit_engagement_details', { engagement, details: { clientName: 'Acme' } }],
  ['upsertEngagementAccount', [engagement, { accountId: 'a', project }], 'upsert_audit_engagement_account', { engagement, account: { accountId: 'a' } }],
  ['configureExpenseGroups', [engagement, plan], 'configure_audit_expense_groups', { engagement, plan, reviewGroupId: null }],
  ['removeEngagementAccount', ['a', '/e/audit-engagement.json'], 'remove_audit_engagement_account', { accountId: 'a', currentPath: '/e/audit-engagement.json' }],
  ['deriveAccountFactor', [engagement, 'a'], 'derive_audit_account_factor', { engagement, accountId: 'a', judgements: null }],
  ['planAccountSample', [engagement, 'a', '1000.00', [{ assertion: 'occurrence' }]], 'plan_audit_account_sample', { engagement, accountId: 'a', populationAmount: '1000.00', judgements: [{ assertion: 'occurrence' }] }],
  ['saveEngagement', [engagement, null, 'audit-engagement.json'], 'save_audit_engagement', { engagement, currentPath: null, suggestedName: 'audit-engagement.json' }],
  ['retryTrialBalanceSharing', ['/e/audit-engagement.json', 'r-1'], 'retry_shared_trial_balance', { currentPath: '/e/audit-engagement.json', readingId: 'r-1' }],
  ['openEngagement', [], 'open_audit_engagement', {}],
  ['openLaunchEngagement', [], 'open_launch_engagement', {}],
  ['launchTarget', [], 'planner_launch_target', {}],
  ['setAccountProject', [engagement, 'a', project], 'set_audit_account_project', { engagement, accountId: 'a', project }],
  ['syncEngagementFacts', [project, engagement, 'AB'], 'sync_audit_engagement_facts', { project, engagement, actor: 'AB' }],
  ['summariseImportAccounts', [project], 'summarise_audit_import_accounts', { project }],
  ['inspectTrialBalance', ['/tb.xlsx'], 'inspect_trial_balance_measures', { path: '/tb.xlsx', yearEnd: null }],
  ['checkTrialBalanceMeasures', ['/tb.xlsx', { sheetName: 'TB' }, '2024-12-31'], 'check_trial_balance_measures', { path: '/tb.xlsx', selection: { sheetName: 'TB' }, yearEnd: '2024-12-31' }],
  ['reconcileTrialBalance', [project, ['4000'], { path: '/tb.xlsx', selection: { sheet: 'TB' } }, { engagement, engagementPath: '/e.json' }], 'pick_and_reconcile_trial_balance', { project, accountCodes: ['4000'], path: '/tb.xlsx', selection: { sheet: 'TB' }, tbOnlyEngagement: engagement, tbOnlyEngagementPath: '/e.json' }],
  ['recordTrialBalanceReconciliation', [project, { reconciles: true }, 'AB'], 'record_trial_balance_reconciliation', { project, result: { reconciles: true }, actor: 'AB' }],
  ['assessTrialBalanceReconciliation', [project], 'assess_trial_balance_reconciliation', { project }],
  ['acceptTrialBalanceException', [project, { note: 'n' }, 'AB'], 'accept_trial_balance_exception', { project, input: { note: 'n' }, actor: 'AB' }],
  ['readAccountCodes', [], 'pick_and_read_account_codes', {}],
  ['resolveAccountFacts', [engagement, 'a'], 'resolve_audit_account_facts', { engagement, accountId: 'a' }],
  ['proposeLayout', ['/gl.xlsx', 'GL'], 'propose_audit_layout', { path: '/gl.xlsx', sheetName: 'GL' }],
  ['confirmLedger', [[request], 'consecutive_periods'], 'confirm_audit_ledger', { sources: [request], appendMode: 'consecutive_periods' }],
  ['openSampleWorkingPaper', ['revenue', 'Acme', '2025-02-28'], 'open_sample_working_paper', { destination: 'revenue', clientName: 'Acme', yearEnd: '2025-02-28' }],
  ['getMethodDisclosure', [], 'get_audit_method_disclosure', {}],
  ['launcherClientChanged', [], 'launcher_client_changed', {}],
  ['adoptLauncherClient', [{ clientName: 'Acme', yearEnd: '2025-02-28', extra: 1 }], 'adopt_launcher_client', { clientName: 'Acme', yearEnd: '2025-02-28' }],
  ['importRows', [project], 'audit_import_rows', { project }],
  ['importMovements', [project], 'audit_import_movements', { project }],
  ['snapshotEvidence', [project, 's-1'], 'audit_snapshot_evidence', { project, snapshotId: 's-1', namedUnitsOnly: true, sideModelRowsOnly: true, heldImportFingerprint: null, rowNullsLeftOut: true }],
  ['snapshotEvidence', [project, 's-1', 'f'.repeat(64)], 'audit_snapshot_evidence', { project, snapshotId: 's-1', namedUnitsOnly: true, sideModelRowsOnly: true, heldImportFingerprint: 'f'.repeat(64), rowNullsLeftOut: true }],
  ['pickAndReadEngagementLedger', [], 'pick_and_read_engagement_ledger', {}],
  ['readEngagementLedgerPath', ['/gl.json', { q1: 'a' }], 'read_engagement_ledger_path', { path: '/gl.json', answers: { q1: 'a' } }],
  ['importEngagementLedger', [engagement, '/e.json', '/gl.json', 'AB', {}], 'import_engagement_ledger', { engagement, engagementPath: '/e.json', path: '/gl.json', actor: 'AB', answers: {}, manual: null }],
  ['getEngagementLedgerView', [{ ledgerId: 'l' }, '/e.json'], 'get_engagement_ledger_view', { ledger: { ledgerId: 'l' }, engagementPath: '/e.json' }],
  ['removeEngagementLedger', [engagement, '/e.json'], 'remove_engagement_ledger', { engagement, engagementPath: '/e.json' }],
  ['saveGlTemplate', [new Uint8Array([1, 2, 3])], 'save_gl_template', bytesArguments('bytes', new Uint8Array([1, 2, 3]))],
  ['sliceEngagementLedgerToSection', [engagement, '/e.json', project, ['4000'], 'AB'], 'slice_engagement_ledger_to_section', { engagement, engagementPath: '/e.json', project, codes: ['4000'], actor: 'AB' }],
  ['previewSelectionPair', [project, debit, credit, risk, sampling, 'AB'], 'preview_audit_selection_pair', { project, debitDefinition: debit, creditDefinition: credit, riskConfig: risk, samplingPlan: sampling, actor: 'AB' }],
  ['finaliseSelectionPair', [project, debit, credit, risk, sampling, 'run-3', 'AB', undefined, 'e'.repeat(64)], 'finalise_audit_selection_pair', { project, debitDefinition: debit, creditDefinition: credit, riskConfig: risk, samplingPlan: sampling, runId: 'run-3', actor: 'AB', firmPolicyOverride: null, expectedReviewFingerprint: 'e'.repeat(64) }],
];

// The program's commands, as its permission manifest lists them.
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

const sampleFrameArgs = (): unknown[] => [new TextEncoder().encode('{}\n'), 'revenue', new Uint8Array([0x50, 0x4b])];
const exportFrameArgs = (): unknown[] => [project, new Uint8Array([80, 75, 0, 255]), 'p-selection-run-1.xlsx', 'AB', new Uint8Array([123, 125])];

function callMethod(api: CommandApi, method: keyof CommandApi, args: unknown[]): Promise<unknown> {
  const fn = api[method] as (...a: unknown[]) => Promise<unknown>;
  return fn(...args);
}

describe('command API methods', () => {
  it('sends the GL template as raw bytes, never as a list of numbers', async () => {
    const { sent, source } = recordingBridge();
    await createCommandApi(true, source).saveGlTemplate(new Uint8Array([80, 75, 3, 4]));
    expect(markedBytesArgument(sent[0]!.payload)).toBe('bytes');
    expect((sent[0]!.payload as { bytes: unknown }).bytes).toEqual(new Uint8Array([80, 75, 3, 4]));
  });

  it('sends every method as its command with the arguments under their keys', async () => {
    for (const [method, args, command, payload] of methodCases) {
      const { sent, source } = recordingBridge();
      await callMethod(createCommandApi(true, source), method, args);
      expect(sent, method).toEqual([{ name: command, payload }]);
    }
  });

  it('has 58 methods that call exactly the 57 commands', async () => {
    const api = createCommandApi(true, recordingBridge().source);
    const methods = Object.keys(api).filter((key) => key !== 'available');
    expect(methods).toHaveLength(58);
    const covered = new Set(methodCases.map(([method]) => method as string));
    covered.add('saveToLedvikFolder');
    covered.add('exportWorkbook');
    expect(new Set(methods)).toEqual(covered);

    const names = new Set<string>();
    for (const [method, args] of methodCases) {
      const { sent, source } = recordingBridge();
      await callMethod(createCommandApi(true, source), method, args);
      names.add(sent[0].name);
    }
    const { sent, source } = recordingBridge();
    await createCommandApi(true, source).saveToLedvikFolder(...(sampleFrameArgs() as [Uint8Array, string, Uint8Array]));
    await callMethod(createCommandApi(true, source), 'exportWorkbook', exportFrameArgs());
    names.add(sent[0].name);
    names.add(sent[1].name);
    expect([...names].sort()).toEqual([...plannerCommands].sort());
    // The native command table, as generated for the page, names the same commands.
    expect([...PlannerCommandTableNames].sort()).toEqual([...plannerCommands].sort());
    expect(plannerCommands).toHaveLength(57);
  });

  it('gives back the answer and folds a rejection into the text to show', async () => {
    const { source } = recordingBridge((name) => {
      if (name === 'planner_launch_target') return { clientName: 'Acme', yearEnd: null };
      throw { code: 'AUDIT_PROJECT_ERROR', message: 'First.', issues: [{ code: 'X', message: 'Second.', field: null }] };
    });
    const api = createCommandApi(true, source);
    await expect(api.launchTarget()).resolves.toEqual({ clientName: 'Acme', yearEnd: null });
    await expect(api.createPreview(project, 'AB')).rejects.toThrow(new Error('First.\nSecond.'));
    const thrown = await api.createPreview(project, 'AB').catch((e: unknown) => e);
    expect(thrown).toBeInstanceOf(Error);
    expect(thrown).not.toHaveProperty('code');
  });
});

describe('snapshot evidence of a project the program holds', () => {
  const sealed = { projectId: 'p-1', revision: 7, projectFingerprint: 'a'.repeat(64) };
  const asked = { snapshotId: 's-1', namedUnitsOnly: true, sideModelRowsOnly: true, heldImportFingerprint: null, rowNullsLeftOut: true };

  it('names a sealed project by its revision and fingerprint and sends nothing more when the program holds it', async () => {
    const { sent, source } = recordingBridge(() => ({ snapshotId: 's-1' }));
    await expect(createCommandApi(true, source).snapshotEvidence(sealed as never, 's-1')).resolves.toEqual({ snapshotId: 's-1' });
    expect(sent).toEqual([{ name: 'audit_snapshot_evidence', payload: { ...asked, heldProject: `7:${'a'.repeat(64)}` } }]);
  });

  it('sends the project itself when the program no longer holds it, and only then', async () => {
    const { sent, source } = recordingBridge((_, payload) => {
      if ((payload as Record<string, unknown>).project === undefined) throw { code: 'AUDIT_PROJECT_NOT_HELD', message: 'Not held.', issues: [] };
      return { snapshotId: 's-1' };
    });
    await expect(createCommandApi(true, source).snapshotEvidence(sealed as never, 's-1', 'f'.repeat(64))).resolves.toEqual({ snapshotId: 's-1' });
    const withFingerprint = { ...asked, heldImportFingerprint: 'f'.repeat(64) };
    expect(sent).toEqual([
      { name: 'audit_snapshot_evidence', payload: { ...withFingerprint, heldProject: `7:${'a'.repeat(64)}` } },
      { name: 'audit_snapshot_evidence', payload: { project: sealed, ...withFingerprint } },
    ]);
  });

  it('shows any other refusal of the named project as it is, without sending the project', async () => {
    const { sent, source } = recordingBridge(() => {
      throw { code: 'AUDIT_SNAPSHOT_NOT_FOUND', message: 'That finalised run is not on this account.', issues: [] };
    });
    await expect(createCommandApi(true, source).snapshotEvidence(sealed as never, 's-1')).rejects.toThrow(new Error('That finalised run is not on this account.'));
    expect(sent).toHaveLength(1);
  });

  it.each([
    ['no fingerprint', { projectId: 'p-1', revision: 7 }],
    ['an empty fingerprint', { ...sealed, projectFingerprint: '' }],
    ['no whole revision', { ...sealed, revision: 1.5 }],
  ])('sends a project with %s itself', async (_, project) => {
    const { sent, source } = recordingBridge();
    await createCommandApi(true, source).snapshotEvidence(project as never, 's-1');
    expect(sent).toEqual([{ name: 'audit_snapshot_evidence', payload: { project, ...asked } }]);
  });
});

describe('a frame call lets its Blob go', () => {
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  it.each([
    ['saveToLedvikFolder', 'answered'],
    ['saveToLedvikFolder', 'refused'],
    ['exportWorkbook', 'answered'],
    ['exportWorkbook', 'refused'],
  ] as const)('%s runs the collector the window offers once the call is %s, after its caller goes on', async (method, how) => {
    const gc = vi.fn();
    vi.stubGlobal('gc', gc);
    vi.useFakeTimers();
    const { sent, source } = recordingBridge(() => {
      if (how === 'refused') throw { code: 'AUDIT_EXPORT_FAILED', message: 'No.', issues: [] };
      return null;
    });
    const args = method === 'saveToLedvikFolder' ? sampleFrameArgs() : exportFrameArgs();
    await callMethod(createCommandApi(true, source), method, args).catch(() => undefined);
    expect(sent).toHaveLength(1);
    expect(gc).not.toHaveBeenCalled();
    vi.runAllTimers();
    expect(gc).toHaveBeenCalledTimes(1);
  });

  it('sends a frame as before where the window offers no collector', async () => {
    vi.useFakeTimers();
    const { sent, source } = recordingBridge();
    await createCommandApi(true, source).saveToLedvikFolder(...(sampleFrameArgs() as [Uint8Array, string, Uint8Array]));
    expect(() => vi.runAllTimers()).not.toThrow();
    expect(sent).toHaveLength(1);
  });
});

describe('outside the desktop shell', () => {
  afterEach(() => {
    vi.unstubAllGlobals();
  });

  it('refuses every method with the desktop-only text and sends nothing', async () => {
    const { sent, source } = recordingBridge();
    const api = createCommandApi(false, source);
    expect(api.available).toBe(false);
    const calls: Array<[keyof CommandApi, unknown[]]> = [
      ...methodCases.map(([method, args]) => [method, args] as [keyof CommandApi, unknown[]]),
      ['saveToLedvikFolder', sampleFrameArgs()],
      ['exportWorkbook', exportFrameArgs()],
    ];
    for (const [method, args] of calls) {
      await expect(callMethod(api, method, args), method).rejects.toThrow(new Error(desktopOnlyMessage));
    }
    expect(sent).toEqual([]);
  });

  it('knows the shell only by the invoke function on the page window', () => {
    const bridge = recordingBridge().source;
    expect(isDesktopShell(bridge)).toBe(false); // no window in this test environment
    vi.stubGlobal('window', {});
    expect(isDesktopShell(bridge)).toBe(true);
    expect(isDesktopShell(() => undefined)).toBe(false);
    expect(isDesktopShell(() => ({}) as ShellBridge)).toBe(false);
  });

  it('builds the default API without the shell as unavailable', async () => {
    const { commandApi } = await import('./commands');
    expect(commandApi.available).toBe(false);
    await expect(commandApi.generateSeed()).rejects.toThrow(new Error(desktopOnlyMessage));
  });
});

describe('describeCommandError', () => {
  const issue = (message: unknown) => ({ code: 'AUDIT_X', message, field: null });
  const cases: Array<[string, unknown, string]> = [
    ['a plain string as it is', 'Command nope not found', 'Command nope not found'],
    ['an empty string as it is', '', ''],
    ['message repeated by an issue once', { code: 'A', message: 'Same.', issues: [issue('Same.')] }, 'Same.'],
    ['empty message and two issues on two lines', { code: 'A', message: '', issues: [issue('One.'), issue('Two.')] }, 'One.\nTwo.'],
    ['null issues and null messages skipped', { code: 'A', message: 'Top.', issues: [null, issue(null), { code: 'B' }, issue('Low.')] }, 'Top.\nLow.'],
    ['a number message as text', { code: 'A', message: 'Top.', issues: [issue(42)] }, 'Top.\n42'],
    ['repeats dropped in order', { message: 'A', issues: [issue('B'), issue('A'), issue('B'), issue('C')] }, 'A\nB\nC'],
    ['issues that are not a list ignored', { message: 'Top.', issues: { message: 'x' } }, 'Top.'],
    ['an error object by its message', new Error('The sample transfer is empty or too large.'), 'The sample transfer is empty or too large.'],
    ['null', null, 'Operation failed: null'],
    ['undefined', undefined, 'Operation failed: undefined'],
    ['a number', 7, 'Operation failed: 7'],
    // A record with no words in it says what happened and what to do, never its default text form.
    ['an object with nothing to show', { code: 'A', message: '', issues: [] }, unfinishedStep],
    ['an object with no message at all', { code: 'A' }, unfinishedStep],
    ['an error with an empty message', new Error(''), unfinishedStep],
    ['an empty list', [], unfinishedStep],
    // Codes before the issues' words are never shown.
    [
      'a refusal naming its issue by code',
      {
        code: 'AUDIT_ENGAGEMENT_LEDGER_REJECTED',
        message: 'ENGAGEMENT_LEDGER_PINNED_BY_EVIDENCE: Retained finalised runs on Sales require their original GL source.',
        issues: [{ code: 'ENGAGEMENT_LEDGER_PINNED_BY_EVIDENCE', message: 'Retained finalised runs on Sales require their original GL source.', field: 'ledger' }],
      },
      'Retained finalised runs on Sales require their original GL source.',
    ],
    [
      'two issues joined by code',
      { code: 'A', message: 'AUDIT_ONE_WRONG: First is wrong.; AUDIT_TWO_WRONG: Second is wrong.', issues: [issue('First is wrong.'), issue('Second is wrong.')] },
      'First is wrong.\nSecond is wrong.',
    ],
    ['a bare text with its code', 'ENGAGEMENT_LEDGER_PINNED_BY_EVIDENCE: Keep the current ledger.', 'Keep the current ledger.'],
    ['a code inside words kept', 'The column AUDIT_X: stays.', 'The column AUDIT_X: stays.'],
  ];
  it.each(cases)('%s', (_label, rejection, shown) => {
    expect(describeCommandError(rejection)).toBe(shown);
  });
});

/** The frame's bytes, read back from what the page hands to the bridge. */
/** A frame's bytes: it is the list of its pieces, joined here only to read them. */
async function frameBytes(frame: unknown): Promise<Uint8Array> {
  expect(Array.isArray(frame)).toBe(true);
  return new Uint8Array(await new Blob(frame as BlobPart[]).arrayBuffer());
}

/** The frame laid out by hand, as one array: magic, lengths, destination, packet, workbook. */
function laidFrame(packet: readonly Uint8Array[], destination: string, workbook: Uint8Array): Uint8Array {
  const place = new TextEncoder().encode(destination);
  const j = packet.reduce((n, piece) => n + piece.length, 0);
  const frame = new Uint8Array(12 + place.length + j + workbook.length);
  frame.set([0x4c, 0x53, 0x50, 0x31, place.length & 0xff, place.length >> 8, 0, 0, j & 0xff, (j >> 8) & 0xff, (j >> 16) & 0xff, j >>> 24]);
  frame.set(place, 12);
  let at = 12 + place.length;
  for (const piece of [...packet, workbook]) {
    frame.set(piece, at);
    at += piece.length;
  }
  return frame;
}

describe('encodeSampleTransfer', () => {
  const packet = new TextEncoder().encode('{\n  "schema": "x"\n}\n');
  const workbook = new Uint8Array([0x50, 0x4b, 0x03, 0x04, 0x00]);

  it('lays out magic, little-endian lengths, destination, packet and workbook', async () => {
    const frame = await frameBytes(encodeSampleTransfer(packet, 'operating-expenses', workbook));
    const d = 'operating-expenses'.length;
    expect(frame.length).toBe(12 + d + packet.length + workbook.length);
    expect([...frame.subarray(0, 4)]).toEqual([0x4c, 0x53, 0x50, 0x31]);
    expect([...frame.subarray(4, 8)]).toEqual([d, 0, 0, 0]);
    const view = new DataView(frame.buffer);
    expect(view.getUint32(8, true)).toBe(packet.length);
    expect(new TextDecoder().decode(frame.subarray(12, 12 + d))).toBe('operating-expenses');
    expect(frame.subarray(12 + d, 12 + d + packet.length)).toEqual(packet);
    expect(frame.subarray(12 + d + packet.length)).toEqual(workbook);
  });

  // Every byte value, and lengths past one and two bytes, so that a length or a piece out of place shows.
  const long = Uint8Array.from({ length: 70_001 }, (_, i) => (i * 7 + (i >> 8)) % 256);
  const zip = Uint8Array.from({ length: 300 }, (_, i) => 255 - (i % 256));
  // The packet in pieces lays out the frame of its bytes joined, wherever it is cut.
  const pieceCases: Array<[string, Uint8Array[], string, Uint8Array]> = [
    ['one piece', [packet], 'revenue', workbook],
    ['cut in three', [packet.subarray(0, 1), packet.subarray(1, 7), packet.subarray(7)], 'revenue', workbook],
    ['an empty piece among them', [packet.subarray(0, 4), new Uint8Array(), packet.subarray(4)], 'revenue', workbook],
    ['a byte at a time', [...packet].map((b) => new Uint8Array([b])), 'revenue', workbook],
    ['a long packet in uneven pieces', [long.subarray(0, 65_536), long.subarray(65_536, 65_537), long.subarray(65_537)], 'operating-expenses', zip],
    ['pieces that are views into one buffer at offsets', [long.subarray(3, 9), long.subarray(100, 356)], 'é'.repeat(128), zip.subarray(1)],
  ];
  it.each(pieceCases)('takes the packet in pieces: %s', async (_label, pieces, destination, w) => {
    const listed = encodeSampleTransfer(pieces, destination, w);
    expect(await frameBytes(listed)).toEqual(laidFrame(pieces, destination, w));
    // The pieces themselves, never copies of them.
    for (const piece of [...pieces, w]) expect(listed).toContain(piece);
    const joined = laidFrame(pieces, destination, new Uint8Array()).subarray(12 + new TextEncoder().encode(destination).length);
    expect(await frameBytes(encodeSampleTransfer(joined, destination, w))).toEqual(laidFrame(pieces, destination, w));
    // The same pieces taken into a Blob ahead.
    expect(await frameBytes(encodeSampleTransfer(new Blob(pieces as BlobPart[]), destination, w))).toEqual(laidFrame(pieces, destination, w));
  });

  it('refuses a packet whose pieces hold no byte', () => {
    expect(() => encodeSampleTransfer([new Uint8Array(), new Uint8Array()], 'revenue', workbook)).toThrow(new Error(sampleTransferMessage));
    expect(() => encodeSampleTransfer([], 'revenue', workbook)).toThrow(new Error(sampleTransferMessage));
    expect(() => encodeSampleTransfer(new Blob([new Uint8Array()]), 'revenue', workbook)).toThrow(new Error(sampleTransferMessage));
  });

  it('counts the destination in UTF-8 bytes', async () => {
    const frame = await frameBytes(encodeSampleTransfer(packet, 'é', workbook));
    expect(new DataView(frame.buffer).getUint32(4, true)).toBe(2);
  });

  const sizeCases: Array<[string, Uint8Array, string, Uint8Array, boolean]> = [
    ['256 ASCII bytes pass', packet, 'a'.repeat(256), workbook, true],
    ['257 ASCII bytes fail', packet, 'a'.repeat(257), workbook, false],
    ['129 two-byte characters fail', packet, 'é'.repeat(129), workbook, false],
    ['128 two-byte characters pass', packet, 'é'.repeat(128), workbook, true],
    ['empty destination fails', packet, '', workbook, false],
    ['empty packet fails', new Uint8Array(), 'revenue', workbook, false],
    ['empty workbook fails', packet, 'revenue', new Uint8Array(), false],
  ];
  it.each(sizeCases)('%s', async (_label, p, destination, w, passes) => {
    if (passes) {
      expect(await frameBytes(encodeSampleTransfer(p, destination, w))).toEqual(laidFrame([p], destination, w));
    } else {
      expect(() => encodeSampleTransfer(p, destination, w)).toThrow(new Error(sampleTransferMessage));
    }
  });
});

describe('saveToLedvikFolder', () => {
  it('sends the frame itself as the raw payload', async () => {
    const { sent, source } = recordingBridge(() => ({ saved: true }));
    const api = createCommandApi(true, source);
    const [p, destination, w] = sampleFrameArgs() as [Uint8Array, string, Uint8Array];
    await expect(api.saveToLedvikFolder(p, destination, w)).resolves.toEqual({ saved: true });
    expect(sent).toHaveLength(1);
    expect(sent[0].name).toBe('save_audit_sample_to_ledvik_folder');
    expect(await frameBytes(sent[0].payload)).toEqual(laidFrame([p], destination, w));
  });

  it('sends the same frame for the packet in pieces', async () => {
    const { sent, source } = recordingBridge(() => ({ saved: true }));
    const api = createCommandApi(true, source);
    const [p, destination, w] = sampleFrameArgs() as [Uint8Array, string, Uint8Array];
    await api.saveToLedvikFolder([p.subarray(0, 2), p.subarray(2)], destination, w);
    expect(await frameBytes(sent[0].payload)).toEqual(laidFrame([p], destination, w));
  });

  it('refuses an empty packet or workbook before sending anything', async () => {
    const { sent, source } = recordingBridge();
    const api = createCommandApi(true, source);
    await expect(api.saveToLedvikFolder(new Uint8Array(), 'revenue', new Uint8Array([1]))).rejects.toThrow(
      new Error(sampleTransferMessage),
    );
    await expect(api.saveToLedvikFolder(new Uint8Array([1]), 'revenue', new Uint8Array())).rejects.toThrow(
      new Error(sampleTransferMessage),
    );
    expect(sent).toEqual([]);
  });

  it('folds the command rejection into its text', async () => {
    const { source } = recordingBridge(() => {
      throw { code: 'AUDIT_LEDVIK_SAMPLE_WORKER_FAILED', message: 'The sample save could not finish. Please try again.', issues: [] };
    });
    const api = createCommandApi(true, source);
    await expect(api.saveToLedvikFolder(...(sampleFrameArgs() as [Uint8Array, string, Uint8Array]))).rejects.toThrow(
      new Error('The sample save could not finish. Please try again.'),
    );
  });
});

/** The export's frame laid out by hand: head, the arguments' text, the workbook, the packet's pieces. */
function laidExportFrame(args: object, workbook: Uint8Array, packet: readonly Uint8Array[]): Uint8Array {
  const text = new TextEncoder().encode(JSON.stringify(args));
  const j = packet.reduce((n, piece) => n + piece.length, 0);
  const frame = new Uint8Array(12 + text.length + workbook.length + j);
  const a = text.length;
  const w = workbook.length;
  frame.set([0x4c, 0x53, 0x58, 0x31, a & 0xff, (a >> 8) & 0xff, (a >> 16) & 0xff, a >>> 24, w & 0xff, (w >> 8) & 0xff, (w >> 16) & 0xff, w >>> 24]);
  frame.set(text, 12);
  let at = 12 + text.length;
  for (const piece of [workbook, ...packet]) {
    frame.set(piece, at);
    at += piece.length;
  }
  return frame;
}

describe('exportWorkbook', () => {
  // Every byte value and a workbook past two bytes of length, so that a length or a piece out of place shows.
  const workbook = Uint8Array.from({ length: 70_001 }, (_, i) => (i * 7 + (i >> 8)) % 256);
  const packet = new TextEncoder().encode('{\n  "schema": "x",\n  "note": "é"\n}\n');
  const cases: Array<[string, Uint8Array | readonly Uint8Array[] | Blob | undefined, Uint8Array[]]> = [
    ['the packet as one array', packet, [packet]],
    ['the packet in pieces', [packet.subarray(0, 3), new Uint8Array(), packet.subarray(3)], [packet]],
    ['the packet as a Blob', new Blob([packet]), [packet]],
    ['no packet', undefined, []],
  ];
  it.each(cases)('sends its arguments and files as one raw frame: %s', async (_label, jsonBytes, laid) => {
    const { sent, source } = recordingBridge(() => ({ path: '/x.xlsx' }));
    const api = createCommandApi(true, source);
    await expect(api.exportWorkbook(project, workbook, 'p-selection-run-1.xlsx', 'AB', jsonBytes)).resolves.toEqual({ path: '/x.xlsx' });
    expect(sent).toHaveLength(1);
    expect(sent[0].name).toBe('export_audit_selection_workbook');
    expect(await frameBytes(sent[0].payload)).toEqual(laidExportFrame({ project, suggestedName: 'p-selection-run-1.xlsx', actor: 'AB' }, workbook, laid));
  });

  it('folds the command rejection into its text', async () => {
    const { source } = recordingBridge(() => {
      throw { code: 'AUDIT_EXPORT_REQUIRES_FINALISED_SELECTION', message: 'Finalise a selection before exporting its working paper.', issues: [] };
    });
    await expect(callMethod(createCommandApi(true, source), 'exportWorkbook', exportFrameArgs())).rejects.toThrow(
      new Error('Finalise a selection before exporting its working paper.'),
    );
  });
});
