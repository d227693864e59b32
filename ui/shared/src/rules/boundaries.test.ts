import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { boundaryViolations, bridgeGlobal, pageSources } from './boundaries';

const bridge = `window.${bridgeGlobal}`;

describe('page layer rules', () => {
  it('finds a file that breaks a rule and passes one that keeps them', () => {
    const cases: Array<[string, string, string, boolean]> = [
      ['kit commands touch the bridge', 'ui/shared/src/commands/invoke.ts', `const b = ${bridge};`, true],
      ['a screen touches the bridge', 'apps/x/ui/src/screens/A.tsx', `${bridge}.invoke('a')`, false],
      ['a program command module touches the bridge', 'apps/x/ui/src/commands.ts', `${bridge}`, false],
      ['a kit component touches the bridge', 'ui/shared/src/dates/DateField.tsx', `typeof ${bridge}`, false],
      ['a test touches the bridge', 'apps/x/ui/src/commands.test.ts', `Object.assign(window, { ${bridgeGlobal}: {} })`, false],
      ['a screen imports the program commands', 'apps/x/ui/src/screens/A.tsx', `import { createCommands } from '../commands';`, false],
      ['a screen imports them with an extension', 'apps/x/ui/src/screens/A.tsx', `import { a } from '../commands.ts';`, false],
      ['a screen imports only a type', 'apps/x/ui/src/screens/A.tsx', `import type { C } from '../commands';`, false],
      ['a screen imports the kit commands', 'apps/x/ui/src/screens/A.tsx', `import { invokeCommand } from '@ledvik/ui-shared/commands';`, false],
      ['a screen imports the kit caller', 'apps/x/ui/src/screens/A.tsx', `import { commandCaller } from "@ledvik/ui-shared/commands/call";`, false],
      ['a screen re-exports them', 'apps/x/ui/src/screens/A.tsx', `export { createCommands } from '../commands';`, false],
      ['a screen loads them late', 'apps/x/ui/src/screens/A.tsx', `const c = await import('../commands');`, false],
      [
        'an import over several lines',
        'apps/x/ui/src/screens/A.tsx',
        `import {\n  createCommands,\n  type C,\n} from '../commands';`,
        false,
      ],
      ['a kit component imports the kit commands', 'ui/shared/src/client/Banner.tsx', `import { a } from '../commands/invoke';`, false],
      ['the window shell imports the commands', 'apps/x/ui/src/shell/Window.tsx', `import { createCommands } from '../commands';`, true],
      ['the entry imports the commands', 'apps/x/ui/src/main.tsx', `import { createCommands } from './commands';`, true],
      ['the command module imports the kit', 'apps/x/ui/src/commands.ts', `import { commandCaller } from '@ledvik/ui-shared/commands/call';`, true],
      ['a command module in its folder imports the kit', 'apps/x/ui/src/commands/commands.ts', `import { commandCaller } from '@ledvik/ui-shared/commands/call';`, true],
      ['a command module in its folder touches the bridge', 'apps/x/ui/src/commands/commands.ts', `${bridge}`, false],
      ['a screen imports a module of the command folder', 'apps/x/ui/src/screens/A.tsx', `import { createCommands } from '../commands/commands';`, false],
      ['the window shell imports the command folder', 'apps/x/ui/src/shell/Window.tsx', `import { createCommands } from '../commands/commands';`, true],
      ['a screen imports the failure readers', 'apps/x/ui/src/screens/A.tsx', `import { messageOf } from '@ledvik/ui-shared/failure';`, true],
      ['a screen imports a look-alike name', 'apps/x/ui/src/screens/A.tsx', `import { a } from './commandsTable';`, true],
      ['a screen imports its window types', 'apps/x/ui/src/screens/A.tsx', `import type { ScreenContext } from '../shell/windowState';`, true],
      ['a paper family imports another family', 'apps/workpapers/ui/src/balance/items/A.tsx', `import { Choice } from '../../trade/stages/controls';`, false],
      ['a family imports only a type of another', 'apps/workpapers/ui/src/trade/window/W.tsx', `import type { BalanceApi } from '../../balance/balanceApi/balanceApi';`, false],
      ['a family loads another late', 'apps/workpapers/ui/src/disclosure/D.tsx', `const t = await import('../trade/stages/controls');`, false],
      ['a family test imports another family', 'apps/workpapers/ui/src/trade/rules/a.test.ts', `import { b } from '../../file_papers/shared/b';`, false],
      ['a family imports the statement papers', 'apps/workpapers/ui/src/gl_analyser/G.tsx', `import type { Engagement } from '../statement/opening';`, false],
      ['a family imports the window shell', 'apps/workpapers/ui/src/file_papers/shared/F.tsx', `import { WorkpapersBusyMark } from '../../shell/BusyMark';`, false],
      ['a family imports a screen', 'apps/workpapers/ui/src/statement/S.tsx', `import { PaperPlaceholder } from '../screens/PaperPlaceholder';`, false],
      ['the paper floor imports a family', 'apps/workpapers/ui/src/paper/procedures/P.tsx', `import type { Engagement } from '../../statement/opening';`, false],
      ['the paper floor imports the window shell', 'apps/workpapers/ui/src/paper/P.tsx', `import { a } from '../shell';`, false],
      ['a family imports within itself', 'apps/workpapers/ui/src/trade/stages/S.tsx', `import { AmountInput } from './controls';`, true],
      ['a family imports the paper floor', 'apps/workpapers/ui/src/balance/items/A.tsx', `import { Choice } from '../../paper/controls';`, true],
      ['a family imports the gateway beside the floor', 'apps/workpapers/ui/src/trade/window/W.tsx', `import { failureText } from '../../windowApi';`, true],
      ['a family imports the page routes', 'apps/workpapers/ui/src/statement/S.tsx', `import { a } from '../routing/paperRoute';`, true],
      ['the paper floor imports within itself', 'apps/workpapers/ui/src/paper/procedures/P.tsx', `import type { Engagement } from '../engagement';`, true],
      ['the window shell imports a family', 'apps/workpapers/ui/src/shell/PaperWindow.tsx', `import { TradeWindow } from '../trade/window/TradeWindow';`, true],
      ['a screen imports the paper floor', 'apps/workpapers/ui/src/screens/P.tsx', `import { WorkpapersBusyMark } from '../paper/BusyMark';`, true],
      ['another page with folders of those names', 'apps/x/ui/src/balance/A.tsx', `import { b } from '../trade/b';`, true],
    ];
    for (const [label, path, text, keeps] of cases) {
      const found = boundaryViolations([{ path, text }]);
      expect(found.length === 0, `${label}: ${found.join('; ')}`).toBe(keeps);
    }
  });

  it('holds over the kit and every program page', () => {
    const root = fileURLToPath(new URL('../../../../', import.meta.url));
    // This file holds the broken examples above, so it is left out.
    const files = pageSources(root).filter((f) => f.path !== 'ui/shared/src/rules/boundaries.test.ts');
    // The scan must see the pages it guards.
    expect(files.some((f) => f.path === 'ui/shared/src/commands/invoke.ts')).toBe(true);
    expect(files.some((f) => f.path.startsWith('apps/ledger-tidy/ui/src/screens/'))).toBe(true);
    expect(boundaryViolations(files)).toEqual([]);
  });
});
