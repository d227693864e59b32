// The evidence a journal line carries of the report rows it was read from,
// as the journal picker writes it into its sample packet and engagement
// backup and the records review reads it back.

/** A paired listing's companion row below the posting row. */
export interface PairedLineEvidence {
  sourceRow: number;
  batchId: string;
  userId: string | null;
  contraAccount: string;
  /** Left out: no user column on posting rows; null: empty on this line. */
  postingUserId?: string | null;
}

export interface FlatNamespaceValue {
  field: string;
  value: string;
}

/** A flat G/L register row's identity, namespace and amounts as read. */
export interface FlatRegisterLineEvidence {
  documentNo: string;
  entryNo: string;
  sourceCode: string | null;
  documentType: string | null;
  signedAmountCents: number | null;
  reportedDebitCents: number | null;
  reportedCreditCents: number | null;
  userId: string | null;
  namespaceValues: FlatNamespaceValue[];
}

/** A G/L batch listing line's batch, entry and dates. */
export interface HierarchicalLineEvidence {
  batchNumber: string;
  entryNumber: string;
  postingDate: string;
  documentDate: string | null;
}
