// A stand-in for the host end of the page's channel: records what the page
// sends and lets a test answer, fail or push events by hand.
import type { HostChannel } from "../ipc";

export interface SentRequest {
  id: number;
  cmd: string;
  args: Record<string, unknown>;
}

export interface FakeHost {
  channel: HostChannel;
  sent: SentRequest[];
  /** The latest request for `cmd`; fails the test when there is none. */
  request(cmd: string): SentRequest;
  answer(id: number, value: unknown): void;
  fail(id: number, error: string): void;
  emit(event: string, payload?: unknown): void;
  /** Hands the page a raw text, as the host would. */
  deliver(text: string): void;
}

export function installFakeHost(): FakeHost {
  const sent: SentRequest[] = [];
  const channel: HostChannel = {
    send(text) {
      sent.push(JSON.parse(text) as SentRequest);
    },
    receive: null,
  };
  window.__PAIRLOOM_IPC__ = channel;

  const deliver = (text: string) => {
    if (!channel.receive) throw new Error("the page never set receive");
    channel.receive(text);
  };

  return {
    channel,
    sent,
    request(cmd) {
      const found = sent.findLast((r) => r.cmd === cmd);
      if (!found) throw new Error(`no ${cmd} request was sent`);
      return found;
    },
    answer: (id, value) => deliver(JSON.stringify({ id, ok: true, value })),
    fail: (id, error) => deliver(JSON.stringify({ id, ok: false, error })),
    emit: (event, payload = null) => deliver(JSON.stringify({ event, payload })),
    deliver,
  };
}

export function removeHost(): void {
  delete window.__PAIRLOOM_IPC__;
}
