import { StrictMode, useEffect } from "react";
import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { DuplicateScanViewProps } from "../scan/DuplicateScanView";
import { installFakeHost, removeHost, type FakeHost } from "../test/fakeHost";
import { disk, refuse, reply, sentCount } from "../test/hostReplies";
import { AppRoot } from "./AppRoot";

// The scan view is its own subject; here it only shows what the shell hands it.
const scanViewMounts = vi.hoisted(() => ({ count: 0 }));
vi.mock("../scan/DuplicateScanView", () => ({
  DuplicateScanView({ isOpen, onClose, disks, initialPath }: DuplicateScanViewProps) {
    useEffect(() => {
      scanViewMounts.count++;
    }, []);
    if (!isOpen) return null;
    return (
      <section aria-label="Duplicate scan">
        <button type="button" onClick={onClose}>
          Back
        </button>
        <output aria-label="target">{initialPath ?? "none"}</output>
        <output aria-label="disks">{disks.map((d) => d.id).join(" ")}</output>
      </section>
    );
  },
}));

let host: FakeHost;
beforeEach(() => {
  host = installFakeHost();
});
afterEach(removeHost);

const rows = () => within(screen.getByRole("list", { name: "Devices" })).getAllByRole("listitem");
const scanView = () => screen.queryByRole("region", { name: "Duplicate scan" });
const scanTarget = () => within(screen.getByRole("region", { name: "Duplicate scan" })).getByLabelText("target");
const selectedRow = () => screen.queryByRole("button", { pressed: true });
const diskRow = (name: string) => screen.getByRole("button", { name: new RegExp(`^${name}`) });

beforeEach(() => {
  scanViewMounts.count = 0;
});

async function startWith(launchDir: string | null, disks: ReturnType<typeof disk>[]) {
  render(<AppRoot />);
  await reply(host, "get_launch_dir", launchDir);
  await reply(host, "get_disks", disks);
}

describe("start-up", () => {
  it("registers the menu entry without waiting, then asks for the launch folder, then the disks", async () => {
    render(
      <StrictMode>
        <AppRoot />
      </StrictMode>,
    );
    expect(screen.getByText("Loading disks...")).toBeInTheDocument();
    expect(host.sent.map((r) => r.cmd)).toEqual(["setup_context_menu", "get_launch_dir"]);

    await reply(host, "get_launch_dir", null);
    expect(host.sent.map((r) => r.cmd)).toEqual(["setup_context_menu", "get_launch_dir", "get_disks"]);
    await reply(host, "get_disks", [disk("/", { name: "System" }), disk("/media/usb", { name: "USB" })]);

    expect(screen.queryByText("Loading disks...")).not.toBeInTheDocument();
    expect(selectedRow()).toHaveTextContent("System/");
    expect(scanView()).not.toBeInTheDocument();
    expect(host.request("analyze_disk").args).toEqual({ path: "/", exclusions: [] });
  });

  it("opens the scan view on the launch folder before the disk list arrives", async () => {
    render(<AppRoot />);
    await reply(host, "get_launch_dir", "/home/ann/photos");

    expect(screen.getByText("Loading disks...")).toBeInTheDocument();
    expect(scanTarget()).toHaveTextContent("/home/ann/photos");

    await reply(host, "get_disks", [disk("/"), disk("/data")]);
    expect(within(scanView()!).getByLabelText("disks")).toHaveTextContent("/ /data");
  });

  it.each([
    ["the launch folder", "get_launch_dir"],
    ["the disk list", "get_disks"],
  ])("shows no disks and logs when %s fails", async (_case, failing) => {
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    render(<AppRoot />);
    if (failing === "get_disks") await reply(host, "get_launch_dir", null);
    await refuse(host, failing, "boom");

    expect(screen.getByText("No disks found.")).toBeInTheDocument();
    expect(error).toHaveBeenCalledWith("Failed to load disks:", "boom");
    expect(sentCount(host, "get_disks")).toBe(failing === "get_disks" ? 1 : 0);
  });

  it("an empty disk list shows no disks; a failed menu registration only reaches the console", async () => {
    const info = vi.spyOn(console, "info").mockImplementation(() => undefined);
    render(<AppRoot />);
    await refuse(host, "setup_context_menu", "no registry");
    await reply(host, "get_launch_dir", null);
    await reply(host, "get_disks", []);

    expect(screen.getByText("No disks found.")).toBeInTheDocument();
    expect(info).toHaveBeenCalledWith("Context menu setup skipped/failed:", "no registry");
  });
});

describe("disks and the scan view", () => {
  it("takes the device list and the panel out of the keyboard's reach while the view covers them", async () => {
    await startWith(null, [disk("/")]);
    await userEvent.click(screen.getByRole("button", { name: "Scan Duplicates" }));
    expect(diskRow("/").closest("[inert]")).not.toBeNull();
    expect(screen.getByRole("button", { name: "Back" }).closest("[inert]")).toBeNull();
    await userEvent.click(screen.getByRole("button", { name: "Back" }));
    expect(diskRow("/").closest("[inert]")).toBeNull();
  });

  it("selecting a disk analyses it; Scan Duplicates opens the view on it and Back forgets the target", async () => {
    await startWith(null, [disk("/", { name: "System" }), disk("/data", { name: "Data" })]);

    await userEvent.click(diskRow("Data"));
    expect(selectedRow()).toHaveTextContent("Data");
    expect(host.request("analyze_disk").args).toMatchObject({ path: "/data" });

    await userEvent.click(screen.getByRole("button", { name: "Scan Duplicates" }));
    expect(scanTarget()).toHaveTextContent("/data");

    await userEvent.click(screen.getByRole("button", { name: "Back" }));
    expect(scanView()).not.toBeInTheDocument();
    // Mounted once at start and kept while closed, so a running scan keeps its listeners.
    expect(scanViewMounts.count).toBe(1);
  });

  it("a launch folder is forgotten once the view is closed, so the panel names only its disk", async () => {
    await startWith("/home/ann/photos", [disk("/", { name: "System" })]);
    expect(scanTarget()).toHaveTextContent("/home/ann/photos");
    await userEvent.click(screen.getByRole("button", { name: "Back" }));
    await userEvent.click(screen.getByRole("button", { name: "Scan Duplicates" }));
    expect(scanTarget()).toHaveTextContent(/^\/$/);
  });
});

describe("eject", () => {
  const usb = disk("/media/usb", { name: "USB", isRemovable: true });

  it("offers eject only on removable disks", async () => {
    await startWith(null, [disk("/", { name: "System" }), usb]);
    expect(screen.getAllByRole("button", { name: "Eject" })).toHaveLength(1);
    expect(screen.getByTitle("Eject Disk")).toBeInTheDocument();
  });

  it("a refused eject alerts with the host's text and changes nothing", async () => {
    const alert = vi.spyOn(window, "alert").mockImplementation(() => undefined);
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    await startWith(null, [disk("/", { name: "System" }), usb]);
    await userEvent.click(diskRow("USB"));

    await userEvent.click(screen.getByRole("button", { name: "Eject" }));
    expect(host.request("eject_disk").args).toEqual({ diskId: "/media/usb" });
    await refuse(host, "eject_disk", "Eject is only supported on macOS for this demo.");

    expect(alert).toHaveBeenCalledWith("Failed to eject disk: Eject is only supported on macOS for this demo.");
    expect(error).toHaveBeenCalledWith("Failed to eject disk:", "Eject is only supported on macOS for this demo.");
    expect(sentCount(host, "get_disks")).toBe(1);
    expect(selectedRow()).toHaveTextContent("USB");
    expect(rows()).toHaveLength(2);
  });

  it.each([
    ["the ejected disk was selected: the first disk of the new list", "/media/usb", ["/", "/data"], "/"],
    ["another disk was selected: it stays", "/data", ["/", "/data"], "/data"],
    ["the new list is empty: no disks", "/media/usb", [], null],
  ])("after an eject that succeeds, when %s", async (_case, selected, after, expected) => {
    await startWith(null, [disk("/"), disk("/data"), disk("/media/usb", { isRemovable: true })]);
    await userEvent.click(diskRow(selected));

    await userEvent.click(screen.getByRole("button", { name: "Eject" }));
    await reply(host, "eject_disk", null);
    await reply(host, "get_disks", after.map((id) => disk(id)));

    if (expected === null) expect(screen.getByText("No disks found.")).toBeInTheDocument();
    else expect(selectedRow()).toHaveTextContent(new RegExp(`^${expected}`));
  });
});

it("a selection that no disk matches any more highlights no row and analyses the first disk", async () => {
  await startWith(null, [disk("/"), disk("/data"), disk("/media/usb", { isRemovable: true })]);
  await userEvent.click(diskRow("/data"));

  await userEvent.click(screen.getByRole("button", { name: "Eject" }));
  await reply(host, "eject_disk", null);
  await reply(host, "get_disks", [disk("/"), disk("/media/usb", { isRemovable: true })]);

  expect(selectedRow()).toBeNull();
  expect(host.request("analyze_disk").args).toMatchObject({ path: "/" });
});

describe("the tool bar", () => {
  it.each([
    ["Preferences", "Preferences"],
    ["Clean Junk Files", "Junk Cleaner"],
    ["Help", "Help & Documentation"],
    ["About", "About"],
  ])("%s opens its dialog over the whole window, which holds the keyboard until it closes", async (button, title) => {
    const user = userEvent.setup();
    await startWith(null, [disk("/")]);
    const opener = screen.getByRole("button", { name: new RegExp(`^(Settings|Zap)?${button}$`) });
    await user.click(opener);
    const dialog = screen.getByRole("dialog", { name: title });

    // Everything else is inert: the card with the bars and the other dialogs' places.
    expect(opener.closest("[inert]")).not.toBeNull();
    expect(dialog.closest("[inert]")).toBeNull();
    expect(dialog).toContainElement(document.activeElement as HTMLElement);
    for (let press = 0; press < 12; press++) {
      await user.tab({ shift: press % 4 === 3 });
      expect(dialog).toContainElement(document.activeElement as HTMLElement);
    }
    await user.click(within(dialog).getAllByRole("button", { name: "Close" })[0]);
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    expect(document.querySelector("[inert]")).toBeNull();
    expect(opener).toHaveFocus();

    // Escape closes it as its close button does.
    await user.click(opener);
    await user.keyboard("{Escape}");
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    expect(document.querySelector("[inert]")).toBeNull();
    expect(opener).toHaveFocus();
  });
});
