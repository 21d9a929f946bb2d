// The headless host as a child process speaking JSON lines (docs/ipc.md).
import { spawn } from "node:child_process";
import { createInterface } from "node:readline";

export class HeadlessHost {
  #child;
  #stderr = "";

  /**
   * @param {string} binary path of pairloom-headless
   * @param {{env: Record<string,string>, programArgs?: string[], onLine: (message: object) => void}} options
   */
  constructor(binary, { env, programArgs = [], onLine }) {
    const args = programArgs.length > 0 ? ["--", ...programArgs] : [];
    this.#child = spawn(binary, args, { env, stdio: ["pipe", "pipe", "pipe"] });
    // A host that died shows in the case's failure with its stderr; a write to it must not end the run.
    this.#child.stdin.on("error", () => undefined);
    this.#child.stderr.setEncoding("utf8").on("data", (text) => {
      this.#stderr += text;
    });
    this.exited = new Promise((resolve) => this.#child.once("exit", (code, signal) => resolve({ code, signal })));
    createInterface({ input: this.#child.stdout }).on("line", (line) => {
      let message;
      try {
        message = JSON.parse(line);
      } catch {
        return;
      }
      onLine(message);
    });
  }

  get stderr() {
    return this.#stderr;
  }

  /** Sends one request line as it is. */
  send(message) {
    this.#child.stdin.write(`${JSON.stringify(message)}\n`);
  }

  async stop() {
    this.#child.stdin.end();
    const timer = setTimeout(() => this.#child.kill("SIGKILL"), 5000);
    await this.exited;
    clearTimeout(timer);
  }
}
