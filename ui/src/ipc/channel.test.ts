import { afterEach, describe, expect, it, vi } from "vitest";
import { invoke, listen } from "./channel";
import { closeWindow, minimizeWindow } from "./window";
import { pickFolder } from "./dialog";
import { getDisks } from "./commands";
import { installFakeHost, removeHost } from "../test/fakeHost";

afterEach(removeHost);

describe("invoke", () => {
  it("settles each call by its id, whatever order the answers come in", async () => {
    const host = installFakeHost();
    const disks = invoke("get_disks");
    const page = invoke("get_scan_page", { page: 1, pageSize: 50, fileTypes: ["all"] });
    const eject = invoke("eject_disk", { diskId: "/media/usb" });

    expect(host.sent.map((r) => [r.cmd, r.args])).toEqual([
      ["get_disks", {}],
      ["get_scan_page", { page: 1, pageSize: 50, fileTypes: ["all"] }],
      ["eject_disk", { diskId: "/media/usb" }],
    ]);
    const [first, second, third] = host.sent.map((r) => r.id);
    expect(new Set([first, second, third]).size).toBe(3);

    host.fail(third, "Eject is only supported on macOS for this demo.");
    host.answer(second, []);
    host.answer(first, [{ id: "/", name: "/" }]);

    await expect(disks).resolves.toEqual([{ id: "/", name: "/" }]);
    await expect(page).resolves.toEqual([]);
    await expect(eject).rejects.toBe("Eject is only supported on macOS for this demo.");
  });

  it("resolves a reply without a value as null", async () => {
    const host = installFakeHost();
    const call = invoke("cancel_scan");
    host.deliver(JSON.stringify({ id: host.request("cancel_scan").id, ok: true }));
    await expect(call).resolves.toBeNull();
  });

  it("ignores texts that answer nothing and still settles the real answer", async () => {
    const host = installFakeHost();
    const call = invoke<string | null>("get_launch_dir");
    const { id } = host.request("get_launch_dir");

    host.deliver("not json");
    host.deliver("[1,2]");
    host.deliver(JSON.stringify({ id: id + 100, ok: true, value: "stray" }));
    host.answer(id, "/home/ann/photos");
    host.answer(id, "answered twice");

    await expect(call).resolves.toBe("/home/ann/photos");
  });

  it("rejects with the reason when the channel cannot send", async () => {
    const host = installFakeHost();
    host.channel.send = () => {
      throw new Error("channel closed");
    };
    await expect(invoke("get_disks")).rejects.toBe("channel closed");
  });
});

describe("listen", () => {
  async function listening(host: ReturnType<typeof installFakeHost>, event: string, hostId: number) {
    const handler = vi.fn();
    const pending = listen(event, handler);
    const request = host.sent.at(-1)!;
    expect(request).toMatchObject({ cmd: "event.listen", args: { event } });
    host.answer(request.id, hostId);
    return { handler, unlisten: await pending };
  }

  it("hands each event only to the handlers of its name", async () => {
    const host = installFakeHost();
    const progressA = await listening(host, "scan_progress", 1);
    const progressB = await listening(host, "scan_progress", 2);
    const complete = await listening(host, "scan_complete", 3);

    host.emit("scan_progress");
    host.emit("scan_progress");
    host.emit("nobody_listens");

    expect(progressA.handler).toHaveBeenCalledTimes(2);
    expect(progressA.handler).toHaveBeenCalledWith({ event: "scan_progress", payload: null });
    expect(progressB.handler).toHaveBeenCalledTimes(2);
    expect(complete.handler).not.toHaveBeenCalled();

    host.emit("scan_complete");
    expect(complete.handler).toHaveBeenCalledOnce();
  });

  it("keeps delivering to the other handlers when one throws", async () => {
    const host = installFakeHost();
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const first = listen("scan_complete", () => {
      throw new Error("boom");
    });
    host.answer(host.sent.at(-1)!.id, 1);
    await first;
    const second = await listening(host, "scan_complete", 2);

    host.emit("scan_complete");

    expect(second.handler).toHaveBeenCalledOnce();
    expect(error).toHaveBeenCalled();
  });

  it("unlisten stops that handler, tells the host its id once, and spares the others", async () => {
    const host = installFakeHost();
    const stopped = await listening(host, "scan_progress", 41);
    const kept = await listening(host, "scan_progress", 42);

    stopped.unlisten();
    stopped.unlisten();
    host.emit("scan_progress");

    const unlistens = host.sent.filter((r) => r.cmd === "event.unlisten");
    expect(unlistens.map((r) => r.args)).toEqual([{ event: "scan_progress", id: 41 }]);
    expect(stopped.handler).not.toHaveBeenCalled();
    expect(kept.handler).toHaveBeenCalledOnce();

    // A refused unlisten must not surface as an unhandled rejection.
    host.fail(unlistens[0].id, "event.unlisten not allowed");
  });

  it("rejects a refused listen and leaves no handler behind", async () => {
    const host = installFakeHost();
    const handler = vi.fn();
    const pending = listen("scan_progress", handler);
    host.fail(host.request("event.listen").id, "event.listen not allowed on window splashscreen");

    await expect(pending).rejects.toBe("event.listen not allowed on window splashscreen");
    host.emit("scan_progress");
    expect(handler).not.toHaveBeenCalled();
  });
});

describe("without a host channel", () => {
  it.each([
    ["invoke", () => invoke("get_disks")],
    ["a program command", () => getDisks()],
    ["listen", () => listen("scan_progress", () => undefined)],
    ["a window control", () => minimizeWindow()],
    ["close", () => closeWindow()],
    ["the folder picker", () => pickFolder()],
  ])("%s rejects with a clear text instead of throwing", async (_name, call) => {
    removeHost();
    let result!: Promise<unknown>;
    expect(() => {
      result = call();
    }).not.toThrow();
    await expect(result).rejects.toMatch(/host channel is not available/);
  });

  it("picks up a channel injected after the first failed call", async () => {
    removeHost();
    await expect(invoke("get_disks")).rejects.toMatch(/not available/);
    const host = installFakeHost();
    const call = invoke("get_disks");
    host.answer(host.request("get_disks").id, []);
    await expect(call).resolves.toEqual([]);
  });
});
