// What the native commands answer, as the page receives it.

/** The configuration record as `get_app_config` answers it and `save_app_config` takes it. */
export interface AppConfig {
  storageDirectory: string | null;
  theme: string;
  totalRegistersCreated: number;
  eulaAccepted: boolean;
  eulaVersionAccepted: string | null;
}

/** One register file of the clients folder. */
export interface RegisterSummary {
  path: string;
  filename: string;
  companyName: string;
  displayName: string;
  assetCount: number;
  fyEndMonth: number | null;
  lastModified: string;
}

/** The answer of `load_register`: the document, or "corrupted" with what a backup offers. */
export interface LoadResponse {
  status: string;
  data?: unknown;
  backupAvailable: boolean;
  backupPath?: string | null;
}
