// The weekly sheets screen: the period's coverage, generating a tank's
// week, the register of sheets with printing and capture, the overdue and
// duplicate warnings, the codes cheat sheet and how the paper works.

import { useState } from 'react';
import { selectedPeriod, type DieselDocument } from '../../document/claimDocument';
import { HelpDialog } from '../../pieces/help/HelpDialog';
import { ensureTankWeek } from '../../rules/tanks/tankWeeks';
import type { Tank } from '../../rules/tanks/tanks';
import { isoWeekRange } from '../../rules/sheets/isoWeek';
import { buildSheetHtml } from '../../rules/sheets/sheetHtml';
import { findActiveSheet, isSheetOverdue, removeDuplicateSheets, SheetLayout, sheetName, sheetStatusText, type WeeklySheet } from '../../rules/sheets/weeklySheet';
import { BLUE_PEN_SENTENCE, printCheatSheet, printResultMessage, printWeeklySheet, type PrintEnvironment } from '../../services/printing/printSheet';
import {
  activeTanksByCode,
  buildCodesCheatSheetHtml,
  cheatSheetCodes,
  cheatSheetMessage,
  cheatSheetName,
  coverageLine,
  defaultIsoWeek,
  generateWeekSheet,
  issuePageOptionText,
  markPrinted,
  nextWeekOffer,
  NO_TANK_ALERT,
  tankOptionText,
} from '../../rules/sheets/sheetsScreen';
import './sheets.css';
import { OpeningDipAfterWeek } from '../../pieces/tanks/OpeningDipAfterWeek';
import { periodName } from '../../rules/periods/claimPeriods';

export interface SheetsPageProps {
  doc: DieselDocument;
  updateDoc: (change: (doc: DieselDocument) => DieselDocument) => void;
  printEnvironment: PrintEnvironment;
  /** Opens the capture screen on a sheet; without it the register offers printing only. */
  onOpenSheet?: (sheetId: string) => void;
  now?: () => Date;
}

const HOW_STEPS = [
  'Print one weekly sheet for each tank.',
  'Print the cheat sheet from this page and give it to the person who looks after that tank. It has the asset, operator and activity codes.',
  'Through the week they write what went out and to whom, in blue pen. Black ink hides in the printed lines.',
  'At week-end they bring the sheet to you. Scan it on a printer and import it. The logbook reads the writing and asks only where it is unsure.',
  'When they drop this week off, give them next week\u2019s sheet. That swap is the system: you always have a week in hand to capture.',
  'At month-end the logbook summarises everything into an evidence pack, ready if SARS comes knocking.',
];

const failure = (error: unknown): string => (error instanceof Error && error.message ? error.message : typeof error === 'string' && error ? error : 'Print failed.');

export function SheetsPage({ doc, updateDoc, printEnvironment, onOpenSheet, now = () => new Date() }: SheetsPageProps) {
  const period = doc.periods.length > 0 ? selectedPeriod(doc) : undefined;
  const tanks = activeTanksByCode(doc);
  const [tankId, setTankId] = useState<string>(() => tanks[0]?.id ?? '');
  const [week, setWeek] = useState(() => defaultIsoWeek(now().toISOString().slice(0, 10), period));
  const [pages, setPages] = useState<number>(SheetLayout.issuePages);
  const [printing, setPrinting] = useState<string | null>(null);
  const [preparingCodes, setPreparingCodes] = useState(false);
  const [message, setMessage] = useState<string | null>(null);
  const [alert, setAlert] = useState<string | null>(null);
  const [howOpen, setHowOpen] = useState(false);

  const sheets = (doc.sheets as unknown as WeeklySheet[]).filter((s) => s && typeof s.id === 'string');
  const chosenTank = tanks.find((t) => t.id === tankId) ?? tanks[0];
  const existing = chosenTank ? findActiveSheet(sheets, chosenTank.id, week.trim()) : undefined;
  const offer = chosenTank ? nextWeekOffer(doc, chosenTank.id, week) : { week: null, enabled: false, hint: '' };
  const today = now().toISOString().slice(0, 10);
  const overdue = sheets.filter((s) => isSheetOverdue(s, today));
  const duplicates = removeDuplicateSheets(sheets).removed;
  let overlap: string | null = null;
  try {
    const range = isoWeekRange(week.trim());
    if (period && range.weekEnd > period.endDate) overlap = `W${week.trim().slice(-2)} overlaps the next month; litres still count by issue date.`;
  } catch {
    overlap = null;
  }

  const generate = () => {
    setAlert(null);
    if (!chosenTank) {
      setAlert(NO_TANK_ALERT);
      return;
    }
    const at = now();
    const made = generateWeekSheet(doc, chosenTank.id, week, pages, at);
    if (!made.ok) {
      setAlert(made.message);
      return;
    }
    updateDoc((latest) => {
      const again = generateWeekSheet(latest, chosenTank.id, week, pages, at);
      return again.ok ? again.doc : latest;
    });
    setMessage(made.message);
  };

  const print = async (sheet: WeeklySheet) => {
    setPrinting(sheet.id);
    setMessage(null);
    try {
      const at = now();
      updateDoc((latest) => ensureTankWeek(latest, sheet, at).doc);
      const tank = (doc.tanks as Tank[]).find((t) => t.id === sheet.tankEntityId);
      const codes = (list: readonly { code?: unknown; name?: unknown; active?: unknown }[]) =>
        list.filter((r) => r.active !== false).map((r) => ({ code: String(r.code ?? ''), name: String(r.name ?? '') }));
      const html = buildSheetHtml(sheet, {
        businessName: doc.business.name || 'Business',
        vatNumber: doc.business.vatNumber || '',
        tankName: tank?.name || sheet.identity.tankCode,
        tankLocation: tank?.location ?? '',
        capacityLitres: tank?.capacityLitres ?? 0,
        assets: codes(doc.assets),
        activities: codes(doc.activities),
      });
      const result = await printWeeklySheet(html, sheet.id, printEnvironment);
      if (!result.ok) {
        setMessage(result.message);
        return;
      }
      updateDoc((latest) => markPrinted(latest, sheet.id, now()));
      setMessage(printResultMessage(result.mode, result.renderError));
    } catch (error) {
      setMessage(failure(error));
    } finally {
      setPrinting(null);
    }
  };

  const printCodes = async () => {
    setPreparingCodes(true);
    try {
      const html = buildCodesCheatSheetHtml(doc.business.name || 'Business', cheatSheetCodes(doc.assets), cheatSheetCodes(doc.operators), cheatSheetCodes(doc.activities));
      const result = await printCheatSheet(html, cheatSheetName(doc.business.name), printEnvironment);
      setMessage(result.ok ? cheatSheetMessage(result.mode, result.renderError) : result.message);
    } catch (error) {
      setMessage(failure(error));
    } finally {
      setPreparingCodes(false);
    }
  };

  const removeDuplicates = () => {
    const { removed } = removeDuplicateSheets(sheets);
    updateDoc((latest) => ({ ...latest, sheets: removeDuplicateSheets(latest.sheets as unknown as WeeklySheet[]).sheets as unknown as DieselDocument['sheets'] }));
    setMessage(`Removed ${removed} duplicate sheet${removed === 1 ? '' : 's'} (same tank + week).`);
  };

  return (
    <section className="weekly-sheets" aria-label="Weekly sheets">
      <div className="sheets-header">
        <h2>{period ? `Weekly sheets · ${periodName(period)}` : 'Weekly sheets · no claim period selected'}</h2>
        <p className="sheets-coverage">{coverageLine(doc, period)}</p>
        <p>
          Paper is optional — <strong>Fill in manually</strong> types the week&rsquo;s issues straight in.
        </p>
        <p>{BLUE_PEN_SENTENCE}</p>
        <div className="sheets-header-actions">
          <button type="button" onClick={() => setHowOpen(true)}>
            How does this work?
          </button>
          <button type="button" onClick={() => void printCodes()} disabled={preparingCodes}>
            {preparingCodes ? 'Preparing…' : 'Print cheat sheet'}
          </button>
        </div>
      </div>

      {alert && (
        <p className="sheets-alert" role="alert">
          {alert}
        </p>
      )}
      {message && (
        <p className="sheets-message" role="status">
          {message}
        </p>
      )}

      {overdue.length > 0 && (
        <div className="sheets-warning">
          <p>Overdue / missing capture</p>
          <ul>
            {overdue.map((s) => (
              <li key={s.id}>{`${sheetName(s)}: ${sheetStatusText(s.status)}`}</li>
            ))}
          </ul>
        </div>
      )}
      {duplicates > 0 && (
        <div className="sheets-warning">
          <p>{`${duplicates} duplicate sheet${duplicates === 1 ? '' : 's'} for the same tank + week.`}</p>
          <button type="button" onClick={removeDuplicates}>
            Remove duplicates
          </button>
        </div>
      )}

      <div className="sheets-generate">
        <label>
          Tank
          <select value={chosenTank?.id ?? ''} disabled={tanks.length === 0} onChange={(e) => setTankId(e.target.value)}>
            {tanks.length === 0 && <option value="">No tanks. Add on Tanks page</option>}
            {tanks.map((t) => (
              <option key={t.id} value={t.id}>
                {tankOptionText(t)}
              </option>
            ))}
          </select>
        </label>
        <label>
          ISO week
          <input type="text" value={week} onChange={(e) => setWeek(e.target.value)} />
        </label>
        <label>
          Issue pages
          <select value={pages} onChange={(e) => setPages(Number(e.target.value))}>
            {[1, 2, 3, 4, 5].map((n) => (
              <option key={n} value={n}>
                {issuePageOptionText(n)}
              </option>
            ))}
          </select>
        </label>
        <button type="button" onClick={generate} disabled={!!existing} title={existing ? `Already generated: ${existing.id}` : undefined}>
          {existing ? 'Already generated' : 'Generate week sheet'}
        </button>
        {existing && <p className="sheets-hint">{`Already generated: ${sheetName(existing)}`}</p>}
        <button type="button" disabled={!offer.enabled} title={offer.hint || undefined} onClick={() => offer.week && setWeek(offer.week)}>
          Next week
        </button>
        {offer.hint !== '' && <p className="sheets-hint">{offer.hint}</p>}
        {overlap && <p className="sheets-hint">{overlap}</p>}
        <p className="sheets-hint">More pages means more room, and more pages that must all be scanned back in. Scan on a printer or flatbed. To skip paper entirely, use Fill in manually.</p>
      </div>

      {sheets.length === 0 ? (
        <p>No sheets yet.</p>
      ) : (
        <table className="sheets-register">
          <thead>
            <tr>
              <th>Sheet ID</th>
              <th>Week</th>
              <th>Status</th>
              <th>Pages</th>
              <th>Actions</th>
            </tr>
          </thead>
          <tbody>
            {sheets.map((s) => (
              <tr key={s.id} data-sheet={s.id}>
                <td>{sheetName(s)}</td>
                <td>
                  {s.identity?.isoWeek}
                  <OpeningDipAfterWeek doc={doc} sheet={s} />
                </td>
                <td>{sheetStatusText(s.status)}</td>
                <td>{s.pages?.length ?? 0}</td>
                <td>
                  <button type="button" disabled={printing === s.id || !s.identity} onClick={() => void print(s)}>
                    {printing === s.id ? 'Preparing…' : 'Print / PDF'}
                  </button>
                  {onOpenSheet &&
                    (s.status === 'Generated' ? (
                      <button type="button" title="Type the week's issues straight into the logbook. No printing, no paper, no scan." onClick={() => onOpenSheet(s.id)}>
                        Fill in manually
                      </button>
                    ) : (
                      <button type="button" onClick={() => onOpenSheet(s.id)}>
                        Capture this sheet
                      </button>
                    ))}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}

      <HelpDialog open={howOpen} title="How the weekly sheet works" onClose={() => setHowOpen(false)}>
        <p>
          This is meant to save time. The writing happens at the tank, so you do not have to stand there. You get a week to bring it into the logbook, and at month-end the evidence pack is waiting.
        </p>
        <ol>
          {HOW_STEPS.map((step) => (
            <li key={step}>{step}</li>
          ))}
        </ol>
        <svg className="sheets-how-drawing" viewBox="0 0 120 60" role="img" aria-label="A sheet being scanned, with a tick">
          <rect x="10" y="8" width="40" height="44" fill="#ffffff" stroke="#0f1b2d" />
          <line x1="16" y1="18" x2="44" y2="18" stroke="#0f1b2d" />
          <line x1="16" y1="26" x2="44" y2="26" stroke="#0f1b2d" />
          <line x1="16" y1="34" x2="44" y2="34" stroke="#0f1b2d" />
          <rect x="62" y="30" width="36" height="16" fill="#e6ebf2" stroke="#0f1b2d" />
          <path d="M100 14 l6 6 l10 -12" fill="none" stroke="#1a7f37" strokeWidth="3" />
        </svg>
        <button type="button" onClick={() => setHowOpen(false)}>
          Got it
        </button>
      </HelpDialog>
    </section>
  );
}
