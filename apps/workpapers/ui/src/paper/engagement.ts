// The engagement record a paper window opens on, as the paper command
// gateway answers it: the client, the year end, the framework, the
// materiality and the preparer.

export type Framework = 'ifrsForSmes' | 'ifrs';

export type { Engagement } from '@ledvik/ui-shared/engagement';
