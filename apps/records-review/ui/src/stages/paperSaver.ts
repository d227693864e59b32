// The "Save this paper" button of the System, Journals, Ticks and
// Conclusion stages: one save at a time through the window's queued save,
// the newest paper the screen was given, and a saved line that says when
// newer edits still need saving. Replies after the screen is left change
// nothing on it.

import { useEffect, useRef, useState } from 'react';
import { messageOf } from '@ledvik/ui-shared/failure';
import type { Paper } from '../records';
import type { ClientDraft } from '../app/texts';

export const saverTexts = {
  saved: 'This paper has been saved.',
  newerEdits: 'Earlier changes saved. Newer edits still need saving.',
  failed: 'This paper could not be saved.',
  browser: 'This page is running in a browser, so nothing can be saved. Open the desktop app to save this paper.',
} as const;

export type SavePaper = (clientName: string, yearEnd: string, paper: Paper) => Promise<Paper>;

export interface SaverView {
  setProblem: (text: string | null) => void;
  setSavedLine: (text: string | null) => void;
  setSaving: (saving: boolean) => void;
}

/** The save of one showing of a stage screen. */
export class PaperSave {
  private running = false;
  private shown = true;
  /** The newest paper the screen has been given. */
  paper: Paper;

  constructor(
    paper: Paper,
    private readonly view: SaverView,
  ) {
    this.paper = paper;
  }

  leave(): void {
    this.shown = false;
  }

  async save(savePaper: SavePaper, client: ClientDraft, onSaved: (paper: Paper) => void): Promise<void> {
    if (this.running) return;
    this.running = true;
    this.view.setProblem(null);
    this.view.setSavedLine(null);
    this.view.setSaving(true);
    const sent = this.paper;
    try {
      const reply = await savePaper(client.clientName.trim(), client.yearEnd, sent);
      if (!this.shown) return;
      onSaved({ ...this.paper, revision: reply.revision });
      this.view.setSavedLine(this.paper === sent ? saverTexts.saved : saverTexts.newerEdits);
    } catch (failure) {
      if (this.shown) this.view.setProblem(messageOf(failure, saverTexts.failed));
    } finally {
      this.running = false;
      if (this.shown) this.view.setSaving(false);
    }
  }
}

/** The saver of a stage screen, bound to its props as they stand. */
export function usePaperSaver(savePaper: SavePaper, client: ClientDraft, paper: Paper, onSaved: (paper: Paper) => void) {
  const [problem, setProblem] = useState<string | null>(null);
  const [savedLine, setSavedLine] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const saver = useRef<PaperSave | null>(null);
  saver.current ??= new PaperSave(paper, { setProblem, setSavedLine, setSaving });
  saver.current.paper = paper;
  useEffect(() => {
    const shown = saver.current;
    return () => shown?.leave();
  }, []);
  const s = saver.current;
  return { problem, setProblem, savedLine, setSavedLine, saving, save: () => s.save(savePaper, client, onSaved) };
}
