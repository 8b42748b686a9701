/// <reference types="vitest/config" />
import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { resolveBuildConstants } from "./build/constants.ts";

// Node's process object; the UI package carries no Node type definitions.
declare const process: { env: Record<string, string | undefined> };

const constants = resolveBuildConstants(process.env);

export default defineConfig({
  base: "/",
  plugins: [react(), tailwindcss()],
  define: {
    __BRISVALE_BUILD__: JSON.stringify(constants),
  },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsDir: "assets",
    // Keep every script and style an external file: the host serves the page under a policy
    // that allows only the app's own scripts and styles.
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    rollupOptions: {
      output: {
        entryFileNames: "assets/[name]-[hash].js",
        chunkFileNames: "assets/[name]-[hash].js",
        assetFileNames: "assets/[name]-[hash][extname]",
      },
    },
  },
  test: {
    environment: "jsdom",
    setupFiles: ["./test/setup.ts"],
    // Style sheets stay empty in tests, except when a test reads one's text (`?raw`).
    css: { include: [/\.css\?raw$/] },
    include: ["**/*.test.ts", "**/*.test.tsx"],
    exclude: ["node_modules/**", "dist/**"],
  },
});
