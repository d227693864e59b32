// Workbooks as LibreOffice shows them, for tests that read a writer's output
// back through a spreadsheet program: each sheet converted to CSV with its
// cells as shown, in one run of `soffice` for all the files given.
//
//   const shown = libreOfficeSheets([file]);   // file -> sheet name -> CSV text

import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';

/** The CSV filter: UTF-8, every sheet, cells as shown. */
export const csvAsShown = 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1';

/** Each file's sheets as LibreOffice shows them, by sheet name (from the file name "<book>-<sheet>.csv"). */
export function libreOfficeSheets(files: readonly string[], filter = csvAsShown): Map<string, Map<string, string>> {
  const scratch = mkdtempSync(join(tmpdir(), 'ledvik-libreoffice-'));
  try {
    const out = join(scratch, 'out');
    mkdirSync(out);
    execFileSync('soffice', [`-env:UserInstallation=file://${join(scratch, 'profile')}`, '--headless', '--convert-to', filter, '--outdir', out, ...files], {
      stdio: 'pipe',
      timeout: 240_000,
    });
    const shown = new Map<string, Map<string, string>>();
    const written = readdirSync(out);
    for (const file of files) {
      const book = basename(file).replace(/\.xlsx$/i, '');
      const sheets = new Map<string, string>();
      for (const name of written) {
        if (name.startsWith(`${book}-`) && name.endsWith('.csv')) sheets.set(name.slice(book.length + 1, -4), readFileSync(join(out, name), 'utf8'));
      }
      shown.set(file, sheets);
    }
    return shown;
  } finally {
    rmSync(scratch, { recursive: true, force: true });
  }
}
