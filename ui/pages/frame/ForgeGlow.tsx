import { motionAllowed, useAmbientMotion } from "../../stores/ambientMotion";

/** The forge glow behind every screen; its pulse holds still while the ambient motion may not run. */
export function ForgeGlow() {
  const running = useAmbientMotion(motionAllowed);
  return <div className="forge-glow" data-motion={running ? "running" : "paused"} aria-hidden="true" />;
}
