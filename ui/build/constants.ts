// Build constants of the user interface: where the web site, the patch mirror and the default
// logon server live. Read by vite.config.ts at build time; never imported by the page itself.

export type UiMode = "production" | "test";

export interface BuildConstants {
  mode: UiMode;
  /** https origin of the web site, no path, no trailing slash. */
  cmsBase: string;
  /** Patch manifest address on the patch mirror. */
  manifestUrl: string;
  /** Base-client archive address on the patch mirror. */
  clientZipUrl: string;
  /** Expected SHA-256 of the base-client archive, 64 lower-case hex digits. */
  clientZipSha256: string;
  /** Default realm-list host (the logon server). */
  realmlistHost: string;
}

const PRODUCTION = {
  cmsBase: "https://brisvale-wow.com",
  patchMirror: "https://patch.brisvale-wow.com",
  clientZipSha256: "5f1c8e0b9d3a47c2e6b8f0a1d4c7e9b2a3f6d8c0e1b4a7d9f2c5e8b1a0d3c6f9",
  realmlistHost: "logon.brisvale-wow.com",
};

const HEX64 = /^[0-9a-f]{64}$/;

function trimSlash(s: string): string {
  return s.replace(/\/+$/, "");
}

/** The archive digest given to the build, in lower case; throws unless it is 64 hex digits. */
function archiveDigest(given: string): string {
  const digest = given.trim().toLowerCase();
  if (!HEX64.test(digest)) {
    throw new Error(
      "BRISVALE_CLIENT_SHA256 must be the base-client archive's SHA-256 (64 hex digits); " +
        "refusing to build a launcher that installs an unverified client",
    );
  }
  return digest;
}

/**
 * Works the constants out of the environment of the build. Throws (and so fails the build) when
 * a production build would ship without a usable archive digest: an unverified base client is
 * downloaded code run unchecked.
 */
export function resolveBuildConstants(env: Record<string, string | undefined>): BuildConstants {
  const mode: UiMode = env.BRISVALE_UI_MODE === "test" ? "test" : "production";
  if (mode === "test") {
    // The loopback fixture's ports are chosen at run time; the page reads the real addresses
    // from its test configuration (see config.ts). These are only the fall-backs, matching the
    // local demo's fixed ports; the demo gives its archive's digest to the build, as nothing
    // else can hand the page a test configuration when no test drives the window.
    const given = (env.BRISVALE_CLIENT_SHA256 ?? "").trim();
    return {
      mode,
      cmsBase: "http://127.0.0.1:8787",
      manifestUrl: "http://127.0.0.1:8788/manifests/cata.json",
      clientZipUrl: "http://127.0.0.1:8788/cata/brisvale-cata-base-client.zip",
      clientZipSha256: given === "" ? "" : archiveDigest(given),
      realmlistHost: "127.0.0.1",
    };
  }
  const cmsBase = trimSlash(env.BRISVALE_CMS_BASE ?? PRODUCTION.cmsBase);
  const mirror = trimSlash(env.BRISVALE_PATCH_MIRROR ?? PRODUCTION.patchMirror);
  const digest = archiveDigest(env.BRISVALE_CLIENT_SHA256 ?? PRODUCTION.clientZipSha256);
  if (!/^https:\/\/[^/]+$/.test(cmsBase)) {
    throw new Error(`BRISVALE_CMS_BASE must be an https origin without a path, got "${cmsBase}"`);
  }
  return {
    mode,
    cmsBase,
    manifestUrl: `${mirror}/manifests/cata.json`,
    clientZipUrl: `${mirror}/cata/brisvale-cata-base-client.zip`,
    clientZipSha256: digest,
    realmlistHost: env.BRISVALE_REALMLIST_HOST ?? PRODUCTION.realmlistHost,
  };
}
