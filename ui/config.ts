// The remote addresses of the launcher. They reach the native side only as command arguments.
//
// A production build bakes them in. A test build (BRISVALE_UI_MODE=test) takes them at run time
// from its test configuration, because the loopback fixture's ports are chosen when the test
// starts: the JSON record under the local-storage key "brisvale.test-config", which a page load
// with the query parameter `brisvale-test-config=<url-encoded JSON>` also stores there.

export interface AppConfig {
  mode: "production" | "test";
  cmsBase: string;
  manifestUrl: string;
  clientZipUrl: string;
  /** Expected SHA-256 of the base-client archive; empty when none is configured (test builds). */
  clientZipSha256: string;
  realmlistHost: string;
}

export const TEST_CONFIG_KEY = "brisvale.test-config";
export const TEST_CONFIG_PARAM = "brisvale-test-config";

interface TestConfigRecord {
  cmsBase?: string;
  patchMirror?: string;
  manifestUrl?: string;
  clientZipUrl?: string;
  clientZipSha256?: string;
  realmlistHost?: string;
}

function isLoopbackUrl(value: string): boolean {
  try {
    const url = new URL(value);
    return (url.protocol === "http:" || url.protocol === "https:") && url.hostname === "127.0.0.1";
  } catch {
    return false;
  }
}

function readTestRecord(): TestConfigRecord {
  try {
    const fromQuery = new URLSearchParams(window.location.search).get(TEST_CONFIG_PARAM);
    if (fromQuery) window.localStorage.setItem(TEST_CONFIG_KEY, fromQuery);
    const raw = window.localStorage.getItem(TEST_CONFIG_KEY);
    if (!raw) return {};
    const parsed: unknown = JSON.parse(raw);
    return parsed && typeof parsed === "object" ? (parsed as TestConfigRecord) : {};
  } catch {
    return {};
  }
}

/** Applies a test record over the built-in fall-backs; only loopback addresses are taken. */
export function applyTestRecord(base: AppConfig, record: TestConfigRecord): AppConfig {
  const out = { ...base };
  const pick = (value: string | undefined): string | undefined =>
    typeof value === "string" && isLoopbackUrl(value) ? value.replace(/\/+$/, "") : undefined;
  out.cmsBase = pick(record.cmsBase) ?? out.cmsBase;
  const mirror = pick(record.patchMirror);
  if (mirror) {
    out.manifestUrl = `${mirror}/manifests/cata.json`;
    out.clientZipUrl = `${mirror}/cata/brisvale-cata-base-client.zip`;
  }
  out.manifestUrl = pick(record.manifestUrl) ?? out.manifestUrl;
  out.clientZipUrl = pick(record.clientZipUrl) ?? out.clientZipUrl;
  if (typeof record.clientZipSha256 === "string" && /^[0-9a-fA-F]{64}$/.test(record.clientZipSha256)) {
    out.clientZipSha256 = record.clientZipSha256.toLowerCase();
  }
  if (typeof record.realmlistHost === "string" && record.realmlistHost.trim() !== "") {
    out.realmlistHost = record.realmlistHost.trim();
  }
  return out;
}

function resolve(): AppConfig {
  const built: AppConfig = { ...__BRISVALE_BUILD__ };
  if (built.mode !== "test") return built;
  return applyTestRecord(built, readTestRecord());
}

/** The configuration of this page load, read once. */
export const appConfig: AppConfig = resolve();
