// A stand-in for the native host's window.brisvale in Vitest (jsdom). Tests script command
// answers, emit events, answer dialogs and read what was called, in order.
//
//   const bridge = installFakeBridge();
//   bridge.handle("client_present", () => true);
//   bridge.handle("patcher_run", () => Promise.reject("operation cancelled by user"));
//   bridge.emit("patcher:progress", {...});
//   expect(bridge.callNames()).toEqual([...]);

import type {
  BrisvaleBridge,
  BridgeEvent,
  OpenDialogOptions,
  SaveDialogOptions,
  UpdateHandle,
} from "../api/brisvale-bridge";
import type { CommandArgs, CommandName, CommandResult, EventMap, EventName } from "../api/commands";

export interface RecordedCall {
  command: string;
  args: Record<string, unknown>;
}

type Handler<K extends CommandName> = (args: CommandArgs<K>) => CommandResult<K> | Promise<CommandResult<K>>;

/** A promise whose settling the test controls. */
export interface Deferred<T> {
  promise: Promise<T>;
  resolve: (value: T) => void;
  reject: (reason: unknown) => void;
}

export function deferred<T>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

export class FakeBridge {
  readonly calls: RecordedCall[] = [];
  readonly openedUrls: string[] = [];
  readonly dialogCalls: Array<{ kind: "open" | "save"; options: OpenDialogOptions | SaveDialogOptions | undefined }> =
    [];
  private handlers = new Map<string, (args: Record<string, unknown>) => unknown>();
  private listeners = new Map<string, Set<(e: BridgeEvent<unknown>) => void>>();
  private dialogAnswers: Array<string | null | Error> = [];
  version = "0.1.17";
  update: UpdateHandle | null = null;

  /** Answers a command; without a handler a command rejects with an "unhandled" text. */
  handle<K extends CommandName>(command: K, handler: Handler<K>): this {
    this.handlers.set(command, handler as (args: Record<string, unknown>) => unknown);
    return this;
  }

  /**
   * Answers `cms_fetch` by path from `routes`, read at each call (so a test may change it later): a
   * value is the reply, a function of the path makes it; a path not there fails as the site's 404.
   */
  serveSite(routes: Record<string, unknown>): this {
    return this.handle("cms_fetch", (args) => {
      const path = String(args.path);
      if (!(path in routes)) return Promise.reject(`CMS returned 404: ${path}`) as never;
      const answer = routes[path];
      return (typeof answer === "function" ? (answer as (path: string) => unknown)(path) : answer) as never;
    });
  }

  /** Queues the answers of the next dialogs (a path, null for cancel, an Error for a failure). */
  answerDialogs(...answers: Array<string | null | Error>): this {
    this.dialogAnswers.push(...answers);
    return this;
  }

  /** Sends a native event to every subscriber. */
  emit<E extends EventName>(event: E, payload: EventMap[E]): void {
    for (const listener of [...(this.listeners.get(event) ?? [])]) listener({ event, payload });
  }

  listenerCount(event: EventName): number {
    return this.listeners.get(event)?.size ?? 0;
  }

  callNames(): string[] {
    return this.calls.map((c) => c.command);
  }

  callsOf(command: CommandName): RecordedCall[] {
    return this.calls.filter((c) => c.command === command);
  }

  /** The web API paths the page asked for (`cms_fetch`), in the order it asked. */
  fetchedPaths(): string[] {
    return this.callsOf("cms_fetch").map((c) => String(c.args.path));
  }

  readonly api: BrisvaleBridge = {
    invoke: <T>(command: string, args?: Record<string, unknown> | ArrayBuffer | Uint8Array): Promise<T> => {
      const record = (args ?? {}) as Record<string, unknown>;
      this.calls.push({ command, args: JSON.parse(JSON.stringify(record)) });
      const handler = this.handlers.get(command);
      if (!handler) return Promise.reject(`unhandled command in test: ${command}`);
      try {
        return Promise.resolve(handler(record) as T);
      } catch (e) {
        return Promise.reject(e);
      }
    },
    listen: <T>(event: string, handler: (e: BridgeEvent<T>) => void): Promise<() => void> => {
      const set = this.listeners.get(event) ?? new Set();
      const wrapped = handler as (e: BridgeEvent<unknown>) => void;
      set.add(wrapped);
      this.listeners.set(event, set);
      return Promise.resolve(() => {
        set.delete(wrapped);
      });
    },
    dialog: {
      open: (options) => {
        this.dialogCalls.push({ kind: "open", options });
        return this.nextDialogAnswer();
      },
      save: (options) => {
        this.dialogCalls.push({ kind: "save", options });
        return this.nextDialogAnswer() as Promise<string | null>;
      },
    },
    opener: {
      openUrl: (url) => {
        this.openedUrls.push(url);
        return Promise.resolve();
      },
    },
    process: {
      relaunch: () => Promise.resolve(),
      exit: () => Promise.resolve(),
    },
    app: {
      getVersion: () => Promise.resolve(this.version),
      getName: () => Promise.resolve("Brisvale-WoW"),
    },
    updater: {
      check: () => Promise.resolve(this.update),
    },
  };

  private nextDialogAnswer(): Promise<string | null> {
    if (this.dialogAnswers.length === 0) return Promise.resolve(null);
    const answer = this.dialogAnswers.shift()!;
    return answer instanceof Error ? Promise.reject(answer.message) : Promise.resolve(answer);
  }
}

/** Installs a fresh fake bridge as window.brisvale and returns it. */
export function installFakeBridge(): FakeBridge {
  const bridge = new FakeBridge();
  (window as unknown as { brisvale: BrisvaleBridge }).brisvale = bridge.api;
  return bridge;
}
