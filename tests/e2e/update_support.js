// Helpers of the self-update tests: a copy of the launcher to update (never the build output),
// minisign keys made for the test, the fixture web site, and the launcher's process by its file.
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import {
  appendFileSync,
  chmodSync,
  copyFileSync,
  mkdtempSync,
  readFileSync,
  readdirSync,
  readlinkSync,
  rmSync,
  statSync,
} from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const repoRoot = path.resolve(here, "../..");
const builtLauncher = process.env.BRISVALE_LAUNCHER ?? path.join(repoRoot, "build", "brisvale-launcher");

/** A copy of the built launcher in a folder of its own: the update replaces this copy. */
export function launcherCopy() {
  const dir = mkdtempSync(path.join(os.tmpdir(), "brisvale-update-e2e-"));
  const file = path.join(dir, "brisvale-launcher");
  copyFileSync(builtLauncher, file);
  chmodSync(file, 0o755);
  return { dir, file, remove: () => rmSync(dir, { recursive: true, force: true }) };
}

export function sha256(file) {
  return createHash("sha256").update(readFileSync(file)).digest("hex");
}

export function modeOf(file) {
  return statSync(file).mode & 0o7777;
}

export function entriesOf(dir) {
  return readdirSync(dir).sort();
}

/**
 * A minisign key pair made for this test; sign(file, version) gives the signature file's text,
 * its trusted comment naming the version as a release is signed ("brisvale-launcher {version}
 * linux-x86_64").
 */
export function testSigner() {
  const dir = mkdtempSync(path.join(os.tmpdir(), "brisvale-update-key-"));
  const pub = path.join(dir, "test.pub");
  const key = path.join(dir, "test.key");
  execFileSync("minisign", ["-G", "-W", "-p", pub, "-s", key], { stdio: "ignore" });
  const publicKey = readFileSync(pub, "utf8");
  return {
    publicKeyBase64: Buffer.from(publicKey).toString("base64"),
    sign(file, version) {
      const sig = `${file}.minisig`;
      rmSync(sig, { force: true });
      const comment = `brisvale-launcher ${version} linux-x86_64`;
      execFileSync("minisign", ["-S", "-s", key, "-x", sig, "-t", comment, "-m", file], { stdio: "ignore" });
      const text = readFileSync(sig, "utf8");
      rmSync(sig);
      return text;
    },
    remove: () => rmSync(dir, { recursive: true, force: true }),
  };
}

/**
 * A launcher copy, and the harness loaded to start that copy (the harness takes the launcher's
 * path when it loads, so it is loaded only now).
 */
export async function harnessOnCopy() {
  const copy = launcherCopy();
  process.env.BRISVALE_LAUNCHER = copy.file;
  return { copy, harness: await import("./harness.js") };
}

/**
 * The fixture web site from the harness (passed in: it is imported only once the launcher copy is
 * set), with `offerUpdate` to set what its update feed offers.
 */
export async function startFixtureSite(harness) {
  const site = await harness.startFixtureSite();
  const { origin } = site;
  return {
    ...site,
    feedUrl: `${origin}/launcher-updates/latest.json`,
    async offerUpdate({ version, packagePath, signatureText, notes = "" }) {
      const res = await fetch(`${origin}/__fixture/update`, {
        method: "PUT",
        headers: { "content-type": "application/json" },
        body: JSON.stringify({ version, notes, packagePath, signature: Buffer.from(signatureText).toString("base64") }),
      });
      if (!res.ok) throw new Error(`offerUpdate: ${res.status} ${await res.text()}`);
    },
    async requests(prefix) {
      const res = await fetch(`${origin}/__fixture/requests?path=${encodeURIComponent(prefix)}`);
      return (await res.json()).requests;
    },
  };
}

/** The build an update offers: the launcher copy with `marker` at its end, beside the copy's folder. */
export function packageBuild(copy, marker) {
  const packagePath = path.join(copy.dir, "..", `${path.basename(copy.dir)}-package`);
  copyFileSync(copy.file, packagePath);
  appendFileSync(packagePath, marker);
  return packagePath;
}

/**
 * Starts the launcher copy reading the site's update feed and trusting `publicKeyBase64`, past
 * the language picker so nothing covers the update notice.
 */
export async function startUpdatingLauncher(harness, site, publicKeyBase64) {
  const app = await harness.startLauncher({
    env: { BRISVALE_TEST_UPDATE_FEED: site.feedUrl, BRISVALE_TEST_UPDATE_PUBKEY: publicKeyBase64 },
  });
  await passLanguagePicker(app, harness.waitFor);
  return app;
}

/** The notice's "Install & restart" button, once the notice is up. */
export function updateNotice(app, waitFor) {
  return waitFor(
    "the update notice",
    async () => (await app.driver.findElements({ xpath: "//button[normalize-space()='Install & restart']" }))[0],
    20000,
  );
}

/** Ids of the processes whose program is `file` (also after it was replaced under them). */
export function processesOf(file) {
  const out = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const exe = readlinkSync(`/proc/${entry}/exe`);
      if (exe === file || exe === `${file} (deleted)`) out.push({ pid: Number(entry), exe });
    } catch {
      // gone, or not ours to read
    }
  }
  return out;
}

/** Answers the first-start language picker (English), so nothing covers the update notice. */
export async function passLanguagePicker(app, waitFor) {
  const proceed = await waitFor(
    "the language picker",
    async () => (await app.driver.findElements({ xpath: "//button[normalize-space()='Continue']" }))[0],
    15000,
  );
  await proceed.click();
}

/** The X window ids titled "Brisvale-WoW" on the session's display. */
export function launcherWindowIds(app) {
  const tree = execFileSync("xwininfo", ["-root", "-tree"], {
    env: { ...process.env, DISPLAY: app.display.display },
  }).toString();
  return tree
    .split("\n")
    .filter((line) => line.includes('"Brisvale-WoW"'))
    .map((line) => line.trim().split(/\s+/)[0]);
}

/** Ids of the processes whose parent is `pid` (the launcher's web processes). */
export function childrenOf(pid) {
  return childProcessesOf(pid).map((c) => c.pid);
}

/** Ids of the children of `pid` that ended and were never reaped (shown as <defunct>). */
export function defunctChildrenOf(pid) {
  return childProcessesOf(pid)
    .filter((c) => c.state === "Z")
    .map((c) => c.pid);
}

function childProcessesOf(pid) {
  const out = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      // The name field may hold blanks; the state and the parent id are the two fields after it.
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      if (Number(fields[1]) === pid) out.push({ pid: Number(entry), state: fields[0] });
    } catch {
      // gone
    }
  }
  return out;
}
