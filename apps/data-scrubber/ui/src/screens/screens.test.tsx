import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import { fakeProgram } from '../shell/fakeProgram.test-support';
import { add_manual_value, export_gate, ingest_detections, RELINK_MESSAGE, type LocatedDetection, type ScrubSession, type ValueLocation } from '../engine/project';
import { default_export_options } from '../engine/export';
import type { EmbeddedObjectPreview } from '../engine/scan';
import { ScrubberFrame, type FrameState } from '../frame/frame';
import { ExportScreen, type Previews } from './ExportScreen';
import { can_create, formula_warning, objects_warning, readiness_verdict } from './exportView';
import { ProjectPicker } from './ProjectPicker';
import { EMPTY_FORM } from './projectForm';
import { ProjectScreen, warning_lines, workbook_badge } from './ProjectScreen';
import { ReviewScreen } from './ReviewScreen';
import { DEFAULT_FILTERS, gate_line, location_text, review_list, where_lines } from './reviewView';

const unused = { exportProject: async () => Promise.reject(new Error('unused')), reidentifyWorkbooks: async () => [] };

async function opened(): Promise<{ frame: ScrubberFrame; session: ScrubSession }> {
  const program = fakeProgram();
  const frame = new ScrubberFrame(program.client, unused);
  await frame.createProject('/clients/acme', 'Acme', 'correct horse');
  return { frame, session: frame.getState().session! };
}

const at = (cell: string, kind: ValueLocation['kind'] = 'cell'): ValueLocation => ({ file: 'TB.xlsx', sheet: 'Debtors', cell, kind });

function found(rawValue: string, location = at('A1'), confidence: LocatedDetection['confidence'] = 'high'): LocatedDetection {
  return { rawValue, entityType: 'Supplier', confidence, reason: 'labelled supplier', location };
}

const stateOf = (frame: ScrubberFrame, patch: Partial<FrameState> = {}): FrameState => ({ ...frame.getState(), ...patch });

/** The markup's text with tags and entities removed. */
const textOf = (html: string) =>
  html
    .replace(/<[^>]+>/g, ' ')
    .replace(/&quot;/g, '"')
    .replace(/&#x27;/g, "'")
    .replace(/&amp;/g, '&')
    .replace(/\s+/g, ' ');

describe('review list', () => {
  it('finds an entry by its placeholder from a lower-case search', async () => {
    const { session } = await opened();
    add_manual_value(session.vault, 'Orchard Farms (Pty) Ltd', 'Client');
    add_manual_value(session.vault, 'Berg Vervoer', 'Supplier');
    expect(review_list(session.vault.entries, { ...DEFAULT_FILTERS, search: '  client-0001 ' }).map((e) => e.placeholder)).toEqual(['Client-0001']);
    expect(review_list(session.vault.entries, { ...DEFAULT_FILTERS, search: 'orchard' }).map((e) => e.placeholder)).toEqual(['Client-0001']);
  });

  it('sorts pending first, then manual, approved and false positives, each by type and placeholder', async () => {
    const { session } = await opened();
    ingest_detections(session.vault, [found('Karoo Traders'), found('Berg Vervoer'), found('Namib Haulage'), found('Kalahari Feeds')], []);
    add_manual_value(session.vault, 'Orchard Farms', 'Client');
    const [karoo, berg, namib] = session.vault.entries;
    karoo!.decision = 'false_positive';
    berg!.decision = 'approved';
    namib!.decision = 'ignored';
    expect(review_list(session.vault.entries, DEFAULT_FILTERS).map((e) => `${e.decision}:${e.placeholder}`)).toEqual([
      'ignored:Supplier-0003',
      'pending:Supplier-0004',
      'manually_added:Client-0001',
      'approved:Supplier-0002',
      'false_positive:Supplier-0001',
    ]);
    expect(review_list(session.vault.entries, { ...DEFAULT_FILTERS, status: 'approved' }).map((e) => e.placeholder)).toEqual(['Client-0001', 'Supplier-0002']);
    expect(review_list(session.vault.entries, { ...DEFAULT_FILTERS, status: 'ignored' }).map((e) => e.placeholder)).toEqual(['Supplier-0003', 'Supplier-0001']);
  });

  it('shows three of five locations and "…2 more"', async () => {
    const { frame, session } = await opened();
    ingest_detections(session.vault, ['A1', 'A2', 'A3', 'A4', 'A5'].map((cell) => found('Karoo Traders', at(cell))), []);
    expect(where_lines(session.vault.entries[0]!.locations)).toEqual(['Debtors!A1', 'Debtors!A2', 'Debtors!A3', '…2 more']);
    const text = textOf(renderToStaticMarkup(<ReviewScreen frame={frame} state={stateOf(frame)} />));
    expect(text).toContain('Debtors!A3 …2 more');
    expect(text).not.toContain('Debtors!A4');
  });

  it.each<[ValueLocation, string]>([
    [{ file: 'Karoo Traders.xlsx', kind: 'fileName' }, 'Karoo Traders.xlsx (file name)'],
    [at('B2', 'formula'), 'Debtors!B2 (formula)'],
    [{ file: 'TB.xlsx', sheet: 'Karoo', kind: 'sheetName' }, 'Karoo (sheetName)'],
    [at('C3'), 'Debtors!C3'],
  ])('writes a location %j as %s', (location, text) => {
    expect(location_text(location)).toBe(text);
  });

  it('disables "Continue to export" with one pending entry and names its type', async () => {
    const { frame, session } = await opened();
    ingest_detections(session.vault, [found('Karoo Traders')], []);
    add_manual_value(session.vault, 'Orchard Farms', 'Client');
    expect(gate_line(export_gate(session.vault))).toBe('Export blocked: 1 unresolved detection across Supplier (1).');
    const html = renderToStaticMarkup(<ReviewScreen frame={frame} state={stateOf(frame)} />);
    expect(html).toMatch(/<button type="button" class="primary" disabled="">Continue to export \(1 active mappings\)<\/button>/);
    expect(textOf(html)).toContain('Export blocked: 1 unresolved detection across Supplier (1).');
    session.vault.entries[0]!.decision = 'approved';
    const open = renderToStaticMarkup(<ReviewScreen frame={frame} state={stateOf(frame)} />);
    expect(open).toMatch(/<button type="button" class="primary">Continue to export \(2 active mappings\)<\/button>/);
    expect(open).not.toContain('Export blocked');
  });

  it('names types in words in its pickers and its blocked line, keeping the type name in the placeholder', async () => {
    const { frame, session } = await opened();
    ingest_detections(
      session.vault,
      [
        { ...found('62001234567'), entityType: 'BankAccount' },
        { ...found('8001015009087', at('A2')), entityType: 'IDNumber' },
        { ...found('8101015009086', at('A3')), entityType: 'IDNumber' },
      ],
      [],
    );
    expect(gate_line(export_gate(session.vault))).toBe('Export blocked: 3 unresolved detections across ID number (2), Bank account (1).');
    const html = renderToStaticMarkup(<ReviewScreen frame={frame} state={stateOf(frame)} />);
    expect(html).toContain('<option value="BankAccount" selected="">Bank account</option>');
    expect(html).toContain('<option value="IDNumber">ID number</option>');
    expect(html).toContain('<code>BankAccount-0001</code>');
    expect(html).not.toMatch(/>(BankAccount|IDNumber|VATNumber|CompanyReg|MedicalInfo)</);
  });

  it('says when no entry matches', async () => {
    const { frame } = await opened();
    expect(textOf(renderToStaticMarkup(<ReviewScreen frame={frame} state={stateOf(frame)} />))).toContain('No entries match the current filters.');
  });
});

const objects = (imageCount: number, fileCount = 1): EmbeddedObjectPreview => ({
  fileCount,
  imageCount,
  files: Array.from({ length: fileCount }, (_, i) => ({ fileName: `Book${i + 1}.xlsx`, imageCount: i === 0 ? imageCount - fileCount + 1 : 1 })),
});

async function readyToExport() {
  const { frame, session } = await opened();
  session.files.push({ path: '/in/TB.xlsx', fileName: 'TB.xlsx', status: 'scanned', warnings: [], detections: 0 });
  return { frame, session };
}

const previews = (patch: Partial<Previews> = {}): Previews => ({ flatten: { cellCount: 0, numberTypeCellCount: 0, sheets: [] }, objects: objects(0, 0), flattenError: null, objectsError: null, ...patch });

const createButton = /<button type="button" class="primary"( disabled="")?>Create and verify safe copies<\/button>/;

describe('export readiness', () => {
  it('opens the gate of an empty vault: a readable workbook can be exported with nothing to replace', async () => {
    const { frame, session } = await readyToExport();
    expect(session.vault.entries).toEqual([]);
    const html = renderToStaticMarkup(<ExportScreen frame={frame} state={stateOf(frame)} initialPreviews={previews()} />);
    expect(html.match(createButton)?.[1]).toBeUndefined();
    expect(textOf(html)).toContain('Ready to export');
    expect(textOf(html)).toContain('1 workbook will be processed with 0 active mappings.');
  });

  it.each([
    ['only the JSON report', { xlsx: false, report: true }, true],
    ['only CSV', { xlsx: false, csv: true }, true],
    ['no output', { xlsx: false }, false],
  ])('allows %s', async (_name, change, enabled) => {
    const { frame } = await readyToExport();
    const html = renderToStaticMarkup(<ExportScreen frame={frame} state={stateOf(frame)} initialPreviews={previews()} initialOptions={{ ...default_export_options(), ...change }} />);
    expect(html.match(createButton)?.[1] === undefined).toBe(enabled);
  });

  it('enables the button once stripping is chosen, and moves the verdict on', async () => {
    const { frame } = await readyToExport();
    const withObjects = previews({ objects: objects(3, 2) });
    const blocked = renderToStaticMarkup(<ExportScreen frame={frame} state={stateOf(frame)} initialPreviews={withObjects} />);
    expect(blocked.match(createButton)?.[1]).toBe(' disabled=""');
    expect(textOf(blocked)).toContain('Images/objects block export');
    expect(textOf(blocked)).toContain('3 embedded image/object/drawings in 2 workbooks cannot be scanned for PII.');
    expect(textOf(blocked)).toContain('Book1.xlsx · 2 objects');
    expect(textOf(blocked)).toContain('Book2.xlsx · 1 object');
    const stripped = renderToStaticMarkup(
      <ExportScreen frame={frame} state={stateOf(frame)} initialPreviews={withObjects} initialOptions={{ ...default_export_options(), stripEmbeddedObjects: true }} />,
    );
    expect(stripped.match(createButton)?.[1]).toBeUndefined();
    expect(textOf(stripped)).toContain('Ready to export');
  });

  it('keeps the button disabled while busy or without a readable workbook', async () => {
    const { frame, session } = await readyToExport();
    expect(renderToStaticMarkup(<ExportScreen frame={frame} state={stateOf(frame, { busy: 'x' })} initialPreviews={previews()} />).match(createButton)?.[1]).toBe(' disabled=""');
    session.files[0]!.status = 'error';
    const html = renderToStaticMarkup(<ExportScreen frame={frame} state={stateOf(frame)} initialPreviews={previews()} />);
    expect(html.match(createButton)?.[1]).toBe(' disabled=""');
    expect(textOf(html)).toContain('No readable workbooks are ready for export.');
  });

  it('takes the verdict rules in order', async () => {
    const { session } = await readyToExport();
    ingest_detections(session.vault, [found('Karoo Traders', at('A1'), 'low')], []);
    const base = { readableWorkbooks: 1, gate: export_gate(session.vault), objects: objects(1), strip: false, lowConfidence: 1, workbookWarnings: 0 };
    expect(readiness_verdict(base).label).toBe('Sanitized export blocked');
    expect(readiness_verdict(base).detail).toBe(
      '1 detected value is unresolved. Approve a replacement or explicitly confirm each false positive before any output can be created.',
    );
    session.vault.entries[0]!.decision = 'approved';
    const open = { ...base, gate: export_gate(session.vault) };
    expect(readiness_verdict(open).label).toBe('Images/objects block export');
    expect(readiness_verdict({ ...open, strip: true })).toMatchObject({ tone: 'amber', label: 'Ready after review' });
    expect(readiness_verdict({ ...open, strip: true, lowConfidence: 0 })).toMatchObject({ tone: 'green', label: 'Ready to export' });
    expect(can_create({ ...open, busy: false, options: default_export_options() })).toBe(false);
  });

  it('writes the preview counts in the singular and plural', () => {
    expect(objects_warning(objects(1))).toBe('1 embedded image/object/drawing in 1 workbook cannot be scanned for PII.');
    expect(formula_warning(1)).toBe("1 formula cell needs Flatten or Don't export.");
    expect(formula_warning(2)).toBe("2 formula cells need Flatten or Don't export.");
  });

  it('defaults a sheet with 5 numeric-shaped cells to not exporting and one with 4 to flatten', async () => {
    const { frame } = await readyToExport();
    const flatten = {
      cellCount: 10,
      numberTypeCellCount: 9,
      sheets: [
        { fileName: 'TB.xlsx', sheet: 'Bank', cellCount: 5, numberTypeCellCount: 5 },
        { fileName: 'TB.xlsx', sheet: 'Notes', cellCount: 5, numberTypeCellCount: 4 },
      ],
    };
    const html = renderToStaticMarkup(<ExportScreen frame={frame} state={stateOf(frame)} initialPreviews={previews({ flatten })} />);
    const choices = [...html.matchAll(/<input type="radio" name="sheet-TB\.xlsx::(\w+)"( checked="")?\/> (Flatten|Don&#x27;t export this sheet)/g)].map((m) => [m[1], m[3], !!m[2]]);
    expect(choices).toEqual([
      ['Bank', 'Flatten', false],
      ['Bank', 'Don&#x27;t export this sheet', true],
      ['Notes', 'Flatten', true],
      ['Notes', 'Don&#x27;t export this sheet', false],
    ]);
    const text = textOf(html);
    expect(text).toContain("10 formula cells need Flatten or Don't export.");
    expect(text).toContain('9 are numeric-shaped (bank account, VAT, tax or ID).');
    expect(text).toContain("Sheets with 5+ numeric-shaped cells default to Don't export.");
    expect(text).toContain('TB.xlsx · Bank · 5 cells · 5 numeric-shaped');
  });
});

describe('project screen', () => {
  it('lists six warnings and counts the rest', async () => {
    const { frame, session } = await opened();
    const warnings = Array.from({ length: 8 }, (_, i) => ({ code: 'w', message: `Warning ${i + 1}`, file: 'TB.xlsx' }));
    session.files.push({ path: '/in/TB.xlsx', fileName: 'TB.xlsx', status: 'scanned', warnings, detections: 4 });
    expect(warning_lines(session.files[0]!).slice(5)).toEqual(['Warning 6', '…and 2 more (see report)']);
    const text = textOf(renderToStaticMarkup(<ProjectScreen frame={frame} state={stateOf(frame)} />));
    expect(text).toContain('4 detections · 8 warnings');
    expect(text).toContain('Re-scan workbooks');
    expect(text).toContain('0 protected mappings · 0 scan runs · 0 previous export runs');
  });

  it('lists a reopened project\'s workbook as waiting to be added again, and a failed read as an error', async () => {
    const { frame, session } = await opened();
    session.files.push({ path: 'TB.xlsx', fileName: 'TB.xlsx', status: 'error', warnings: [], detections: 0, error: RELINK_MESSAGE });
    session.files.push({ path: '/in/Bad.xlsx', fileName: 'Bad.xlsx', status: 'error', warnings: [], detections: 0, error: 'Could not read this file.' });
    expect(session.files.map(workbook_badge)).toEqual([
      { tone: 'grey', text: 'add again to relink' },
      { tone: 'red', text: 'error' },
    ]);
    const html = renderToStaticMarkup(<ProjectScreen frame={frame} state={stateOf(frame)} />);
    expect(html.match(/class="badge red"/g)).toHaveLength(1);
    expect(html).toContain(`<div class="muted">${RELINK_MESSAGE}</div>`);
  });

  it('shows on the review screen that a mapping just added is not saved yet, with the button that saves it', async () => {
    const { frame } = await opened();
    const review = () => textOf(renderToStaticMarkup(<ReviewScreen frame={frame} state={stateOf(frame)} />));
    expect(review()).toContain('Saved Save project');
    frame.changeVault((vault) => void add_manual_value(vault, 'Karoo Traders', 'Supplier'));
    expect(review()).toContain('Unsaved changes Save project');
    await frame.saveProject();
    expect(review()).toContain('Saved Save project');
  });
});

describe('project picker', () => {
  const picker = (folder: string) => {
    const frame = new ScrubberFrame(fakeProgram().client, unused);
    return renderToStaticMarkup(<ProjectPicker frame={frame} state={frame.getState()} desktop initialMode="create" initialForm={{ ...EMPTY_FORM, folder }} />);
  };

  it('warns of a folder with a OneDrive component, naming the service as written', () => {
    const html = picker('C:\\Users\\ann\\OneDrive\\Clients\\Acme');
    expect(textOf(html)).toContain(
      'This folder appears to be synchronised to OneDrive. Ledvik processes files on this computer, but the project folder may also be uploaded by OneDrive. Choose a non-synchronised folder when client policy requires fully local storage.',
    );
    expect(textOf(html)).toContain('I understand and want to continue with this folder.');
    expect(html).toContain('value="C:\\Users\\ann\\OneDrive\\Clients\\Acme"');
  });

  it('does not warn of a OneDriveBackup component', () => {
    const html = picker('C:\\Users\\ann\\OneDriveBackup\\Clients\\Acme');
    expect(textOf(html)).not.toContain('appears to be synchronised');
    expect(html).not.toContain('type="checkbox"');
    expect(html).toContain('value="C:\\Users\\ann\\OneDriveBackup\\Clients\\Acme"');
  });

  it('asks only for the passphrase in open mode', () => {
    const frame = new ScrubberFrame(fakeProgram().client, unused);
    const text = textOf(renderToStaticMarkup(<ProjectPicker frame={frame} state={frame.getState()} desktop initialMode="open" />));
    expect(text).toContain('Open an existing project');
    expect(text).toContain('What folder should I choose?');
    expect(text).toContain('Vault passphrase Unlock and open');
    expect(text).not.toContain('Confirm passphrase');
  });
});
