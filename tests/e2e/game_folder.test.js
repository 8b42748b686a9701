// The game-folder commands through the window: realm list written and read back on a client
// with two locales, the client language in Config.wtf, the cache cleared, an add-on switched off
// and on, and the game started through a stand-in for Wine that records what it was given.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readFileSync, readdirSync, realpathSync } from "node:fs";
import path from "node:path";

import { rejectionText, startLauncher, waitFor } from "./harness.js";
import { collectPayloads, fakeWine, invokeOrdered, put, scratch } from "./native_support.js";

let app;
let work;
let client;
let canonical;
let wineLog;
let gameClosed;

before(async () => {
  work = scratch("game-folder");
  client = path.join(work.dir, "Cataclysm Client");
  canonical = realpathSync(work.dir) + "/Cataclysm Client";
  // Two locales that disagree before the write.
  put(client, "Data/enGB/realmlist.wtf", "set realmlist old.example.test\n");
  put(client, "Data/deDE/realmlist.wtf", "set realmlist other.example.test\r\n");
  put(client, "Wow.exe", "MZ");
  wineLog = path.join(work.dir, "wine.log");
  app = await startLauncher({ env: { WINE: fakeWine, FAKE_WINE_LOG: wineLog, FAKE_WINE_SECONDS: "1.5" } });
  gameClosed = await collectPayloads(app, "game:closed");
});
after(async () => {
  await app?.stop();
  work?.remove();
});

const realmlistPaths = [`${canonical}/Data/deDE/realmlist.wtf`, `${canonical}/Data/enGB/realmlist.wtf`];

test("realmlist_write points every locale at the server and realmlist_read reports it", async () => {
  const before = await invokeOrdered(app, "realmlist_read", { installDir: client });
  assert.deepEqual(before, { locales: ["deDE", "enGB"], server: null, paths: realmlistPaths });

  const written = await invokeOrdered(app, "realmlist_write", {
    installDir: client,
    server: "  logon.example.test \t",
  });
  assert.deepEqual(Object.keys(written), ["locales", "server", "paths"]);
  assert.deepEqual(written, { locales: ["deDE", "enGB"], server: "logon.example.test", paths: realmlistPaths });
  for (const p of realmlistPaths) assert.equal(readFileSync(p, "utf8"), "set realmlist logon.example.test\n");

  const after = await invokeOrdered(app, "realmlist_read", { installDir: client });
  assert.deepEqual(after, { locales: ["deDE", "enGB"], server: "logon.example.test", paths: realmlistPaths });

  assert.equal(
    await rejectionText(app.invoke("realmlist_write", { installDir: client, server: "   " })),
    "couldn't write realmlist.wtf: server is empty",
  );
  const bare = path.join(work.dir, "bare");
  put(bare, "Data/common.MPQ", "x");
  assert.equal(
    await rejectionText(app.invoke("realmlist_read", { installDir: bare })),
    "no `Data/<locale>/` folder in install — is this a Cataclysm install?",
  );
});

test("config_wtf_set_locale replaces the locale line and keeps every other byte", async () => {
  const config = put(client, "WTF/Config.wtf", 'SET realmName "Brisvale"\r\nSET locale "deDE"\r\nSET gxWindow "1"\r\n');
  assert.equal(await app.invoke("config_wtf_set_locale", { installDir: client, locale: "enGB" }), true);
  assert.equal(readFileSync(config, "utf8"), 'SET realmName "Brisvale"\r\nSET locale "enGB"\r\nSET gxWindow "1"\r\n');
  // Already set: nothing to write.
  assert.equal(await app.invoke("config_wtf_set_locale", { installDir: client, locale: "enGB" }), false);
  assert.deepEqual(readdirSync(path.join(client, "WTF")), ["Config.wtf"]);
});

test("cache_clear empties Cache and WDB, keeps the folders and reports what it removed", async () => {
  put(client, "Cache/a.bin", Buffer.alloc(10));
  put(client, "Cache/b.bin", Buffer.alloc(20));
  put(client, "Cache/sub/c.bin", Buffer.alloc(1));
  put(client, "Cache/sub/deeper/d.bin", Buffer.alloc(2));
  put(client, "WDB/enGB/creaturecache.wdb", Buffer.alloc(300));
  // The client's Data/Cache is not the cache.
  put(client, "Data/Cache/keep.mpq", Buffer.alloc(5));
  const result = await invokeOrdered(app, "cache_clear", { installDir: client });
  assert.deepEqual(Object.keys(result), ["bytesFreed", "filesRemoved", "dirsCleared"]);
  assert.deepEqual(result, { bytesFreed: 333, filesRemoved: 5, dirsCleared: ["Cache", "WDB"] });
  assert.deepEqual(readdirSync(path.join(client, "Cache")), []);
  assert.deepEqual(readdirSync(path.join(client, "WDB")), []);
  assert.ok(existsSync(path.join(client, "Data/Cache/keep.mpq")));
  assert.deepEqual(await invokeOrdered(app, "cache_clear", { installDir: client }), {
    bytesFreed: 0,
    filesRemoved: 0,
    dirsCleared: ["Cache", "WDB"],
  });
});

test("addon_set_enabled renames the add-on's .toc files and addon_list_enabled lists it as switched off", async () => {
  put(client, "Interface/AddOns/Questie/Questie.toc", "## Title: Questie\n");
  put(client, "Interface/AddOns/Questie/Questie-Classic.toc", "## Title: Questie\n");
  put(client, "Interface/AddOns/Questie/Questie.lua", "-- code\n");
  put(client, "Interface/AddOns/Details/Details.toc", "## Title: Details\n");
  assert.deepEqual(await app.invoke("addon_list_enabled", { installDir: client }), []);

  const off = await invokeOrdered(app, "addon_set_enabled", { installDir: client, addonId: "Questie", enabled: false });
  assert.deepEqual(Object.keys(off), ["enabled", "filesRenamed"]);
  assert.deepEqual(off, { enabled: false, filesRenamed: 2 });
  assert.deepEqual(readdirSync(path.join(client, "Interface/AddOns/Questie")).sort(), [
    "Questie-Classic.toc.disabled",
    "Questie.lua",
    "Questie.toc.disabled",
  ]);
  assert.deepEqual(await app.invoke("addon_list_enabled", { installDir: client }), ["Questie"]);

  assert.deepEqual(await app.invoke("addon_set_enabled", { installDir: client, addonId: "Questie", enabled: true }), {
    enabled: true,
    filesRenamed: 2,
  });
  assert.deepEqual(await app.invoke("addon_list_enabled", { installDir: client }), []);
  assert.ok(existsSync(path.join(client, "Interface/AddOns/Questie/Questie.toc")));
  assert.match(
    await rejectionText(
      app.invoke("addon_set_enabled", { installDir: client, addonId: "NoSuchAddon", enabled: false }),
    ),
    /^addon folder not found: /,
  );
});

test("launch_game answers at once, the game gets its path and arguments, and game:closed follows", async () => {
  const args = ["-console", 'SET realmlist "logon.example.test"', "with blanks and \\ backslash"];
  assert.equal(await app.invoke("launch_game", { installDir: client, args }), null);
  // Answered while the game (1.5 s) is still running.
  assert.deepEqual(await gameClosed(), []);

  const record = await waitFor("the stand-in's record", () => existsSync(wineLog) && readFileSync(wineLog, "utf8"));
  const lines = record.trimEnd().split("\n");
  assert.deepEqual(lines.slice(0, 5), [`cwd=${canonical}`, `arg=${canonical}/Wow.exe`, ...args.map((a) => `arg=${a}`)]);
  // Only the standard streams reach the game (3 is the listing's own handle).
  assert.equal(lines[5].trim(), "fds=0 1 2 3");

  const closed = await waitFor("game:closed", async () => (await gameClosed())[0], 10000);
  assert.deepEqual(Object.keys(closed), ["ok", "uptimeSecs"]);
  assert.equal(closed.ok, true);
  // Whole seconds of a 1.5 s run: at least 1.
  assert.ok(Number.isInteger(closed.uptimeSecs) && closed.uptimeSecs >= 1, `uptimeSecs ${closed.uptimeSecs}`);
  assert.equal((await gameClosed()).length, 1);
});

test("launch_game without Wow.exe says so", async () => {
  const empty = path.join(work.dir, "empty");
  put(empty, "Data/enGB/realmlist.wtf", "set realmlist x\n");
  assert.equal(
    await rejectionText(app.invoke("launch_game", { installDir: empty, args: [] })),
    "Wow.exe not found in install folder — is this the right directory?",
  );
  assert.match(
    await rejectionText(app.invoke("launch_game", { installDir: path.join(work.dir, "nowhere"), args: [] })),
    /^install folder not found: /,
  );
});
