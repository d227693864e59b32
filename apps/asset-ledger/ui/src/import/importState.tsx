// The import's staging area: the rows read from a file wait here, checked
// and fixed, until they are committed, cleared or replaced by another file.
// It belongs to the application, so staged rows survive moving between the
// ledger's pages.

import { createContext, useContext, useMemo, useReducer, type ReactNode } from 'react';
import { acceptDuplicateRows } from './reading';
import { revalidateImportRow, type ImportMode, type StagedImportRow, type ValidationContext } from './rows';

export interface ImportState {
  pendingImports: StagedImportRow[];
  filename: string | null;
  unmappedHeaders: string[];
  parseErrors: string[];
  validationContext: ValidationContext | undefined;
  /** The staged file's custom classes: an edited row or a change of mode checks each row with them again. */
  customClasses: readonly string[];
  importMode: ImportMode;
}

export const emptyImportState: ImportState = {
  pendingImports: [],
  filename: null,
  unmappedHeaders: [],
  parseErrors: [],
  validationContext: undefined,
  customClasses: [],
  importMode: 'legacy',
};

export type ImportAction =
  | {
      type: 'SET_ROWS';
      rows: StagedImportRow[];
      filename: string;
      unmappedHeaders: string[];
      parseErrors: string[];
      validationContext: ValidationContext | undefined;
      customClasses?: readonly string[];
    }
  | { type: 'SET_MODE'; mode: ImportMode }
  | { type: 'UPDATE_ROW'; row: StagedImportRow }
  | { type: 'ACCEPT_DUPLICATE_ROWS'; ids: string[] }
  | { type: 'DISCARD_ERRORS' }
  | { type: 'DISCARD_ROW'; id: string }
  | { type: 'REMOVE_ROWS'; ids: string[] }
  | { type: 'CLEAR' };

export function importReducer(state: ImportState, action: ImportAction): ImportState {
  switch (action.type) {
    case 'SET_ROWS':
      return {
        ...state,
        pendingImports: action.rows,
        filename: action.filename,
        unmappedHeaders: action.unmappedHeaders,
        parseErrors: action.parseErrors,
        validationContext: action.validationContext,
        customClasses: action.customClasses ?? [],
      };
    case 'SET_MODE':
      return {
        ...state,
        importMode: action.mode,
        pendingImports: state.pendingImports.map((r) => revalidateImportRow(r, state.validationContext, action.mode, new Set(state.customClasses))),
      };
    case 'UPDATE_ROW': {
      const row = revalidateImportRow(action.row, state.validationContext, state.importMode, new Set(state.customClasses));
      return { ...state, pendingImports: state.pendingImports.map((r) => (r.id === row.id ? row : r)) };
    }
    case 'ACCEPT_DUPLICATE_ROWS':
      return { ...state, pendingImports: acceptDuplicateRows(state.pendingImports, action.ids) };
    case 'DISCARD_ERRORS':
      return { ...state, pendingImports: state.pendingImports.filter((r) => r.status !== 'error') };
    case 'DISCARD_ROW':
      return { ...state, pendingImports: state.pendingImports.filter((r) => r.id !== action.id) };
    case 'REMOVE_ROWS': {
      const gone = new Set(action.ids);
      return { ...state, pendingImports: state.pendingImports.filter((r) => !gone.has(r.id)) };
    }
    case 'CLEAR':
      return emptyImportState;
  }
}

export interface ImportActions {
  setStagingRows(
    rows: StagedImportRow[],
    filename: string,
    unmappedHeaders: string[],
    parseErrors: string[],
    validationContext: ValidationContext | undefined,
    customClasses?: readonly string[],
  ): void;
  setImportMode(mode: ImportMode): void;
  updateRow(row: StagedImportRow): void;
  acceptDuplicateRows(ids: string[]): void;
  discardErrors(): void;
  discardRow(id: string): void;
  removeRows(ids: string[]): void;
  clear(): void;
}

const StateContext = createContext<ImportState | null>(null);
const ActionsContext = createContext<ImportActions | null>(null);

export function ImportProvider({ children }: { children: ReactNode }) {
  const [state, dispatch] = useReducer(importReducer, emptyImportState);
  const actions = useMemo<ImportActions>(
    () => ({
      setStagingRows: (rows, filename, unmappedHeaders, parseErrors, validationContext, customClasses = []) =>
        dispatch({ type: 'SET_ROWS', rows, filename, unmappedHeaders, parseErrors, validationContext, customClasses }),
      setImportMode: (mode) => dispatch({ type: 'SET_MODE', mode }),
      updateRow: (row) => dispatch({ type: 'UPDATE_ROW', row }),
      acceptDuplicateRows: (ids) => dispatch({ type: 'ACCEPT_DUPLICATE_ROWS', ids }),
      discardErrors: () => dispatch({ type: 'DISCARD_ERRORS' }),
      discardRow: (id) => dispatch({ type: 'DISCARD_ROW', id }),
      removeRows: (ids) => dispatch({ type: 'REMOVE_ROWS', ids }),
      clear: () => dispatch({ type: 'CLEAR' }),
    }),
    [],
  );
  return (
    <ActionsContext.Provider value={actions}>
      <StateContext.Provider value={state}>{children}</StateContext.Provider>
    </ActionsContext.Provider>
  );
}

export function useImportState(): ImportState {
  const state = useContext(StateContext);
  if (state === null) throw new Error('useImportState must be used inside <ImportProvider>');
  return state;
}

export function useImportActions(): ImportActions {
  const actions = useContext(ActionsContext);
  if (actions === null) throw new Error('useImportActions must be used inside <ImportProvider>');
  return actions;
}
