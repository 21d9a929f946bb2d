// One end-to-end session: a temporary folder that stands in for the user's
// home, temporary and XDG folders; the headless host started there; and
// Chromium showing the built page, whose channel is bridged to the host.
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { HeadlessHost } from "./headlessHost.mjs";

export const config = {
  /** Set by run.mjs from its arguments. */
  headlessBinary: "",
  clockAheadLibrary: "",
  screenshotDir: "",
  origin: "",
};

const chromiumFlags = [
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  "--lang=en-US",
];

// Injected before any page script: the channel the page's client expects.
// Each document gets its own number, so that answers to a document that has
// since been reloaded are not handed to its successor.
function installChannel() {
  const documentId = `${Date.now()}-${Math.random()}`;
  Object.defineProperty(window, "__pairloomDocument", { value: documentId });
  window.__PAIRLOOM_IPC__ = {
    send(text) {
      window.__pairloomSend(documentId, text);
    },
    receive: null,
  };
}

function userFolders(root) {
  const home = join(root, "home");
  const folders = {
    root,
    home,
    tmp: join(root, "tmp"),
    config: join(home, ".config"),
    data: join(home, ".local", "share"),
    state: join(home, ".local", "state"),
    cache: join(home, ".cache"),
    runtime: join(root, "run"),
    browserProfile: join(root, "browser-profile"),
    browserTmp: join(root, "browser-tmp"),
  };
  for (const folder of Object.values(folders)) mkdirSync(folder, { recursive: true, mode: 0o700 });
  return folders;
}

function environment(folders, extra) {
  return {
    PATH: process.env.PATH ?? "/usr/bin:/bin",
    LANG: "C.UTF-8",
    HOME: folders.home,
    TMPDIR: folders.tmp,
    XDG_CONFIG_HOME: folders.config,
    XDG_DATA_HOME: folders.data,
    XDG_STATE_HOME: folders.state,
    XDG_CACHE_HOME: folders.cache,
    XDG_RUNTIME_DIR: folders.runtime,
    ...extra,
  };
}

/**
 * @param {object} [options]
 * @param {string | ((folders: object) => string)} [options.pick] the folder the host's
 *   folder picker answers with, or a function that names it inside the session's folders
 * @param {string[] | ((folders: object) => string[])} [options.programArgs] the program's
 *   command-line arguments, or a function that names them inside the session's folders
 * @param {Record<string, unknown>} [options.answers] commands the bridge answers itself, by name
 * @param {string | ((folders: object) => string)} [options.mountTable] the lines of a mount
 *   table in the form of /proc/self/mountinfo, or a function that writes them inside the
 *   session's folders: the host lists the disks of this table instead of the machine's
 * @param {string[] | ((folders: object) => string[])} [options.exclusions] an exclusion list
 *   stored in the page's local storage before its scripts first run (and again whenever none is
 *   stored); without it the page starts with none stored
 * @param {number} [options.hostClockAhead] seconds the host's wall clock reads ahead: a file's
 *   status-change time cannot be set back, so files past an age are made by moving the clock
 * @param {string} [options.userAgent]
 */
export async function startSession(options = {}) {
  const root = mkdtempSync(join(tmpdir(), "pairloom-e2e-"));
  const folders = userFolders(root);
  const pick = typeof options.pick === "function" ? options.pick(folders) : options.pick;
  const programArgs =
    typeof options.programArgs === "function" ? options.programArgs(folders) : options.programArgs;
  const mountTable = typeof options.mountTable === "function" ? options.mountTable(folders) : options.mountTable;
  const exclusions = typeof options.exclusions === "function" ? options.exclusions(folders) : options.exclusions;
  const mounts = {};
  if (mountTable !== undefined) {
    mounts.PAIRLOOM_HEADLESS_MOUNT_TABLE = join(root, "mountinfo");
    writeFileSync(mounts.PAIRLOOM_HEADLESS_MOUNT_TABLE, mountTable);
  }
  const traffic = [];
  let page;
  let delivery = Promise.resolve();
  // Page request ids are per document; the host sees ids of the bridge's own.
  const inFlight = new Map();
  let nextHostId = 1;

  const deliver = (documentId, message) => {
    const text = JSON.stringify(message);
    delivery = delivery
      .then(() =>
        page?.evaluate(
          ([target, body]) => {
            if (target === null || window.__pairloomDocument === target) window.__PAIRLOOM_IPC__?.receive?.(body);
          },
          [documentId, text],
        ),
      )
      .catch(() => undefined); // A page in the middle of a reload has nowhere to put it.
  };

  const clock = options.hostClockAhead
    ? { LD_PRELOAD: config.clockAheadLibrary, PAIRLOOM_TEST_CLOCK_AHEAD: String(options.hostClockAhead) }
    : {};
  const host = new HeadlessHost(config.headlessBinary, {
    env: environment(folders, { ...(pick ? { PAIRLOOM_HEADLESS_PICK: pick } : {}), ...mounts, ...clock }),
    programArgs,
    onLine(message) {
      if (typeof message.event === "string") {
        traffic.push({ event: message.event });
        deliver(null, message);
        return;
      }
      const request = inFlight.get(message.id);
      if (!request) return;
      inFlight.delete(message.id);
      request.answer = message;
      deliver(request.documentId, { ...message, id: request.pageId });
    },
  });

  const context = await chromium.launchPersistentContext(folders.browserProfile, {
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: chromiumFlags,
    env: environment({ ...folders, tmp: folders.browserTmp }, {}),
    viewport: { width: 800, height: 600 },
    locale: "en-US",
    userAgent: options.userAgent,
  });
  const answers = options.answers ?? {};
  await context.exposeBinding("__pairloomSend", (_source, documentId, text) => {
    const { id, cmd, args } = JSON.parse(text);
    const request = { documentId, pageId: id, cmd, args, answer: null };
    traffic.push(request);
    if (Object.hasOwn(answers, cmd)) {
      request.answer = { id, ok: true, value: answers[cmd] };
      deliver(documentId, request.answer);
      return;
    }
    const hostId = nextHostId++;
    inFlight.set(hostId, request);
    host.send({ id: hostId, cmd, args });
  });
  await context.addInitScript(installChannel);
  if (exclusions !== undefined) {
    await context.addInitScript(
      ([key, list]) => {
        try {
          if (localStorage.getItem(key) === null) localStorage.setItem(key, list);
        } catch {
          // A document without an origin of its own (about:blank) has no storage.
        }
      },
      ["loomscope-exclusions", JSON.stringify(exclusions)],
    );
  }
  page = context.pages()[0] ?? (await context.newPage());
  const consoleLines = [];
  page.on("console", (message) => consoleLines.push(`${message.type()}: ${message.text()}`));
  page.on("pageerror", (error) => consoleLines.push(`pageerror: ${error.message}`));

  return {
    page,
    folders,
    host,
    /** What the host's folder picker answers with. */
    pickedFolder: pick,
    /** Commands the bridge answers itself; may be filled in before `open`. */
    answers,
    consoleLines,
    /** The page's requests so far, optionally only those of one command. */
    requests: (cmd) => traffic.filter((entry) => entry.cmd !== undefined && (cmd === undefined || entry.cmd === cmd)),
    async open() {
      await page.goto(`${config.origin}/index.html`);
    },
    /** Waits until every request the page has made is answered. */
    async settled(timeout = 30_000) {
      const start = Date.now();
      while (traffic.some((entry) => entry.cmd !== undefined && entry.answer === null)) {
        if (Date.now() - start > timeout) throw new Error("the host left requests unanswered");
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
      await delivery;
    },
    async screenshot(name) {
      // Transparent where the page paints nothing, as in the frameless window.
      await page.screenshot({ path: join(config.screenshotDir, `${name}.png`), omitBackground: true });
    },
    async close() {
      await context.close().catch(() => undefined);
      await host.stop();
      rmSync(root, { recursive: true, force: true });
    },
  };
}
