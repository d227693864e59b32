// The records the launcher's commands answer with.

export interface ToolAvailability {
  command: string;
  available: boolean;
  reason: string | null;
}

/** The update check's reply; the one record with snake_case keys. */
export interface UpdateState {
  current_version: string;
  latest_version: string | null;
  update_available: boolean;
  download_url: string | null;
}
