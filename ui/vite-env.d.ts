/// <reference types="vite/client" />

// The build's remote addresses, baked in by vite.config.ts (see config.ts).
declare const __BRISVALE_BUILD__: import("./config").AppConfig;
