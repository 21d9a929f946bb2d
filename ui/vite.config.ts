/// <reference types="vitest/config" />
import { fileURLToPath } from "node:url";
import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";

const page = (name: string) => fileURLToPath(new URL(name, import.meta.url));

export default defineConfig({
  plugins: [react(), tailwindcss()],
  // The native shell loads both windows from this server in a development build. An address,
  // not the name "localhost": Vite and Vitest look that name up when they start, and a machine
  // without /etc/hosts may not answer it.
  server: {
    host: "127.0.0.1",
    port: 1420,
    strictPort: true,
  },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    // The page is served from memory inside the program, never over a network: one script is fine.
    chunkSizeWarningLimit: 1024,
    rollupOptions: {
      input: {
        index: page("index.html"),
        splashscreen: page("splashscreen.html"),
      },
    },
  },
  test: {
    environment: "jsdom",
    setupFiles: ["./src/test/setup.ts"],
    // CI runs these beside the native and browser suites on a shared machine; the large-group
    // case can take several seconds there.
    testTimeout: 30_000,
    restoreMocks: true,
  },
});
