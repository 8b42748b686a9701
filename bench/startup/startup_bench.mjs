// Start-up benchmark: time from the launcher's process start to its page's load event, and the
// memory of the launcher with its web processes once idle. Runs the real binary on a private
// Xvfb display through the end-to-end harness (so under --automation), several times.
//
//   node bench/startup/startup_bench.mjs [runs]      (BRISVALE_LAUNCHER selects the binary)
import { readFileSync, readdirSync } from "node:fs";

import { startLauncher, sleep } from "../../tests/e2e/harness.js";

const runs = Number(process.argv[2] ?? 5);
const IDLE_MS = 3000;
const ticksPerSecond = 100; // USER_HZ on Linux

const bootTimeMs = () => {
  const line = readFileSync("/proc/stat", "utf8")
    .split("\n")
    .find((l) => l.startsWith("btime "));
  return Number(line.split(" ")[1]) * 1000;
};

const stat = (pid) => {
  const text = readFileSync(`/proc/${pid}/stat`, "utf8");
  const rest = text.slice(text.lastIndexOf(")") + 2).split(" ");
  return { ppid: Number(rest[1]), startTicks: Number(rest[19]) };
};

const children = (pid) =>
  readdirSync("/proc")
    .filter((d) => /^\d+$/.test(d))
    .map(Number)
    .filter((p) => {
      try {
        return stat(p).ppid === pid;
      } catch {
        return false;
      }
    });

const tree = (pid) => [pid, ...children(pid).flatMap(tree)];

const memoryKiB = (pid) => {
  const read = (file, key) => {
    const line = readFileSync(`/proc/${pid}/${file}`, "utf8")
      .split("\n")
      .find((l) => l.startsWith(key));
    return line ? Number(line.split(/\s+/)[1]) : 0;
  };
  return { rss: read("status", "VmRSS:"), pss: read("smaps_rollup", "Pss:") };
};

const launcherPid = (driverPid) => {
  const pid = children(driverPid).find((p) => readFileSync(`/proc/${p}/cmdline`, "utf8").includes("--automation"));
  if (!pid) throw new Error("launcher process not found");
  return pid;
};

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const startup = [];
const rss = [];
const pss = [];
for (let i = 0; i < runs; i++) {
  const app = await startLauncher();
  try {
    const pid = launcherPid(app.driverProcess.pid);
    const startedMs = bootTimeMs() + (stat(pid).startTicks * 1000) / ticksPerSecond;
    const loadedMs = await app.driver.executeScript(
      "const n = performance.getEntriesByType('navigation')[0]; return performance.timeOrigin + n.loadEventEnd;",
    );
    startup.push(loadedMs - startedMs);
    await sleep(IDLE_MS);
    const procs = tree(pid);
    const mem = procs.map(memoryKiB);
    rss.push(mem.reduce((s, m) => s + m.rss, 0));
    pss.push(mem.reduce((s, m) => s + m.pss, 0));
    console.log(
      `run ${i + 1}: start to load event ${startup.at(-1).toFixed(0)} ms; ` +
        `${procs.length} processes idle: RSS ${(rss.at(-1) / 1024).toFixed(1)} MiB, PSS ${(pss.at(-1) / 1024).toFixed(1)} MiB`,
    );
  } finally {
    await app.stop();
  }
}
console.log(
  `median of ${runs}: start to load event ${median(startup).toFixed(0)} ms (process start has 10 ms resolution); ` +
    `idle memory of the launcher and its web processes: RSS ${(median(rss) / 1024).toFixed(1)} MiB, ` +
    `PSS ${(median(pss) / 1024).toFixed(1)} MiB`,
);
