/// <reference types="vite/client" />

declare const __BRISVALE_BUILD__: {
  mode: "production" | "test";
  cmsBase: string;
  manifestUrl: string;
  clientZipUrl: string;
  clientZipSha256: string;
  realmlistHost: string;
};
