// The page-side interface that the native host injects into the top frame before any page
// script runs. Only ui/api may touch window.brisvale; everything else goes through its wrappers.

export interface BridgeEvent<T> {
  event: string;
  payload: T;
}

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  directory?: boolean;
  multiple?: boolean;
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
}

export interface SaveDialogOptions {
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
}

export type UpdateDownloadEvent =
  | { event: "Started"; data: { contentLength?: number } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished" };

export interface UpdateHandle {
  version: string;
  body: string | null;
  date: string | null;
  downloadAndInstall(onEvent?: (e: UpdateDownloadEvent) => void): Promise<void>;
}

export interface BrisvaleBridge {
  /** Calls a native command; resolves with its JSON result, rejects with its error text (a string). */
  invoke<T = unknown>(command: string, args?: Record<string, unknown> | ArrayBuffer | Uint8Array): Promise<T>;
  /** Subscribes to a native event; resolves to the function that ends the subscription. */
  listen<T = unknown>(event: string, handler: (e: BridgeEvent<T>) => void): Promise<() => void>;
  dialog: {
    /** The chosen path (a list when `multiple`), or null when cancelled. */
    open(options?: OpenDialogOptions): Promise<string | string[] | null>;
    save(options?: SaveDialogOptions): Promise<string | null>;
  };
  opener: {
    /** Opens an http, https, mailto or tel address in the system handler; rejects anything else. */
    openUrl(url: string): Promise<void>;
  };
  process: {
    relaunch(): Promise<void>;
    exit(code?: number): Promise<void>;
  };
  app: {
    getVersion(): Promise<string>;
    getName(): Promise<string>;
  };
  updater: {
    /** The offered update, or null when the feed's version is not newer than the running one. */
    check(): Promise<UpdateHandle | null>;
  };
}

declare global {
  interface Window {
    brisvale: BrisvaleBridge;
  }
}
