import { describe, expect, it } from "vitest";
import { deferred } from "../test/fakeBridge";
import { motionAllowed, trackGameLaunch, useAmbientMotion } from "./ambientMotion";

const state = () => useAmbientMotion.getState();
const allowed = () => motionAllowed(state());

describe("motionAllowed", () => {
  const shown = { windowVisible: true, windowFocused: true, reducedMotion: false, gamesRunning: 0 };
  it.each([
    ["shown and focused", shown, true],
    ["hidden or minimised", { ...shown, windowVisible: false }, false],
    ["unfocused", { ...shown, windowFocused: false }, false],
    ["reduced motion asked for", { ...shown, reducedMotion: true }, false],
    ["a game running", { ...shown, gamesRunning: 1 }, false],
    ["two games running", { ...shown, gamesRunning: 2 }, false],
  ])("%s", (_, s, expected) => {
    expect(motionAllowed(s)).toBe(expected);
  });

  it("starts paused until the window reports the focus", () => {
    expect(allowed()).toBe(false);
    state().setWindowFocused(true);
    expect(allowed()).toBe(true);
  });
});

describe("trackGameLaunch", () => {
  it("counts the game from the launch until its game:closed", async () => {
    state().setWindowFocused(true);
    const launch = deferred<null>();
    const tracked = trackGameLaunch(launch.promise);
    expect(state().gamesRunning).toBe(1);
    expect(allowed()).toBe(false);
    launch.resolve(null);
    await tracked;
    expect(state().gamesRunning).toBe(1);
    state().gameEnded();
    expect(state().gamesRunning).toBe(0);
    expect(allowed()).toBe(true);
  });

  it("a game that closes before the launch answers leaves nothing counted", async () => {
    const launch = deferred<null>();
    const tracked = trackGameLaunch(launch.promise);
    state().gameEnded();
    launch.resolve(null);
    await tracked;
    expect(state().gamesRunning).toBe(0);
  });

  it("a failed launch is taken back and its error passed on", async () => {
    const launch = deferred<null>();
    const tracked = trackGameLaunch(launch.promise);
    launch.reject("couldn't start Wow.exe: no such file");
    await expect(tracked).rejects.toBe("couldn't start Wow.exe: no such file");
    expect(state().gamesRunning).toBe(0);
  });

  it("two games stay counted until both have closed; a stray game:closed never goes below zero", async () => {
    await trackGameLaunch(Promise.resolve(null));
    await trackGameLaunch(Promise.resolve(null));
    state().gameEnded();
    expect(state().gamesRunning).toBe(1);
    state().gameEnded();
    state().gameEnded();
    expect(state().gamesRunning).toBe(0);
    await trackGameLaunch(Promise.resolve(null));
    expect(state().gamesRunning).toBe(1);
  });
});
