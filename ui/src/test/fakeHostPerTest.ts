// The set-up shared by the tests of views that talk to the host and keep the
// exclusions in local storage: a fresh fake host and an empty storage per test.
import { afterEach, beforeEach } from "vitest";
import { installFakeHost, removeHost, type FakeHost } from "./fakeHost";

/** Call at the top of a test file; the returned host always stands for the running test's host. */
export function fakeHostPerTest(): FakeHost {
  let current: FakeHost | null = null;
  beforeEach(() => {
    current = installFakeHost();
  });
  afterEach(() => {
    removeHost();
    localStorage.clear();
    current = null;
  });
  return new Proxy({} as FakeHost, {
    get(_target, key) {
      if (!current) throw new Error("the fake host is only there while a test runs");
      return Reflect.get(current, key);
    },
  });
}
