// Times the duplicate scan view on a large tree: the built page in Chromium,
// bridged to the headless host as in the end-to-end tests. Make a tree with
// bench/make_tree.py first, then:
//
//   node bench/scan_view.mjs <pairloom-headless> <page build folder> <tree> [fast|deep] [pages to walk]
//
// Times are taken inside the page (click to the next painted frame). The test
// bridge copies every answer through Node and the DevTools protocol, which the
// real shell does not; "the page's share" starts when the last answer reaches
// the page and so leaves the bridge out.
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const { serveFolder } = await import(resolve(here, "../tests/e2e/lib/staticServer.mjs"));
const { config, startSession } = await import(resolve(here, "../tests/e2e/lib/session.mjs"));

const [binary, pageBuild, tree, mode = "fast", pagesToWalk = "4"] = process.argv.slice(2);
if (!binary || !pageBuild || !tree) {
  console.error("usage: node bench/scan_view.mjs <pairloom-headless> <page build folder> <tree> [fast|deep] [pages]");
  process.exit(2);
}
config.headlessBinary = resolve(binary);
config.screenshotDir = resolve("/tmp");
const server = await serveFolder(resolve(pageBuild));
config.origin = server.origin;

const line = (name, value) => console.log(`${name.padEnd(64)} ${value}`);
const ms = (value) => (Number.isFinite(value) ? `${value.toFixed(0)} ms` : "-");

// In the page: run `action`, poll until `done` holds, wait for the next frame; resolves with the
// time taken, or NaN when `done` still fails after a minute.
function timed(page, action, done) {
  return page.evaluate(
    ([actionText, doneText]) =>
      new Promise((resolve) => {
        const act = new Function(actionText);
        const check = new Function(`return (${doneText})`);
        const start = performance.now();
        act();
        const poll = () => {
          if (performance.now() - start > 60_000) return void resolve(NaN);
          if (!check()) return void setTimeout(poll, 5);
          requestAnimationFrame(() =>
            setTimeout(() => {
              window.__benchDone = performance.now();
              resolve(window.__benchDone - start);
            }, 0),
          );
        };
        poll();
      }),
    [action, done],
  );
}

const click = (text) =>
  `[...document.querySelectorAll("button")].find((b) => b.textContent.trim() === ${JSON.stringify(text)}).click()`;
const checked = `document.querySelectorAll("input[type=checkbox]:checked").length`;

const s = await startSession({ programArgs: [resolve(tree)] });
const page = s.page;
try {
  await s.open();
  await page.getByText("Select a disk and scan mode to begin").waitFor();
  // Note when answers and the end of the scan reach the page.
  await page.evaluate(() => {
    const channel = window.__PAIRLOOM_IPC__;
    const receive = channel.receive;
    channel.receive = (text) => {
      window.__benchAnswers = (window.__benchAnswers ?? 0) + 1;
      if (!text.startsWith('{"event"')) window.__benchAnswered = performance.now();
      if (text.includes('"event":"scan_complete"')) window.__benchComplete = performance.now();
      receive(text);
    };
  });
  const pageShare = () => page.evaluate(() => window.__benchDone - window.__benchAnswered);
  const header = `document.querySelector("main")?.textContent.match(/\\d+ duplicate groups identified/)?.[0]`;

  await page.getByRole("button", { name: "Start Scan", exact: true }).click();
  await page.getByRole("button", { name: new RegExp(`^${mode === "fast" ? "Fast" : "Deep"} Scan`) }).click();
  // The page counts every duplicate once the scan is over, to select them all.
  const countsBefore = s.requests("count_duplicates").length;
  const started = Date.now();
  await page.getByRole("button", { name: "Start Scanning" }).click();
  await page.getByRole("button", { name: "Start Scan", exact: true }).waitFor({ timeout: 3_600_000 });
  const scanned = Date.now() - started;
  while (!s.requests("count_duplicates").slice(countsBefore).some((request) => request.answer)) {
    await page.waitForTimeout(20);
  }
  await s.settled(600_000);
  const [complete, answered, drawn] = await page.evaluate(
    () =>
      new Promise((resolve) =>
        requestAnimationFrame(() =>
          setTimeout(() => resolve([window.__benchComplete, window.__benchAnswered, performance.now()]), 0),
        ),
      ),
  );
  const selected = s.requests("count_duplicates").at(-1).answer.value;
  const groups = await page.getByText(/duplicate groups identified\.$/).textContent();

  line("tree", resolve(tree));
  line("result", `${groups} ${selected} paths selected`);
  line(`${mode} scan, Start Scanning to scan_complete handled`, ms(scanned));
  line("scan_complete to the results' last answer (summary, page, count)", ms(answered - complete));
  line("  then to drawn with every copy selected (upper bound)", ms(drawn - answered));
  line("Deselect All", ms(await timed(page, click("Deselect All"), `${checked} === 0`)));
  line(`Select All (${selected} paths), click to drawn`, ms(await timed(page, click("Select All"), `${checked} > 0`)));
  line("  the page's share: answer received to drawn", ms(await pageShare()));
  for (let i = 0; i < 3; i++) {
    const box = `window.__benchBox = document.querySelectorAll("input[type=checkbox]")[${i}]`;
    const t = await timed(page, `${box}; window.__benchWas = window.__benchBox.checked; window.__benchBox.click()`,
      "window.__benchBox.checked !== window.__benchWas");
    line(`one checkbox after Select All (#${i + 1})`, ms(t));
  }
  line("Keep Only First on the first group", ms(await timed(page, click("Keep Only First"), "true")));

  let largest = { files: 0 };
  for (let number = 2; number <= Number(pagesToWalk); number++) {
    if (await page.getByRole("button", { name: "Next", exact: true }).isDisabled()) break;
    const firstTitle = `Group ${(number - 1) * 50 + 1}`;
    const t = await timed(page, click("Next"),
      `document.querySelector("main section h3")?.textContent === ${JSON.stringify(firstTitle)} && ${checked} > 0`);
    const files = s.requests("get_scan_page_by_folder").at(-1).answer.value.groups
      .reduce((sum, group) => sum + group.names.length, 0);
    const rows = await page.evaluate(() => document.querySelectorAll("main section li").length);
    const share = await pageShare();
    if (number <= 4) line(`Next to page ${number} (${files} files, ${rows} rows drawn)`, ms(t));
    if (files > largest.files) largest = { number, files, rows, t, share };
  }
  if (largest.number > 4) {
    line(`largest page walked: ${largest.number} (${largest.files} files, ${largest.rows} rows drawn)`, ms(largest.t));
    line("  the page's share: answer received to drawn", ms(largest.share));
  }

  const firstHeading = `document.querySelector("main section h3")?.textContent`;
  if (!(await page.getByRole("button", { name: "Previous", exact: true }).isDisabled())) {
    const shown = await page.evaluate(`${firstHeading}`);
    const t = await timed(page, click("Previous"),
      `${firstHeading} !== ${JSON.stringify(shown)} && ${checked} > 0`);
    line("Previous", ms(t));
    await s.settled(600_000);
  }

  // A filter change lands on page 1 with every duplicate passing it selected: its summary, page
  // and count are asked together and drawn in one go, under a header with the filter's count.
  const chip = (name) =>
    `[...document.querySelectorAll("button")].find((b) => b.textContent.trim().toUpperCase() === ${JSON.stringify(name)}).click()`;
  for (const [name, label] of [["DOCUMENTS", "filter to Documents"], ["ALL FILES", "filter back to ALL FILES"]]) {
    const t = await timed(page, `window.__benchFrom = window.__benchAnswers; window.__benchHeader = ${header}; ${chip(name)}`,
      `window.__benchAnswers >= window.__benchFrom + 3 && ${header} !== window.__benchHeader && ${firstHeading} === "Group 1"`);
    line(`${label}, click to page 1 drawn, copies selected`, ms(t));
    line("  the page's share: last answer received to drawn", ms(await pageShare()));
    await s.settled(600_000);
  }

  await page.getByRole("button", { name: "Select All", exact: true }).click();
  await s.settled(600_000);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("HeapProfiler.collectGarbage");
  const heap = await page.evaluate(() => performance.memory?.usedJSHeapSize ?? NaN);
  line("page heap after Select All and a collection", `${(heap / 1e6).toFixed(0)} MB`);
} finally {
  await s.close();
  server.close();
}
