// The only module that touches window.brisvale, the interface that the native host injects.

import type { BrisvaleBridge } from "./brisvale-bridge";
import type { CommandArgs, CommandName, CommandResult, EventMap, EventName } from "./commands";

/** The host interface, or a clear failure when the page runs outside the launcher. */
export function hostBridge(): BrisvaleBridge {
  const bridge = (window as { brisvale?: BrisvaleBridge }).brisvale;
  if (!bridge) throw new Error("launcher bridge unavailable: the page is not running inside the launcher");
  return bridge;
}

/**
 * Calls a native command. Fulfils with its JSON result; rejects with its error text unchanged
 * (a string), so callers can show it or match on it.
 */
export function invokeCommand<K extends CommandName>(name: K, args: CommandArgs<K>): Promise<CommandResult<K>> {
  let bridge: BrisvaleBridge;
  try {
    bridge = hostBridge();
  } catch (e) {
    return Promise.reject(String((e as Error).message));
  }
  return bridge.invoke<CommandResult<K>>(name, args as Record<string, unknown>);
}

/**
 * Subscribes to a native event; the handler gets the payload alone. Fulfils with the function
 * that ends the subscription.
 */
export function listen<E extends EventName>(event: E, handler: (payload: EventMap[E]) => void): Promise<() => void> {
  let bridge: BrisvaleBridge;
  try {
    bridge = hostBridge();
  } catch (e) {
    return Promise.reject(String((e as Error).message));
  }
  return bridge.listen<EventMap[E]>(event, (e) => handler(e.payload));
}
