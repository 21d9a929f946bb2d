// The set-up shared by the tests of views that talk to the host and keep the
// exclusions in local storage: a fresh fake host and an empty storage per test.
import { installFakeHost, removeHost, type FakeHost } from "./fakeHost";
import { freshPerTest } from "./freshPerTest";

/** Call at the top of a test file; the returned host always stands for the running test's host. */
export function fakeHostPerTest(): FakeHost {
  return freshPerTest(installFakeHost, () => {
    removeHost();
    localStorage.clear();
  });
}
