// Answers the page's latest request for a command inside act(), so React has
// drawn the outcome before the test looks.
import { act } from "@testing-library/react";
import type { DiskInfo } from "../ipc";
import type { FakeHost } from "./fakeHost";

export async function reply(host: FakeHost, cmd: string, value: unknown): Promise<void> {
  const { id } = host.request(cmd);
  await act(async () => host.answer(id, value));
}

export async function refuse(host: FakeHost, cmd: string, error: string): Promise<void> {
  const { id } = host.request(cmd);
  await act(async () => host.fail(id, error));
}

/** How many requests for `cmd` the page has sent. */
export function sentCount(host: FakeHost, cmd: string): number {
  return host.sent.filter((request) => request.cmd === cmd).length;
}

export function disk(id: string, fields: Partial<DiskInfo> = {}): DiskInfo {
  return {
    id,
    name: id,
    type: "SSD",
    totalSpace: 100,
    freeSpace: 40,
    duplicateSpace: 0,
    isRemovable: false,
    ...fields,
  };
}
