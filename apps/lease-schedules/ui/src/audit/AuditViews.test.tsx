import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import type { AuditEvent, WorkspaceState } from '../records';
import { CompanyValueProvider, type CompanyValue } from '../stores/CompanyProvider';
import { LeaseRegisterProvider } from '../stores/LeaseRegisterProvider';
import { AuditLogScreen, AuditTrailPanel } from './AuditViews';

const refused = () => Promise.reject(new Error('not in this test'));
const commands = { available: true, call: refused } as never;
const company = (auditLog: AuditEvent[]): CompanyValue => {
  const store: WorkspaceState = { schemaVersion: 1, activeCompanyId: 'c1', companies: [], auditLog };
  return {
    refreshCompanies: refused,
    setActiveCompany: refused,
    createCompany: refused,
    deleteCompany: refused,
    deleteCompanyWithArchive: refused,
    store,
    activeCompany: null,
    isLoading: false,
    isDesktop: true,
    error: null,
    canCreateCompany: true,
  } as CompanyValue;
};
const render = (auditLog: AuditEvent[], node: React.ReactNode) =>
  renderToStaticMarkup(
    <CompanyValueProvider value={company(auditLog)}>
      <LeaseRegisterProvider commands={commands}>{node}</LeaseRegisterProvider>
    </CompanyValueProvider>,
  );
const lease: AuditEvent = { timestamp: '2026-03-01T10:00:00Z', actionType: 'createLease', targetId: 'lease-1', description: 'Created new lease =1+1 for Acme' };

describe('the audit views', () => {
  it('an empty log says so and cannot be exported', () => {
    const screen = render([], <AuditLogScreen commands={commands} />);
    expect(screen).toContain('<h2 id="lease-audit-title">System Audit Log</h2>');
    expect(screen).toContain('<button type="button" disabled="">Export CSV</button>');
    expect(screen).toContain('<td colSpan="4">No audit events recorded yet.</td>');
    const panel = render([], <AuditTrailPanel onClose={() => undefined} />);
    expect(panel).toContain('0 events');
    expect(panel).toContain('<p>No audit events recorded yet.</p>');
  });

  it('shows the rows, the reference without the guard', () => {
    const screen = render([lease], <AuditLogScreen commands={commands} />);
    expect(screen).toContain('<button type="button">Export CSV</button>');
    expect(screen).toContain('<td>=1+1</td><td>INITIAL_MEASUREMENT</td><td>User</td>');
    const panel = render([lease], <AuditTrailPanel onClose={() => undefined} />);
    expect(panel).toContain('1 event<');
    expect(panel).toMatch(/<li>[^<|]+ \| =1\+1 \| INITIAL_MEASUREMENT \| User<\/li>/);
  });
});
