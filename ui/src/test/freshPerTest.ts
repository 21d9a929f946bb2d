// Lets a test file name its per-test fixture once, at the top, instead of
// repeating a variable with its beforeEach and afterEach in every file.
import { afterEach, beforeEach } from "vitest";

/**
 * Makes a fresh fixture before each test and tears it down after. The returned
 * object stands for the running test's fixture: every read goes through to it.
 */
export function freshPerTest<T extends object>(make: () => T, tearDown: () => void): T {
  let current: T | null = null;
  beforeEach(() => {
    current = make();
  });
  afterEach(() => {
    tearDown();
    current = null;
  });
  const running = (): T => {
    if (!current) throw new Error("the fixture only exists while a test runs");
    return current;
  };
  return new Proxy({} as T, {
    get: (_target, key) => Reflect.get(running(), key),
    set: (_target, key, value) => Reflect.set(running(), key, value),
  });
}
