import { describe, expect, it } from "vitest";
import { resolveBuildConstants } from "./build/constants";
import { applyTestRecord, type AppConfig } from "./config";

const base: AppConfig = {
  mode: "test",
  cmsBase: "http://127.0.0.1:8787",
  manifestUrl: "http://127.0.0.1:8788/manifests/cata.json",
  clientZipUrl: "http://127.0.0.1:8788/cata/brisvale-cata-base-client.zip",
  clientZipSha256: "",
  realmlistHost: "127.0.0.1",
};

const DIGEST = "ab".repeat(32);

describe("test-build configuration", () => {
  it("takes loopback addresses, the mirror's two paths and a well-formed digest", () => {
    expect(
      applyTestRecord(base, {
        cmsBase: "http://127.0.0.1:41000/",
        patchMirror: "http://127.0.0.1:41001",
        clientZipSha256: DIGEST.toUpperCase(),
        realmlistHost: " 127.0.0.2 ",
      }),
    ).toEqual({
      mode: "test",
      cmsBase: "http://127.0.0.1:41000",
      manifestUrl: "http://127.0.0.1:41001/manifests/cata.json",
      clientZipUrl: "http://127.0.0.1:41001/cata/brisvale-cata-base-client.zip",
      clientZipSha256: DIGEST,
      realmlistHost: "127.0.0.2",
    });
  });

  it.each([
    ["an outside site", { cmsBase: "https://evil.example" }],
    ["a file address", { manifestUrl: "file:///etc/passwd" }],
    ["a look-alike host", { patchMirror: "http://127.0.0.1.evil.example" }],
    ["a short digest", { clientZipSha256: "abc" }],
    ["not text", { cmsBase: 5 as unknown as string }],
  ])("ignores %s", (_name, record) => {
    expect(applyTestRecord(base, record)).toEqual(base);
  });
});

describe("build constants", () => {
  it("gives the production addresses by default", () => {
    const c = resolveBuildConstants({});
    expect(c.mode).toBe("production");
    expect(c.cmsBase).toBe("https://brisvale-wow.com");
    expect(c.manifestUrl).toBe("https://patch.brisvale-wow.com/manifests/cata.json");
    expect(c.clientZipUrl).toBe("https://patch.brisvale-wow.com/cata/brisvale-cata-base-client.zip");
    expect(c.clientZipSha256).toMatch(/^[0-9a-f]{64}$/);
  });

  it.each([[""], ["  "], ["not-a-digest"], ["ab".repeat(31)]])(
    "refuses to build without a usable archive digest (%j)",
    (digest) => {
      expect(() => resolveBuildConstants({ BRISVALE_CLIENT_SHA256: digest })).toThrow(/SHA-256/);
    },
  );

  it("refuses a web-site origin that is not https or has a path", () => {
    expect(() => resolveBuildConstants({ BRISVALE_CMS_BASE: "http://brisvale-wow.com" })).toThrow(/https origin/);
    expect(() => resolveBuildConstants({ BRISVALE_CMS_BASE: "https://brisvale-wow.com/api" })).toThrow(/https origin/);
  });

  it("a test build starts from the loopback fixtures", () => {
    const c = resolveBuildConstants({ BRISVALE_UI_MODE: "test" });
    expect(c.mode).toBe("test");
    expect(c.cmsBase).toBe("http://127.0.0.1:8787");
    expect(c.clientZipSha256).toBe("");
  });

  it("a test build takes an archive digest given to it, and refuses one that is not a digest", () => {
    const given = (digest: string) =>
      resolveBuildConstants({ BRISVALE_UI_MODE: "test", BRISVALE_CLIENT_SHA256: digest });
    expect(given(DIGEST.toUpperCase()).clientZipSha256).toBe(DIGEST);
    expect(given("").clientZipSha256).toBe("");
    expect(() => given("ab".repeat(31))).toThrow(/SHA-256/);
  });
});
