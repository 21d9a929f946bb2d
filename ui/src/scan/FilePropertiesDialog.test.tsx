import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import type { FileProperties } from "../ipc";
import { installFakeHost, removeHost, type FakeHost } from "../test/fakeHost";
import { refuse, reply, sentCount } from "../test/hostReplies";
import { FilePropertiesDialog } from "./FilePropertiesDialog";

let host: FakeHost;
beforeEach(() => {
  host = installFakeHost();
});
afterEach(removeHost);

const properties = (fields: Partial<FileProperties> = {}): FileProperties => ({
  name: "holiday.jpg",
  path: "/home/ann/photos/holiday.jpg",
  size_str: "1.2 MB",
  size_bytes: 1234567,
  created_secs: 0,
  modified_secs: 1700000000,
  ...fields,
});

/** The value under a row's label. */
const valueOf = (label: string) => screen.getByText(label).nextElementSibling?.textContent;

it("asks for the path's properties and shows them, loading first", async () => {
  render(<FilePropertiesDialog isOpen filePath="/home/ann/photos/holiday.jpg" onClose={() => undefined} />);
  expect(screen.getByRole("dialog", { name: "File Properties" })).toBeInTheDocument();
  expect(screen.getByText("Loading properties...")).toBeInTheDocument();
  expect(host.request("get_file_properties").args).toEqual({ path: "/home/ann/photos/holiday.jpg" });

  await reply(host, "get_file_properties", properties());

  expect(screen.getByRole("heading", { name: "holiday.jpg" })).toBeInTheDocument();
  expect(screen.getByText("1.2 MB")).toBeInTheDocument();
  expect(valueOf("Location")).toBe("/home/ann/photos/holiday.jpg");
  expect(valueOf("Modified")).toBe(new Date(1700000000 * 1000).toLocaleString());
});

it.each([
  ["groups the digits and counts bytes", { size_bytes: 1234567 }, "Size in Bytes", `${(1234567).toLocaleString()} bytes`],
  ["shows a size of 0 as the digit 0", { size_bytes: 0 }, "Size in Bytes", "0 bytes"],
  ["shows an unknown creation time as Unknown", { created_secs: 0 }, "Created", "Unknown"],
  ["shows an unknown modification time as Unknown", { modified_secs: 0 }, "Modified", "Unknown"],
])("%s", async (_case, fields, label, shown) => {
  render(<FilePropertiesDialog isOpen filePath="/f" onClose={() => undefined} />);
  await reply(host, "get_file_properties", properties(fields));
  expect(valueOf(label)).toBe(shown);
});

it("groups by threes with commas in an English locale", async () => {
  // The locale of the test run decides the grouping; pin one to see the separators.
  const toLocaleString = Number.prototype.toLocaleString;
  vi.spyOn(Number.prototype, "toLocaleString").mockImplementation(function (this: number) {
    return toLocaleString.call(this, "en-US");
  });
  render(<FilePropertiesDialog isOpen filePath="/f" onClose={() => undefined} />);
  await reply(host, "get_file_properties", properties({ size_bytes: 1234567 }));
  expect(valueOf("Size in Bytes")).toBe("1,234,567 bytes");
});

it("a failed request shows the failure text and logs the error; Close still works", async () => {
  const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
  const onClose = vi.fn();
  render(<FilePropertiesDialog isOpen filePath="/gone" onClose={onClose} />);
  await refuse(host, "get_file_properties", "No such file or directory (os error 2)");

  expect(screen.getByText("Failed to load properties.")).toBeInTheDocument();
  expect(error).toHaveBeenCalledWith("No such file or directory (os error 2)");
  const dialog = screen.getByRole("dialog");
  await userEvent.click(within(dialog).getAllByRole("button", { name: "Close" })[1]);
  expect(onClose).toHaveBeenCalledOnce();
});

it("closed, it asks nothing and shows nothing; a new path drops the old answer", async () => {
  const view = render(<FilePropertiesDialog isOpen={false} filePath="/a" onClose={() => undefined} />);
  expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
  expect(sentCount(host, "get_file_properties")).toBe(0);

  view.rerender(<FilePropertiesDialog isOpen filePath="/a" onClose={() => undefined} />);
  const first = host.request("get_file_properties");
  view.rerender(<FilePropertiesDialog isOpen filePath="/b" onClose={() => undefined} />);
  await reply(host, "get_file_properties", properties({ name: "b" }));
  host.answer(first.id, properties({ name: "a" }));
  await Promise.resolve();
  expect(screen.getByRole("heading", { name: "b" })).toBeInTheDocument();
  expect(screen.queryByRole("heading", { name: "a" })).not.toBeInTheDocument();
});
