import { describe, expect, it } from 'vitest';
import { pair } from '../closing/testClosing';
import { mappingOf, manual, source } from '../comparison/testSources';
import { newProcedurePaper, procedureSummaryText } from '../procedures/procedures';
import { arithmeticIssues, openingPositionFingerprint } from '../journals/results';
import { retainedZeroSource, savedPaper } from './testPapers';
import { buildOpeningBalanceExportModel, describeSourceEvidence, retainedZeroExportRows, sourceDisplayControl, type ExportSource } from './exportModel';

const paperOf = (change: Partial<Record<string, unknown>> = {}) => savedPaper({ revision: 4, priorSource: exportSource('p'), ...change });

const exportSource = (side: 'p' | 'c', extra: Record<string, unknown> = {}): ExportSource =>
  ({
    ...source(side, [
      ['1000', 'Bank', '1500'],
      [null, 'Sundry', '-1500'],
    ]),
    basename: side === 'p' ? 'Audited TB.xlsx' : 'Client TB.xlsx',
    ...extra,
  }) as unknown as ExportSource;

const zeroRow = (s: ExportSource) => s.rows.find((r) => r.disposition === 'retainedZero')!;


const withCells = (s: ExportSource, cells: (string | number)[], correctedRow = -1): ExportSource => ({
  ...s,
  rows: s.rows.map((row, i) => ({
    ...row,
    cells: [{ columnNumber: 3, formatted: String(cells[i]), ...(typeof cells[i] === 'number' ? { raw: cells[i] } : {}) }],
    ...(i === correctedRow ? { corrections: [{ reason: 'Checked', before: { issues: [] } }] } : {}),
  })),
});

describe('buildOpeningBalanceExportModel', () => {
  it('refuses a paper never saved before anything is worked out', () => {
    for (const revision of [0, undefined, -1]) {
      expect(() => buildOpeningBalanceExportModel({ ...paperOf(), revision, priorSource: 'not a source' })).toThrow('EXPORT_SAVED_REVISION_REQUIRED');
    }
  });

  it('traces each unclassified zero row by its reported column, and has no such field without them', async () => {
    const prior = await retainedZeroSource();
    const model = buildOpeningBalanceExportModel(paperOf({ priorClosingDate: '2023-02-28', priorSource: prior, clientSource: exportSource('c') }));
    expect(model.retainedZeroRows).toEqual([
      {
        side: 'priorAuditedClosing',
        row: 10,
        label: '1.3 Other reserves',
        period: '2023-02',
        heading: 'Rep',
        headerAddress: 'E3',
        cellAddress: 'E10',
        raw: '0.00',
        disposition: 'Unclassified zero row',
        reason: 'Every reported balance is explicitly zero. Membership is unconfirmed; no automatic matching or journal authority.',
      },
    ]);
    // The zero row is evidence, not an account: it stays out of the accepted rows.
    expect(model.rawRows.some((r) => r.row === 10 && r.side === 'priorAuditedClosing')).toBe(false);
    expect('retainedZeroRows' in buildOpeningBalanceExportModel(paperOf({ priorSource: exportSource('p') }))).toBe(false);
  });

  it.each([
    ['the context no longer states retained-zero version 1', (s: ExportSource) => ((s.casewarePrecisionContext as Record<string, unknown>).retainedZeroVersion = 2)],
    ['there is no context at all', (s: ExportSource) => (s.casewarePrecisionContext = null)],
    ['the reported heading is not one the report layout knows', (s: ExportSource) => (s.headerCells[4]!.formatted = 'Total')],
    ['a reported cell of the row is not an explicit zero', (s: ExportSource) => Object.assign(zeroRow(s).cells!.find((c) => c.columnNumber === 5)!, { raw: '0.01', formatted: '0.01' })],
    ['the row caption is no longer bold', (s: ExportSource) => delete (zeroRow(s).cells![0] as { bold?: boolean }).bold],
  ])('fails with RETAINED_ZERO_EVIDENCE_INVALID when %s', async (_, spoil) => {
    const prior = await retainedZeroSource();
    spoil(prior);
    expect(() => retainedZeroExportRows(prior)).toThrow('RETAINED_ZERO_EVIDENCE_INVALID');
    expect(() => buildOpeningBalanceExportModel(paperOf({ priorClosingDate: '2023-02-28', priorSource: prior }))).toThrow('RETAINED_ZERO_EVIDENCE_INVALID');
  });

  it('uses the default procedure and its conclusion text when the paper has none', () => {
    const paper = paperOf();
    const model = buildOpeningBalanceExportModel(paper);
    const procedure = newProcedurePaper('recurring', 'audited');
    expect(model.conclusionAuthored).toBe(false);
    expect(model.conclusionText).toBe(procedureSummaryText(procedure, openingPositionFingerprint(paper), arithmeticIssues(paper)));
    expect(model.conclusionStatus).toBe('draft-or-stale');
    expect(model.methodVersion).toBe(procedure.methodVersion);
    expect(model.route).toBe('recurring / audited');
    expect(model.frozenRevision).toBe(4);
    expect(model.procedures[0]).toMatchObject({ id: 'M01', status: 'notStarted', current: false });
    expect(model.procedures.map((p) => p.id).at(-1)).toBe('M27');
  });

  it('keeps an authored conclusion and lists additional procedures after the catalogue', () => {
    const procedure = newProcedurePaper('recurring', 'audited');
    const response = { ...procedure.responses.M01!, id: 'A1', evidenceRefs: ['WP1', 'WP2'] };
    const paper = paperOf({
      procedure: { ...procedure, additional: [{ action: 'Count the safe', response }], conclusion: { ...procedure.conclusion, text: 'Agreed.', actor: 'A. Auditor' } },
    });
    const model = buildOpeningBalanceExportModel(paper);
    expect(model).toMatchObject({ conclusionText: 'Agreed.', conclusionAuthored: true, conclusionActor: 'A. Auditor' });
    expect(model.procedures.at(-1)).toMatchObject({
      id: 'A1',
      action: 'Count the safe',
      source: 'Engagement-specific auditor procedure',
      expectedEvidence: 'Auditor-defined',
      evidence: 'WP1; WP2',
    });
  });

  it('lists accepted rows with their identity origin and the audited-only sources', () => {
    const prior = exportSource('p', {
      selection: { ...exportSource('p').selection, sheetName: 'TB', nameOnlyIdentity: { rows: [{ sourceRowNumber: 3 }] } },
    });
    prior.rows.push({ ...prior.rows[0]!, id: 'x', sourceRowNumber: 9, disposition: 'excluded' });
    const model = buildOpeningBalanceExportModel(paperOf({ priorSource: prior }));
    expect(model.rawRows).toEqual([
      { side: 'priorAuditedClosing', row: 2, code: '1000', description: 'Bank', amount: '1500' },
      { side: 'priorAuditedClosing', row: 3, code: '', identityOrigin: 'sourceNameOnly', description: 'Sundry', amount: '-1500' },
    ]);
    expect(model.sources).toEqual([
      expect.objectContaining({ role: 'priorAuditedClosing', basename: 'Audited TB.xlsx', sheet: 'TB', reportDate: '', total: '0' }),
    ]);
  });

  it('words the provenance of cent and exact sources', () => {
    const cents = buildOpeningBalanceExportModel(paperOf()).provenance;
    expect(cents.map(([label]) => label)).toEqual([
      'Calculation version',
      'Saved paper',
      'priorAuditedClosing source provenance',
      'Allocation identities, portions and evidence',
      'Allocation history',
      'Source basis and ownership evidence',
      'Destination and prior-processing review',
      'Prior journal review history',
    ]);
    expect(cents[0]![1]).toBe('opening-results-v2; debit-positive / credit-negative; exact whole cents; no tolerance');
    expect(cents[1]![1]).toBe('{"schemaVersion":3,"revision":4,"priorClosingDate":"2024-02-29"}');
    expect(JSON.parse(cents[2]![1]).rows[1]).toEqual({
      id: exportSource('p').rows[1]!.id,
      code: null,
      description: 'Sundry',
      issues: [],
      sourceRowNumber: 3,
      amount: '-1500',
      disposition: 'accepted',
      cells: [],
      corrections: [],
    });
    const precise = buildOpeningBalanceExportModel(paperOf({ clientSource: exportSource('c', { precisionVersion: 1 }) })).provenance;
    expect(precise[0]![1]).toBe('opening-results-v3; exact source decimals; fractional-cent journal conversion requires review; no tolerance');
  });

  it('adds the unaudited route to the findings', () => {
    const model = buildOpeningBalanceExportModel(paperOf({ priorAuditStatus: 'unaudited' }));
    expect(model.findings).toContain('Unaudited prior period: manual evidence route');
  });
});

describe('the comparison section and mapped groups', () => {
  it('leaves the client side pending and the groups empty for an audited-only paper', () => {
    const model = buildOpeningBalanceExportModel(paperOf());
    expect(model.comparison.clientSource).toBeNull();
    expect(model.comparison.rows.map((r) => [r.code, r.auditedState, r.clientState, r.auditedRows])).toEqual([
      ['1000', 'present', 'pending', '2'],
      ['', 'present', 'pending', '3'],
    ]);
    expect(model.groups).toEqual([]);
    expect(model.unmatched).toEqual([]);
  });

  it('fills groups from a mapping bound to both sources, and none from one bound to an earlier source', () => {
    const prior = exportSource('p');
    const client = exportSource('c');
    const group = manual('g1', [prior.rows[0]!.id], [client.rows[0]!.id]);
    const bound = mappingOf(prior as never, client as never, [group]);
    const model = buildOpeningBalanceExportModel(paperOf({ clientSource: client, mapping: bound }));
    expect(model.groups).toEqual([
      { id: 'g1', kind: 'paired', priorRows: prior.rows[0]!.id, clientRows: client.rows[0]!.id, prior: '1500', client: '1500', difference: '0', note: 'Same account' },
    ]);
    expect(model.unmatched.map((u) => [u.side, u.row, u.description])).toEqual([
      ['prior', 3, 'Sundry'],
      ['client', 3, 'Sundry'],
    ]);
    expect(model.comparison.rows[0]).toMatchObject({ code: '1000', audited: '1500', client: '1500', difference: '0', clientState: 'present' });

    const earlier = { ...client, sourceRevision: 2 };
    const stale = buildOpeningBalanceExportModel(paperOf({ clientSource: earlier, mapping: bound }));
    expect(stale.groups).toEqual([]);
    expect(stale.unmatched).toEqual([]);
  });

  it('lists the rows the user decided while reading the files', () => {
    const prior = exportSource('p');
    prior.rows[1] = { ...prior.rows[1]!, disposition: 'excluded', cells: [{ columnNumber: 1, formatted: '  Total  ' }], corrections: [{ reason: 'a', before: { issues: [] } }, { reason: 'Subtotal', before: { issues: [] } }] };
    const model = buildOpeningBalanceExportModel(paperOf({ priorSource: prior }));
    expect(model.comparison.decisions).toEqual([{ side: 'Audited', row: 3, code: 'Total', outcome: 'Kept out of the balances', reason: 'Subtotal' }]);
  });
});

describe('the closing bridges', () => {
  it('are empty with the unavailable observation until both sources, a mapping and a closing exist', () => {
    const model = buildOpeningBalanceExportModel(paperOf());
    expect(model).toMatchObject({ bridges: [], bridgeOffsets: [], bridgeOwners: [], reportOnly: [], afs: null, checks: [], nominal: [], residuals: [] });
    expect(model.nominalObservation).toBe('Unavailable until both source bases are reviewed');
  });

  it('give both sides with their owners, the AFS input and the named checks', () => {
    const { prior, client, mapping, closing } = pair();
    const named = (s: typeof prior, name: string) => ({ ...s, basename: name, selection: { ...s.selection, sheetName: 'TB' } });
    const model = buildOpeningBalanceExportModel(
      paperOf({ priorSource: named(prior, 'p.xlsx'), clientSource: named(client, 'c.xlsx'), mapping, closing: { ...closing, note: 'Checked' } }),
    );
    expect(model.bridges.map((b) => b.side)).toEqual(['prior', 'client']);
    expect(model.bridges[0]!.rawTotal).toBe(prior.acceptedTotal);
    const retained = model.bridgeOwners.filter((o) => o.owner === 'R');
    expect(retained.map((o) => o.side)).toEqual(['prior', 'client']);
    expect(retained[0]!.reference).toBe(`TB / source revision 1 / ${closing.priorReview.actor} / ${closing.priorReview.reviewedOn}`);
    expect(model.afs).toMatchObject({ units: closing.afs.units, polarity: closing.afs.polarity, reference: closing.afs.reference });
    expect(model.checks.map((c) => c.name)).toEqual(['priorVsAfs', 'clientVsAfs', 'clientVsPrior']);
    expect(model.closingNote).toBe('Checked');
  });
});

describe('source descriptions', () => {
  it.each([
    ['formatted amounts', ['1 500.00', '(1 500.00)'], -1, { displayedTotal: '0', displayLessExact: '0' }],
    ['a raw zero shown as a dash', ['1 500.25', 0], -1, { displayedTotal: '1500.25', displayLessExact: '1500.25' }],
    ['a corrected row', ['1 500.00', '(1 500.00)'], 1, null],
    ['a cell that is no amount', ['1 500.00', 'n/a'], -1, null],
  ])('sourceDisplayControl with %s', (_name, cells, corrected, control) => {
    expect(sourceDisplayControl(withCells(exportSource('p'), cells as (string | number)[], corrected as number))).toEqual(control);
  });

  it('has no display control without a signed balance column', () => {
    const s = exportSource('p');
    expect(sourceDisplayControl({ ...withCells(s, ['1', '2']), selection: { ...s.selection, signedBalanceColumn: null } })).toBeNull();
  });

  it('describes a source by its measure headings, else its amount header cells', () => {
    const s = exportSource('p');
    const headed = {
      ...s,
      headerCells: [{ columnNumber: 3, address: 'C1', formatted: 'Balance' }],
      selection: { ...s.selection, sheetName: 'TB' },
    };
    expect(describeSourceEvidence(headed)).toBe('Audited TB.xlsx · worksheet TB · C1 \u201CBalance\u201D');
    const measured = {
      ...headed,
      selection: {
        ...headed.selection,
        reportDate: '2024-02-29',
        measureEvidence: { role: 'closing', asOf: '2024-02-29', decision: 'sourceHeadings', headings: [{ address: 'D1', text: 'Feb 2024' }, { address: 'E1', text: 'Final' }] },
      },
    };
    expect(describeSourceEvidence(measured)).toBe('Audited TB.xlsx · worksheet TB · D1 \u201CFeb 2024\u201D / E1 \u201CFinal\u201D · report year ended 2024-02-29');
    expect(buildOpeningBalanceExportModel(paperOf({ priorSource: measured })).sources[0]!.measure).toBe('closing at 2024-02-29\nD1: Feb 2024 · E1: Final\nSource heading evidence');
    expect(describeSourceEvidence(null)).toBeNull();
  });
});
