// The headless host as a child process speaking JSON lines (docs/ipc.md).
import { spawn } from "node:child_process";
import { createInterface } from "node:readline";

export class HeadlessHost {
  #child;
  #nextId = 1;
  #waiting = new Map();
  #stderr = "";

  /**
   * @param {string} binary path of pairloom-headless
   * @param {{env: Record<string,string>, programArgs?: string[], onLine: (message: object) => void}} options
   */
  constructor(binary, { env, programArgs = [], onLine }) {
    const args = programArgs.length > 0 ? ["--", ...programArgs] : [];
    this.#child = spawn(binary, args, { env, stdio: ["pipe", "pipe", "pipe"] });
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
      const own = this.#waiting.get(message.id);
      if (own) {
        this.#waiting.delete(message.id);
        own(message);
      } else {
        onLine(message);
      }
    });
  }

  get stderr() {
    return this.#stderr;
  }

  /** Sends one request line as it is. */
  send(message) {
    this.#child.stdin.write(`${JSON.stringify(message)}\n`);
  }

  /** Asks the host something on the test's own behalf; resolves with the whole answer. */
  ask(cmd, args = {}) {
    const id = `test-${this.#nextId++}`;
    return new Promise((resolve) => {
      this.#waiting.set(id, resolve);
      this.send({ id, cmd, args });
    });
  }

  /** Whether the host knows a program command (its dispatcher refuses unknown names by text). */
  async knows(cmd, args = {}) {
    const answer = await this.ask(cmd, args);
    return !(answer.ok === false && answer.error === `Command ${cmd} not found`);
  }

  async stop() {
    this.#child.stdin.end();
    const timer = setTimeout(() => this.#child.kill("SIGKILL"), 5000);
    await this.exited;
    clearTimeout(timer);
  }
}
