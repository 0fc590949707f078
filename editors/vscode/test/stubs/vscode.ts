// A stand-in for the editor's `vscode` module: the parts the extension
// uses, recording what it is asked to do. `reset` sets up a fresh editor.
export class Disposable {
  constructor(private readonly onDispose: () => void = () => {}) {}
  dispose(): void {
    this.onDispose();
  }
}

export class Uri {
  private constructor(readonly fsPath: string) {}
  static file(p: string): Uri {
    return new Uri(p);
  }
}

export enum TaskScope {
  Global = 1,
  Workspace = 2,
}

export class TaskGroup {
  static readonly Build = new TaskGroup("build");
  private constructor(readonly id: string) {}
}

export class ProcessExecution {
  constructor(
    readonly process: string,
    readonly args: string[],
    readonly options?: { cwd?: string },
  ) {}
}

export class Task {
  group: TaskGroup | undefined;
  constructor(
    readonly definition: { type: string; [key: string]: unknown },
    readonly scope: unknown,
    readonly name: string,
    readonly source: string,
    readonly execution: ProcessExecution,
    readonly problemMatchers: string | string[],
  ) {}
}

type Listener = (event: { affectsConfiguration(section: string): boolean }) => unknown;

export const state = {
  settings: {} as Record<string, unknown>,
  folders: [] as { uri: Uri; name: string; index: number }[],
  errors: [] as string[],
  errorReply: undefined as string | undefined,
  executed: [] as unknown[][],
  commands: new Map<string, (...args: unknown[]) => unknown>(),
  taskProviders: new Map<string, unknown>(),
  configurationListeners: [] as Listener[],
  pending: [] as Promise<unknown>[],
  output: [] as string[],
};

export function reset(): void {
  state.settings = {};
  state.folders = [];
  state.errors = [];
  state.errorReply = undefined;
  state.executed = [];
  state.commands.clear();
  state.taskProviders.clear();
  state.configurationListeners = [];
  state.pending = [];
  state.output = [];
}

export const workspace = {
  get workspaceFolders() {
    return state.folders.length ? state.folders : undefined;
  },
  getConfiguration(section: string) {
    return {
      get(key: string, fallback?: unknown) {
        const full = `${section}.${key}`;
        return full in state.settings ? state.settings[full] : fallback;
      },
    };
  },
  onDidChangeConfiguration(listener: Listener) {
    state.configurationListeners.push(listener);
    return new Disposable();
  },
};

// Changes settings and tells the listeners, as the editor does; resolves
// when they are done.
export async function changeSettings(changes: Record<string, unknown>): Promise<void> {
  Object.assign(state.settings, changes);
  const event = {
    affectsConfiguration: (section: string) =>
      Object.keys(changes).some((key) => key === section || key.startsWith(section + ".")),
  };
  await Promise.all(state.configurationListeners.map((l) => l(event)));
}

export const window = {
  showErrorMessage(message: string, ..._items: string[]): Promise<string | undefined> {
    state.errors.push(message);
    const reply = Promise.resolve(state.errorReply);
    state.pending.push(reply);
    return reply;
  },
  createOutputChannel(name: string) {
    return {
      name,
      appendLine(line: string) {
        state.output.push(line);
      },
      dispose() {},
    };
  },
};

export const commands = {
  registerCommand(id: string, run: (...args: unknown[]) => unknown) {
    state.commands.set(id, run);
    return new Disposable(() => state.commands.delete(id));
  },
  async executeCommand(...args: unknown[]) {
    state.executed.push(args);
    return undefined;
  },
};

export const tasks = {
  registerTaskProvider(type: string, provider: unknown) {
    state.taskProviders.set(type, provider);
    return new Disposable(() => state.taskProviders.delete(type));
  },
};
