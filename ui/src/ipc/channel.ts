// The one connection between the page and its host. The host injects
// `window.__PAIRLOOM_IPC__` before any page script runs; the page posts
// `{id, cmd, args}` texts through it and the host answers each id once,
// `{id, ok: true, value}` or `{id, ok: false, error}`, and pushes events as
// `{event, payload}`. See docs/ipc.md.

export interface HostChannel {
  send(text: string): void;
  receive: ((text: string) => void) | null;
}

declare global {
  interface Window {
    __PAIRLOOM_IPC__?: HostChannel;
  }
}

export type CommandArgs = Record<string, unknown>;

export interface IpcEvent<T = unknown> {
  event: string;
  payload: T;
}

export type EventHandler<T = unknown> = (event: IpcEvent<T>) => void;

/** Stops one listener. Calling it again does nothing. */
export type UnlistenFn = () => void;

interface PendingCall {
  resolve(value: unknown): void;
  reject(reason: string): void;
}

interface Registration {
  handler: EventHandler;
}

interface Connection {
  request(cmd: string, args: CommandArgs): Promise<unknown>;
  subscribe(event: string, handler: EventHandler): Registration;
  unsubscribe(event: string, registration: Registration): void;
}

function reasonText(reason: unknown): string {
  if (typeof reason === "string") return reason;
  if (reason instanceof Error) return reason.message;
  return JSON.stringify(reason) ?? String(reason);
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function connect(channel: HostChannel): Connection {
  let nextId = 1;
  const pending = new Map<number, PendingCall>();
  const listeners = new Map<string, Set<Registration>>();

  const settle = (message: Record<string, unknown>) => {
    const call = pending.get(message.id as number);
    if (!call) return;
    pending.delete(message.id as number);
    if (message.ok === true) call.resolve(message.value ?? null);
    else call.reject(reasonText(message.error));
  };

  const deliver = (event: string, payload: unknown) => {
    const registrations = listeners.get(event);
    if (!registrations) return;
    // A handler may stop listening while we deliver; walk a copy.
    for (const { handler } of [...registrations]) {
      try {
        handler({ event, payload: payload ?? null });
      } catch (error) {
        console.error(`Handler for ${event} failed:`, error);
      }
    }
  };

  channel.receive = (text: string) => {
    let message: unknown;
    try {
      message = JSON.parse(text);
    } catch {
      return; // Not ours to understand; the host never sends this.
    }
    if (!isRecord(message)) return;
    if (typeof message.event === "string") deliver(message.event, message.payload);
    else if (typeof message.id === "number") settle(message);
  };

  return {
    request(cmd, args) {
      const id = nextId++;
      return new Promise<unknown>((resolve, reject) => {
        pending.set(id, { resolve, reject });
        try {
          channel.send(JSON.stringify({ id, cmd, args }));
        } catch (error) {
          pending.delete(id);
          reject(reasonText(error));
        }
      });
    },
    subscribe(event, handler) {
      const registration = { handler };
      let registrations = listeners.get(event);
      if (!registrations) {
        registrations = new Set();
        listeners.set(event, registrations);
      }
      registrations.add(registration);
      return registration;
    },
    unsubscribe(event, registration) {
      const registrations = listeners.get(event);
      if (!registrations) return;
      registrations.delete(registration);
      if (registrations.size === 0) listeners.delete(event);
    },
  };
}

let bound: { channel: HostChannel; connection: Connection } | null = null;

// Looked up on every call so that a channel injected late (or replaced) is
// picked up; a replaced channel starts a fresh connection.
function currentConnection(): Connection | null {
  const channel = typeof window === "undefined" ? undefined : window.__PAIRLOOM_IPC__;
  if (!channel || typeof channel.send !== "function") return null;
  if (bound?.channel !== channel) bound = { channel, connection: connect(channel) };
  return bound.connection;
}

function unavailable(what: string): Promise<never> {
  // Rejected with plain text, like every failure the host reports.
  return Promise.reject(`Cannot ${what}: the host channel is not available`);
}

/**
 * Runs a command or shell operation on the host. Resolves with the reply
 * value, rejects with the host's error text.
 */
export function invoke<T>(cmd: string, args: CommandArgs = {}): Promise<T> {
  const connection = currentConnection();
  if (!connection) return unavailable(`run ${cmd}`);
  return connection.request(cmd, args) as Promise<T>;
}

/**
 * Listens for a host event. The handler is in place before the host confirms,
 * so no event sent right after the confirmation is missed.
 */
export async function listen<T = unknown>(
  event: string,
  handler: EventHandler<T>,
): Promise<UnlistenFn> {
  const connection = currentConnection();
  if (!connection) return unavailable(`listen for ${event}`);

  const registration = connection.subscribe(event, handler as EventHandler);
  let id: unknown;
  try {
    id = await connection.request("event.listen", { event });
  } catch (error) {
    connection.unsubscribe(event, registration);
    throw error;
  }

  let listening = true;
  return () => {
    if (!listening) return;
    listening = false;
    connection.unsubscribe(event, registration);
    // The handler is already gone, so a refused unlisten changes nothing the page sees.
    connection.request("event.unlisten", { event, id }).catch(() => undefined);
  };
}
