// A stand-in for the host end of the page's channel: records what the page
// sends and lets a test answer, fail or push events by hand.
/// <reference types="node" />
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import type { HostChannel } from "../ipc";

// The names the real host answers: its command table and the shell operations its permission
// table grants. A page that sends anything else would be told "not found", so a test that
// lets it through would pass where the program fails.
function namesIn(source: string, pattern: RegExp): string[] {
  const text = readFileSync(join(dirname(fileURLToPath(import.meta.url)), "../../../src", source), "utf8");
  return [...text.matchAll(pattern)].map((match) => match[1]);
}

const hostNames = new Set([
  ...namesIn("commands/command_table.cpp", /\{"([a-z_]+)", RunsOn::/g),
  ...namesIn("config/page_permissions.cpp", /"([a-z]+\.[A-Za-z]+)"/g),
]);

const unknownSent: string[] = [];

/**
 * The names a test sent that the host does not answer, forgotten once read. The page's channel
 * turns a failed send into a rejection a view may swallow, so every test checks this after it.
 */
export function takeUnknownCommands(): string[] {
  return unknownSent.splice(0);
}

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
      const request = JSON.parse(text) as SentRequest;
      if (!hostNames.has(request.cmd)) {
        unknownSent.push(request.cmd);
        throw new Error(`the host has no command ${request.cmd}`);
      }
      sent.push(request);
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
