// A node:test case that runs inside its own session and tidies up after it.
import { test } from "node:test";
import { startSession } from "./session.mjs";

/**
 * @param {string} name
 * @param {object} options session options, plus the case's `timeout`
 * @param {(session: Awaited<ReturnType<typeof startSession>>) => Promise<void>} body
 */
export function sessionTest(name, options, body) {
  const { timeout = 90_000, ...sessionOptions } = options;
  test(name, { timeout }, async (t) => {
    const session = await startSession(sessionOptions);
    session.skip = (reason) => t.skip(reason);
    try {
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
