// Lint rules of the page. Beyond the recommended sets, the import boundaries: a view folder
// never reaches into another view; what two views share lives in components/ (shared UI),
// settings/ (what the page keeps) or ipc/ (the one client of the host). Only the shell
// assembles the views.
import js from "@eslint/js";
import tseslint from "typescript-eslint";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";

const views = ["disks", "info", "junk", "preferences", "scan"];
const shared = ["components", "ipc", "settings"];

function importsOf(folders) {
  return folders.flatMap((folder) => [`../${folder}`, `../${folder}/*`]);
}

function boundary(folder, forbidden, message) {
  return {
    files: [`src/${folder}/**/*.{ts,tsx}`],
    rules: {
      "no-restricted-imports": ["error", { patterns: [{ group: importsOf(forbidden), message }] }],
    },
  };
}

export default tseslint.config(
  { ignores: ["dist/", "node_modules/", "scripts/"] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ["src/**/*.{ts,tsx}"],
    languageOptions: { globals: { ...globals.browser } },
    plugins: { "react-hooks": reactHooks },
    rules: {
      "react-hooks/rules-of-hooks": "error",
      "react-hooks/exhaustive-deps": "error",
    },
  },
  ...views.map((view) =>
    boundary(
      view,
      [...views.filter((other) => other !== view), "shell"],
      "A view imports no other view: move what they share to components/, settings/ or ipc/.",
    ),
  ),
  ...shared.map((folder) =>
    boundary(folder, [...views, "shell"], "Shared code imports no view."),
  ),
  {
    files: ["*.{js,ts}"],
    languageOptions: { globals: { ...globals.node } },
  },
);
