import { createDeflateRaw } from 'node:zlib';
import { zip as storedZip } from '@ledvik/ui-shared/zip/fixture';
import JSZip from 'jszip';
import { describe, expect, it } from 'vitest';
import { fakeProgram } from '../fakeProgram.test-support';
import { add_workbooks, create_project } from '../project';
import { is_header_row } from './cells';
import { EXPANSION_LIMIT, LOAD_FAILURE, UNPACKS_TOO_LARGE, load_workbook } from './load';
import { scan_project_workbooks } from './projectScan';
import { detections_of_file_name, detections_of_scan, scan_workbook } from './scan';
import { bookBytes, editPart, repackage } from './workbooks.test-support';
import { scanBudgetExceeded } from './warnings';

describe('header rows', () => {
  it.each([
    [['Supplier', 'Amount'], true],
    [['Amount', 'Date'], false],
    [['Supplier name:', 'VAT no.', 'Random', 'Thing'], false],
    [['Supplier name:', 'VAT no.', 'Random'], true],
  ])('%j is a header row: %s', (texts, expected) => {
    expect(is_header_row(texts)).toBe(expected);
  });
});

describe('scan_workbook', () => {
  it('takes a Supplier heading for the rows below and scans the heading cell without context', async () => {
    const bytes = await bookBytes((wb) => {
      const ws = wb.addWorksheet('Creditors');
      ws.addRow(['Creditors list']);
      ws.addRow(['Supplier', 'Amount']);
      ws.addRow(['Karoo Traders', 120.5]);
      ws.addRow(['amount', 'date']);
      ws.addRow(['Berg Vervoer', 3]);
    });
    const scan = await scan_workbook(bytes, 'Creditors.xlsx');
    const strings = scan.cells.filter((c) => c.kind === 'string');
    expect(strings.map((c) => [c.address, c.contextHeader, c.contextLeft])).toEqual([
      ['A1', undefined, undefined],
      ['A2', undefined, undefined],
      ['B2', undefined, undefined],
      ['A3', 'Supplier', undefined],
      ['A4', undefined, undefined],
      ['B4', undefined, undefined],
      ['A5', 'Supplier', undefined],
    ]);
    const found = detections_of_scan(scan).filter((d) => d.location.kind === 'cell');
    expect(found.map((d) => [d.rawValue, d.entityType, d.location.cell])).toEqual([
      ['Karoo Traders', 'Supplier', 'A3'],
      ['Berg Vervoer', 'Supplier', 'A5'],
    ]);
  });

  it('finds the names of a payroll sheet under "Full name" and flags no heading as a value', async () => {
    const bytes = await bookBytes((wb) => {
      const ws = wb.addWorksheet('Payroll');
      ws.addRow(['Full name', 'ID number', 'Bank', 'Account number', 'Email', 'Invoice']);
      ws.addRow(['Thandiwe Mokoena', '8001015009087', 'Nedbank', '1234567890', 'thandiwe@example.co.za', 'INV-1042']);
      ws.addRow(['Johan van der Merwe', '9202204720083', 'Capitec', '10987654321', 'johan@example.co.za', 'INV-1043']);
      // Headings again lower down, beside a bank's name: still headings. A
      // bank's name under "Bank" is no account number and is not listed.
      ws.addRow(['Surname', 'First name', 'Bank', 'Account number']);
      ws.addRow(['Botha', 'Pieter', 'Absa', '4055512345']);
    });
    const found = detections_of_scan(await scan_workbook(bytes, 'Payroll.xlsx')).filter((d) => d.location.kind === 'cell');
    expect(found.map((d) => [d.location.cell, d.rawValue, d.entityType, d.confidence])).toEqual([
      ['A2', 'Thandiwe Mokoena', 'Person', 'high'],
      ['B2', '8001015009087', 'IDNumber', 'high'],
      ['D2', '1234567890', 'BankAccount', 'high'],
      ['E2', 'thandiwe@example.co.za', 'Email', 'high'],
      ['A3', 'Johan van der Merwe', 'Person', 'high'],
      ['B3', '9202204720083', 'IDNumber', 'high'],
      ['D3', '10987654321', 'BankAccount', 'high'],
      ['E3', 'johan@example.co.za', 'Email', 'high'],
      ['A5', 'Botha', 'Person', 'medium'],
      ['B5', 'Pieter', 'Person', 'medium'],
      ['D5', '4055512345', 'BankAccount', 'high'],
    ]);
  });

  // The headings of a payroll sheet, with pay columns the scrubber has no
  // label for, found below whatever stands above them.
  const PAY_HEADINGS = ['Full name', 'ID number', 'Bank', 'Account number', 'Email', 'Invoice', 'Gross pay', 'PAYE', 'UIF', 'Net pay'];
  const STAFF: Array<[string, string]> = [
    ['Thandiwe Mokoena', '8001015009087'],
    ['Johan van der Merwe', '9202204720083'],
  ];
  it.each<[string, Array<Array<string | number>>]>([
    ['headings in row 1', []],
    ['a title and a blank row', [['Karoo Farms staff list'], []]],
    ['a merged title, a note and a blank row', [['Karoo Farms staff list', '', '', ''], ['Client: Karoo Farms', 'Reviewed by: Piet'], []]],
    ['a title, two-cell notes and a date', [['Salaries for March'], ['Client:', 'Karoo Farms'], ['Prepared by:', 'Payroll office'], ['Period', 46112], []]],
  ])('finds the names under "Full name" below %s', async (_case, above) => {
    const bytes = await bookBytes((wb) => {
      const ws = wb.addWorksheet('Payroll');
      for (const line of above) ws.addRow(line);
      if (above.length > 0 && above[0]!.length === 4) ws.mergeCells(1, 1, 1, 4);
      ws.addRow(PAY_HEADINGS);
      for (const [name, id] of STAFF) ws.addRow([name, id, 'Nedbank', '1234567890', 'staff@example.co.za', 'INV-1042', 25000, 4000, 177.12, 20822.88]);
    });
    const first = above.length + 2;
    // Every column read by its heading: names, identity numbers and accounts, each with high confidence.
    const found = detections_of_scan(await scan_workbook(bytes, 'Payroll.xlsx')).filter(
      (d) => d.location.kind === 'cell' && /^[ABD]/u.test(d.location.cell!) && Number(d.location.cell!.slice(1)) >= first,
    );
    expect(found.map((d) => [d.location.cell, d.rawValue, d.entityType, d.confidence])).toEqual(
      STAFF.flatMap(([name, id], at) => [
        [`A${first + at}`, name, 'Person', 'high'],
        [`B${first + at}`, id, 'IDNumber', 'high'],
        [`D${first + at}`, '1234567890', 'BankAccount', 'high'],
      ]),
    );
  });

  it('reads a merged heading once, at its top-left cell', async () => {
    const bytes = await bookBytes((wb) => {
      const ws = wb.addWorksheet('M');
      ws.getCell('A1').value = 'Supplier';
      ws.mergeCells('A1:B1');
      ws.getCell('C1').value = 'Amount';
      ws.getCell('A2').value = 'Karoo Traders';
    });
    const scan = await scan_workbook(bytes, 'M.xlsx');
    expect(scan.cells.map((c) => [c.address, c.text, c.contextHeader])).toEqual([
      ['A1', 'Supplier', undefined],
      ['C1', 'Amount', undefined],
      ['A2', 'Karoo Traders', 'Supplier'],
    ]);
    expect(scan.sheets).toEqual([{ name: 'M', hidden: false, merges: ['A1:B1'], rowCount: 2, colCount: 3 }]);
  });

  it('scans a concatenation formula literal with a letter and warns about it', async () => {
    const bytes = await bookBytes((wb) => {
      const ws = wb.addWorksheet('S');
      ws.getCell('A1').value = { formula: '"Acme Trading (Pty) Ltd"&" - "&B1', result: 'Acme Trading (Pty) Ltd - 5' };
    });
    const scan = await scan_workbook(bytes, 'F.xlsx');
    expect(scan.cells.map((c) => [c.kind, c.text, c.formula])).toEqual([
      ['formula', 'Acme Trading (Pty) Ltd', '"Acme Trading (Pty) Ltd"&" - "&B1'],
      ['formulaResult', 'Acme Trading (Pty) Ltd - 5', '"Acme Trading (Pty) Ltd"&" - "&B1'],
    ]);
    expect(scan.warnings.filter((w) => w.code !== 'metadata-present').map((w) => [w.code, w.message])).toEqual([
      [
        'formula-string-literal',
        'Formula in S!A1 contains the text "Acme Trading (Pty) Ltd". If this cell is exported, a formula that carries approved PII is flattened to a plain value — review it.',
      ],
    ]);
    const reasons = detections_of_scan(scan).map((d) => [d.location.kind, d.reason]);
    expect(reasons[0]).toEqual(['formula', 'company legal-form suffix (inside formula - sanitized export blocker)']);
    expect(reasons[1]![1]).toMatch(/ \(cached formula result - sanitized export blocker\)$/u);
  });

  it('scans an 11-digit whole number but not 6 digits or two decimals', async () => {
    const bytes = await bookBytes((wb) => {
      const ws = wb.addWorksheet('N');
      ws.addRow([12345678901, 123456, 12345678.25, -2000000]);
    });
    const scan = await scan_workbook(bytes, 'N.xlsx');
    expect(scan.cells.map((c) => [c.kind, c.text])).toEqual([
      ['number', '12345678901'],
      ['number', '-2000000'],
    ]);
  });

  it('scans comments, hidden sheets, hyperlinks, properties, sheet and file names', async () => {
    const bytes = await bookBytes((wb) => {
      wb.creator = 'Jan van Niekerk';
      wb.lastModifiedBy = 'ExcelJS';
      wb.company = 'Acme Trading (Pty) Ltd';
      const ws = wb.addWorksheet('Acme Trading (Pty) Ltd');
      ws.getCell('A1').value = 'Total';
      ws.getCell('A1').note = 'Ask jan@acme.co.za';
      ws.getCell('B1').value = { text: 'mail', hyperlink: 'mailto:jan@acme.co.za' };
      wb.addWorksheet('Back').state = 'hidden';
    });
    const scan = await scan_workbook(bytes, 'Acme Ltd.xlsx');
    expect(scan.warnings.map((w) => w.code)).toEqual(['notes-present', 'hidden-sheet', 'metadata-present']);
    expect(scan.warnings[2]!.message).toBe('Workbook properties (creator, lastModifiedBy, company) contain text. They are scrubbed in the sanitized output.');
    expect(scan.sheets.map((s) => [s.name, s.hidden])).toEqual([
      ['Acme Trading (Pty) Ltd', false],
      ['Back', true],
    ]);
    const found = detections_of_scan(scan).map((d) => [d.rawValue, d.entityType, d.location.kind, d.location.sheet]);
    expect(found).toEqual([
      ['jan@acme.co.za', 'Email', 'note', 'Acme Trading (Pty) Ltd'],
      ['jan@acme.co.za', 'Email', 'hyperlink', 'Acme Trading (Pty) Ltd'],
      ['Acme Trading (Pty) Ltd', 'Company', 'sheetName', 'Acme Trading (Pty) Ltd'],
      ['Jan van Niekerk', 'Person', 'metadata', 'metadata:creator'],
      ['Acme Trading (Pty) Ltd', 'Company', 'metadata', 'metadata:company'],
    ]);
    expect(detections_of_file_name('Acme Ltd.xlsx').map((d) => [d.rawValue, d.location])).toEqual([['Acme Ltd', { file: 'Acme Ltd.xlsx', kind: 'fileName' }]]);
  });

  it('keeps scanning past a broken shared formula, reading its cached result', async () => {
    const good = await bookBytes((wb) => {
      const ws = wb.addWorksheet('S');
      ws.getCell('A1').value = 'x';
      ws.getCell('B2').value = { formula: 'A1', result: 'x' };
    });
    const bytes = await repackage(good, (zip) =>
      editPart(zip, 'xl/worksheets/sheet1.xml', (xml) =>
        xml.replace(/<c r="B2"[^>]*>.*?<\/c>/u, '<c r="B2" t="str"><f t="shared" si="7"/><v>Acme Trading (Pty) Ltd</v></c>'),
      ),
    );
    const scan = await scan_workbook(bytes, 'B.xlsx');
    expect(scan.warnings.map((w) => w.code)).toEqual(['shared-formula-broken', 'metadata-present']);
    expect(scan.cells.map((c) => [c.address, c.kind, c.text])).toEqual([
      ['A1', 'string', 'x'],
      ['B2', 'formulaResult', 'Acme Trading (Pty) Ltd'],
    ]);
  });
});

async function deflatedZeros(bytes: number): Promise<Uint8Array> {
  const deflate = createDeflateRaw();
  const out: Buffer[] = [];
  deflate.on('data', (chunk: Buffer) => out.push(chunk));
  const done = new Promise((resolve) => deflate.on('end', resolve));
  const block = Buffer.alloc(1 << 20);
  for (let left = bytes; left > 0; left -= block.length) {
    if (!deflate.write(left >= block.length ? block : block.subarray(0, left))) await new Promise((resolve) => deflate.once('drain', resolve));
  }
  deflate.end();
  await done;
  return new Uint8Array(Buffer.concat(out));
}

describe('the package check before the reader', () => {
  it('refuses a document type declaration in a sheet with the load text', async () => {
    const good = await bookBytes((wb) => wb.addWorksheet('S').addRow(['x']));
    const bytes = await repackage(good, (zip) =>
      editPart(zip, 'xl/worksheets/sheet1.xml', (xml) => xml.replace('?>', '?><!DOCTYPE worksheet [<!ENTITY e "Acme">]>')),
    );
    await expect(load_workbook(bytes)).rejects.toThrow(LOAD_FAILURE);
  });

  it('refuses a small package that inflates past 64 MiB, declared honestly or not, saying so', async () => {
    const good = await bookBytes((wb) => wb.addWorksheet('S').addRow(['x']));
    const zip = await JSZip.loadAsync(good);
    const entries = await Promise.all(
      Object.values(zip.files)
        .filter((f) => !f.dir)
        .map(async (f) => ({ name: f.name, data: await f.async('uint8array') })),
    );
    const bomb = await deflatedZeros(EXPANSION_LIMIT + 1);
    expect(bomb.byteLength).toBeLessThan(1_000_000);
    for (const declared of [100, EXPANSION_LIMIT + 1]) {
      const bytes = storedZip([...entries, { name: 'customXml/item1.xml', data: bomb, raw: true, declared }]);
      await expect(load_workbook(bytes)).rejects.toThrow(UNPACKS_TOO_LARGE);
    }
  }, 60_000);

  it('refuses bytes that are not a workbook', async () => {
    await expect(load_workbook(new TextEncoder().encode('not a zip'))).rejects.toThrow(LOAD_FAILURE);
  });
});

describe('scan_project_workbooks', () => {
  it('scans every listed workbook, marks an unreadable one, ingests and saves', async () => {
    const program = fakeProgram();
    const session = await create_project(program.client, '/c', 'Acme', 'passphrase1');
    program.files.set('/c/a.xlsx', await bookBytes((wb) => wb.addWorksheet('S').addRow(['Client', 'Acme Trading (Pty) Ltd'])));
    program.files.set('/c/b.xlsx', new TextEncoder().encode('garbage'));
    add_workbooks(session, ['/c/a.xlsx', '/c/b.xlsx']);
    program.calls.length = 0;
    const result = await scan_project_workbooks(program.client, session);
    expect(result).toEqual({ filesScanned: 1, filesFailed: 1, detections: 1, added: 1 });
    expect(session.files.map((f) => [f.status, f.detections, f.error])).toEqual([
      ['scanned', 1, undefined],
      ['error', 0, LOAD_FAILURE],
    ]);
    expect(session.vault.entries.map((e) => [e.originalValue, e.entityType, e.decision])).toEqual([['Acme Trading (Pty) Ltd', 'Client', 'pending']]);
    expect(session.vault.runs.at(-1)!.files).toEqual(['a.xlsx', 'b.xlsx']);
    expect(program.calls.slice(-1)).toEqual(['save_project_files']);
    expect(session.dirty).toBe(false);
  });
});

describe('the scan of a large workbook', () => {
  it('refuses, by name and with nothing kept, a workbook past the cells one scan reads, counting across sheets', async () => {
    const bytes = await bookBytes((wb) => {
      wb.addWorksheet('One').addRow(['Client', 'Acme Trading (Pty) Ltd', 'x']);
      wb.addWorksheet('Two').addRow(['Supplier', 'Karoo Traders', 'y']);
    });
    await expect(scan_workbook(bytes, 'Six.xlsx', 6)).resolves.toMatchObject({ sheets: [{ name: 'One' }, { name: 'Two' }] });
    await expect(scan_workbook(bytes, 'Six.xlsx', 5)).rejects.toThrow(
      'Six.xlsx has more than 5 cells, more than one scan reads. Nothing of it was scanned. Split it into smaller workbooks and add those.',
    );
    expect(scanBudgetExceeded('Big.xlsx')).toBe(
      'Big.xlsx has more than 2,000,000 cells, more than one scan reads. Nothing of it was scanned. Split it into smaller workbooks and add those.',
    );
  });

  it('scans a workbook of 202,000 detections to the end, with only the large-workbook warning', async () => {
    const rows = 101_000;
    const bytes = await bookBytes((wb) => {
      const ws = wb.addWorksheet('Contacts');
      for (let i = 1; i <= rows; i += 1) ws.addRow([`clerk${i}@farm.co.za`, `08${String(i).padStart(8, '0')}`]);
    });
    const program = fakeProgram();
    const session = await create_project(program.client, '/c', 'Acme', 'passphrase1');
    program.files.set('/c/contacts.xlsx', bytes);
    add_workbooks(session, ['/c/contacts.xlsx']);
    const result = await scan_project_workbooks(program.client, session);
    expect(result).toEqual({ filesScanned: 1, filesFailed: 0, detections: 2 * rows, added: 2 * rows });
    // The fixture's writer names its author; past that, the size is the one thing said.
    expect(session.files[0]!.warnings.map((w) => [w.code, w.message])).toEqual([
      ['metadata-present', 'Workbook properties (creator, lastModifiedBy) contain text. They are scrubbed in the sanitized output.'],
      ['large-workbook', 'This workbook has 202,000 cells. Scanning and exporting may be slow.'],
    ]);
    const emails = session.vault.entries.filter((e) => e.entityType === 'Email');
    expect([emails.length, emails[0]!.originalValue, emails.at(-1)!.originalValue]).toEqual([rows, 'clerk1@farm.co.za', `clerk${rows}@farm.co.za`]);
  }, 300_000);
});
