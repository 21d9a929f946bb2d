// A node:test case that runs inside its own session and tidies up after it.
import { test } from "node:test";
import { startSession } from "./session.mjs";

/**
 * @param {string} name
 * @param {object} options session options, plus `needs`: the program
 *   commands the case cannot do without; when the host lacks one, the case is
 *   skipped and says so.
 * @param {(session: Awaited<ReturnType<typeof startSession>>) => Promise<void>} body
 */
export function sessionTest(name, options, body) {
  const { needs = [], timeout = 90_000, ...sessionOptions } = options;
  test(name, { timeout }, async (t) => {
    const session = await startSession(sessionOptions);
    try {
      const missing = [];
      for (const cmd of needs) if (!(await session.host.knows(cmd))) missing.push(cmd);
      if (missing.length > 0) {
        t.skip(`the headless host has no ${missing.join(", ")} yet`);
        return;
      }
      await body(session);
    } catch (error) {
      for (const line of session.consoleLines) t.diagnostic(`page console: ${line}`);
      for (const line of session.host.stderr.split("\n").filter(Boolean)) t.diagnostic(`host stderr: ${line}`);
      throw error;
    } finally {
      await session.close();
    }
  });
}
