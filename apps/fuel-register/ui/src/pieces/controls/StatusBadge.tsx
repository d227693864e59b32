// The status badges: claim readiness, finding severity and finding status.

import {
  findingStatusText,
  findingStatusTone,
  readinessText,
  readinessTone,
  severityText,
  severityTone,
  type FindingSeverity,
  type FindingStatus,
  type ReadinessStatus,
} from '../../rules/status/badges';

function Badge({ tone, text }: { tone: string; text: string }) {
  return <span className={`status-badge status-badge-${tone}`}>{text}</span>;
}

export const ReadinessBadge = ({ status }: { status: ReadinessStatus }) => <Badge tone={readinessTone[status]} text={readinessText[status]} />;
export const SeverityBadge = ({ severity }: { severity: FindingSeverity }) => <Badge tone={severityTone[severity]} text={severityText[severity]} />;
export const FindingStatusBadge = ({ status }: { status: FindingStatus }) => <Badge tone={findingStatusTone[status]} text={findingStatusText[status]} />;
