// End-to-end tests: the built page in Chromium, its channel bridged
// to the headless host, against fixture trees in temporary folders.
//
//   node run.mjs <pairloom-headless> <page build folder> <screenshot folder> <clock-ahead library>
import { existsSync, mkdirSync } from "node:fs";
import { join, resolve } from "node:path";
import { after, before } from "node:test";
import { serveFolder } from "./lib/staticServer.mjs";
import { config } from "./lib/session.mjs";

const [binary, pageBuild, screenshots, clockAhead] = process.argv.slice(2);
if (!binary || !pageBuild || !screenshots || !clockAhead) {
  console.error(
    "usage: node run.mjs <pairloom-headless> <page build folder> <screenshot folder> <clock-ahead library>",
  );
  process.exit(2);
}
const dist = resolve(pageBuild);
if (!existsSync(join(dist, "index.html"))) {
  console.error(`The page is not built: ${dist}/index.html is missing`);
  process.exit(2);
}

config.headlessBinary = resolve(binary);
config.clockAheadLibrary = resolve(clockAhead);
config.screenshotDir = resolve(screenshots);
mkdirSync(config.screenshotDir, { recursive: true });

let server;
before(async () => {
  server = await serveFolder(dist);
  config.origin = server.origin;
});
after(() => server.close());

await import("./shell.test.mjs");
await import("./disks.test.mjs");
await import("./preferences.test.mjs");
await import("./junk.test.mjs");
await import("./dialogs.test.mjs");
await import("./properties.test.mjs");
await import("./scan.test.mjs");
