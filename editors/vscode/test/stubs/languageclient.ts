// A stand-in for `vscode-languageclient/node`: a client that records how it
// was made and what it sent, and starts without a server.
export class LanguageClient {
  static made: LanguageClient[] = [];
  static failStart: Error | undefined;
  running = false;
  stopped = false;
  notifications: { method: string; params: unknown }[] = [];

  constructor(
    readonly id: string,
    readonly name: string,
    readonly serverOptions: { command: string; args?: string[]; options?: { cwd?: string } },
    readonly clientOptions: {
      documentSelector: { scheme: string; language: string }[];
      initializationOptions: unknown;
      middleware: {
        workspace: {
          configuration: (
            params: { items: { section?: string }[] },
            token: unknown,
            next: (params: unknown, token: unknown) => unknown,
          ) => Promise<unknown>;
        };
      };
    },
  ) {
    LanguageClient.made.push(this);
  }

  async start(): Promise<void> {
    if (LanguageClient.failStart) throw LanguageClient.failStart;
    this.running = true;
  }

  async stop(): Promise<void> {
    this.running = false;
    this.stopped = true;
  }

  async sendNotification(method: string, params: unknown): Promise<void> {
    if (!this.running) throw new Error("Client is not running");
    this.notifications.push({ method, params });
  }
}

export enum TransportKind {
  stdio = 0,
}
