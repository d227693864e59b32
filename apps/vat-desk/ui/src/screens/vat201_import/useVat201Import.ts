// The screen state of a VAT201 import on the active client's overview: the
// preview of one read file, the failure guidance, the replacement reason and
// the year's batch. Nothing of it is stored; it is cleared when the client
// changes. The workbook changes only through `storeClient`.

import { useCallback, useEffect, useRef, useState, type ChangeEvent, type RefObject } from 'react';
import type { VatClient } from '../../document/document';
import type { PdfTextReader } from '../../vat201/reading';
import {
  batchEntry,
  batchReadMessage,
  confirmPendingImport,
  importAllReady,
  importScreenMessages,
  nextOpenEntry,
  pendingStatusMessage,
  readVat201File,
  replanBatch,
  replanPending,
  sortBatch,
  type BatchEntry,
  type ImportFailure,
  type PendingImport,
} from './importRules';
import { failureText } from '@ledvik/ui-shared/failure';

export interface Vat201ImportServices {
  client: VatClient;
  /** The chosen PDFs; null outside the desktop shell (the page's own file field is used), an empty list on a cancel. */
  pick: (multiple: boolean) => Promise<File[] | null>;
  readPdf: PdfTextReader;
  storeClient: (client: VatClient) => void;
  openMonthly: (periodId: string) => void;
  message: (text: string) => void;
}

export interface Vat201Import {
  pending: PendingImport | null;
  failure: ImportFailure | null;
  reason: string;
  setReason: (text: string) => void;
  batch: BatchEntry[] | null;
  openEntryId: string | null;
  chooseOne: (selectedPeriodCode: string | null) => void;
  chooseYear: () => void;
  confirm: (intoDetected?: boolean) => void;
  cancel: () => void;
  closeFailure: () => void;
  chooseAgain: () => void;
  openEntry: (id: string) => void;
  importAll: () => void;
  clearBatch: () => void;
  fileInput: RefObject<HTMLInputElement | null>;
  fileInputMultiple: boolean;
  onFileInput: (event: ChangeEvent<HTMLInputElement>) => void;
}

const asSource = (file: File) => ({ name: file.name, bytes: async () => new Uint8Array(await file.arrayBuffer()) });

export function useVat201Import(services: Vat201ImportServices): Vat201Import {
  const latest = useRef(services);
  latest.current = services;
  const [pending, setPending] = useState<PendingImport | null>(null);
  const [failure, setFailure] = useState<ImportFailure | null>(null);
  const [reason, setReason] = useState('');
  const [batch, setBatch] = useState<BatchEntry[] | null>(null);
  const [openEntryId, setOpenEntryId] = useState<string | null>(null);
  const [fileInputMultiple, setFileInputMultiple] = useState(false);
  const fileInput = useRef<HTMLInputElement | null>(null);
  const fieldRequest = useRef<{ multiple: boolean; selected: string | null }>({ multiple: false, selected: null });
  // The reading in flight belongs to this client; a reading for another is dropped.
  const clientId = services.client.id;
  const generation = useRef(0);

  useEffect(() => {
    generation.current += 1;
    setPending(null);
    setFailure(null);
    setReason('');
    setBatch(null);
    setOpenEntryId(null);
  }, [clientId]);

  const readOne = useCallback(async (files: File[], selected: string | null) => {
    const file = files[0];
    if (file === undefined) return;
    const run = ++generation.current;
    const { message, readPdf } = latest.current;
    message(importScreenMessages.reading);
    setPending(null);
    setFailure(null);
    setReason('');
    setBatch(null);
    setOpenEntryId(null);
    const reading = await readVat201File(asSource(file), readPdf, latest.current.client, selected);
    if (run !== generation.current) return;
    if (reading.kind === 'failure') {
      setFailure(reading.failure);
      latest.current.message(importScreenMessages.stopped);
      return;
    }
    setPending(reading.pending);
    latest.current.message(pendingStatusMessage(reading.pending));
  }, []);

  const readMany = useCallback(async (files: File[]) => {
    if (files.length === 0) return;
    const run = ++generation.current;
    latest.current.message(importScreenMessages.readingMany(files.length));
    setPending(null);
    setFailure(null);
    setReason('');
    setOpenEntryId(null);
    const entries: BatchEntry[] = [];
    for (const [position, file] of files.entries()) {
      const reading = await readVat201File(asSource(file), latest.current.readPdf, latest.current.client, null);
      if (run !== generation.current) return;
      entries.push(batchEntry(position, reading, file.name));
    }
    const sorted = sortBatch(entries);
    setBatch(sorted);
    const first = sorted.find((e) => e.pending !== null);
    setPending(first?.pending ?? null);
    setOpenEntryId(first?.id ?? null);
    latest.current.message(batchReadMessage(sorted));
  }, []);

  const choose = useCallback(
    async (multiple: boolean, selected: string | null) => {
      let files: File[] | null;
      try {
        files = await latest.current.pick(multiple);
      } catch (reason) {
        latest.current.message(importScreenMessages.chooserFailed(failureText(reason)));
        return;
      }
      if (files === null) {
        fieldRequest.current = { multiple, selected };
        setFileInputMultiple(multiple);
        // The field takes its new "multiple" before it opens.
        setTimeout(() => fileInput.current?.click(), 0);
        return;
      }
      if (multiple) await readMany(files);
      else await readOne(files, selected);
    },
    [readMany, readOne],
  );

  const onFileInput = useCallback(
    (event: ChangeEvent<HTMLInputElement>) => {
      const files = Array.from(event.target.files ?? []);
      event.target.value = '';
      const { multiple, selected } = fieldRequest.current;
      if (multiple) void readMany(files);
      else void readOne(files, selected);
    },
    [readMany, readOne],
  );

  /** After an entry is dealt with: the next waiting entry opens, or the preview closes. */
  const moveOn = (entries: BatchEntry[], fromId: string) => {
    const index = entries.findIndex((e) => e.id === fromId);
    const next = nextOpenEntry(entries, index);
    setReason('');
    if (next === null) {
      setPending(null);
      setOpenEntryId(null);
      latest.current.message(importScreenMessages.batchDone);
      return;
    }
    setPending(next.pending);
    setOpenEntryId(next.id);
    latest.current.message(pendingStatusMessage(next.pending!));
  };

  const confirm = (intoDetected = false) => {
    if (pending === null) return;
    const { client, storeClient, openMonthly, message } = latest.current;
    const outcome = confirmPendingImport(client, pending, { replacementReason: reason, intoDetected });
    if (outcome.kind === 'refused') {
      message(outcome.message);
      return;
    }
    storeClient(outcome.client);
    if (batch !== null && openEntryId !== null) {
      const entries = replanBatch(
        outcome.client,
        batch.map((e) => (e.id === openEntryId ? { ...e, outcome: 'imported' as const } : e)),
      );
      setBatch(entries);
      moveOn(entries, openEntryId);
      return;
    }
    setPending(null);
    setReason('');
    openMonthly(outcome.periodId);
    message(importScreenMessages.imported(outcome.periodCode));
  };

  const cancel = () => {
    if (batch !== null && openEntryId !== null) {
      const entries = batch.map((e) => (e.id === openEntryId ? { ...e, outcome: 'skipped' as const } : e));
      setBatch(entries);
      moveOn(entries, openEntryId);
      return;
    }
    setPending(null);
    setReason('');
    latest.current.message(importScreenMessages.cancelled);
  };

  const closeFailure = () => setFailure(null);

  const chooseAgain = () => {
    const selected = failure?.selectedPeriodCode ?? null;
    setFailure(null);
    void choose(false, selected);
  };

  const openEntry = (id: string) => {
    const entry = batch?.find((e) => e.id === id);
    if (!entry) return;
    setReason('');
    if (entry.pending === null) {
      setFailure(entry.failure);
      latest.current.message(importScreenMessages.batchUnreadable(entry.fileName));
      return;
    }
    const replanned = replanPending(latest.current.client, entry.pending);
    setPending(replanned);
    setOpenEntryId(entry.id);
    latest.current.message(pendingStatusMessage(replanned));
  };

  const importAll = () => {
    if (batch === null) return;
    const { client, storeClient, message } = latest.current;
    const outcome = importAllReady(client, batch);
    let entries = outcome.entries;
    if (outcome.client !== null) {
      storeClient(outcome.client);
      entries = replanBatch(outcome.client, entries);
      if (openEntryId !== null && outcome.importedIds.includes(openEntryId)) {
        setPending(null);
        setOpenEntryId(null);
      }
    }
    setBatch(entries);
    message(outcome.message);
  };

  const clearBatch = () => {
    setBatch(null);
    setPending(null);
    setOpenEntryId(null);
    setReason('');
    latest.current.message(importScreenMessages.batchCleared);
  };

  return {
    pending,
    failure,
    reason,
    setReason,
    batch,
    openEntryId,
    chooseOne: (selected) => void choose(false, selected),
    chooseYear: () => void choose(true, null),
    confirm,
    cancel,
    closeFailure,
    chooseAgain,
    openEntry,
    importAll,
    clearBatch,
    fileInput,
    fileInputMultiple,
    onFileInput,
  };
}
