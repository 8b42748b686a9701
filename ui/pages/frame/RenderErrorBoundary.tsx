import { Component, useRef, type ErrorInfo, type ReactNode } from "react";
import { useScrollArea } from "../common/useScrollArea";

interface State {
  error: Error | null;
  componentStack: string | null;
}

/**
 * Where a boundary stands: "frame" around the whole interface (the last resort), "page" around
 * the page under the header, "widget" around one home widget. A render error below a page or a
 * widget leaves the header, the navigation and the Play button in place, so one odd reply never
 * locks the player out.
 */
export type BoundaryScope = "frame" | "page" | "widget";

/** A stack's text in a box of its own height that scrolls (a Tab stop, named `label`, when it does). */
function ScrollingText({ label, text }: { label: string; text: string }) {
  const box = useRef<HTMLPreElement>(null);
  useScrollArea(box, label);
  return (
    <pre ref={box} className="mt-2 max-h-64 overflow-auto whitespace-pre-wrap text-xs">
      {text}
    </pre>
  );
}

interface Props {
  children: ReactNode;
  scope?: BoundaryScope;
  /** Classes of the panel's own box (a widget's grid span). */
  className?: string;
  /** A change of this value (the page's path) forgets a recorded error and draws the subtree again. */
  resetKey?: string;
}

const OUTER: Record<BoundaryScope, string> = {
  frame: "flex min-h-full items-center justify-center p-6",
  page: "flex justify-center",
  widget: "",
};

/** Shows a readable panel in place of its subtree when rendering throws. */
export class RenderErrorBoundary extends Component<Props, State> {
  state: State = { error: null, componentStack: null };

  static getDerivedStateFromError(error: unknown): Partial<State> {
    return { error: error instanceof Error ? error : new Error(String(error)) };
  }

  componentDidUpdate(previous: Props) {
    if (this.state.error && previous.resetKey !== this.props.resetKey) {
      this.setState({ error: null, componentStack: null });
    }
  }

  componentDidCatch(error: unknown, info: ErrorInfo) {
    this.setState({ componentStack: info.componentStack ?? null });
    console.error("[ErrorBoundary] caught", error, info.componentStack);
  }

  render() {
    const { error, componentStack } = this.state;
    if (!error) return this.props.children;
    const scope = this.props.scope ?? "frame";
    const small = scope === "widget";
    return (
      <div className={`${OUTER[scope]} ${this.props.className ?? ""}`} data-render-error={scope}>
        <div
          role="alert"
          className={`w-full rounded-2xl border border-red-900 bg-red-950/70 text-red-100 shadow-2xl ${
            small ? "p-4" : "max-w-3xl p-6"
          }`}
        >
          <h1 className={small ? "text-sm font-semibold" : "text-xl font-semibold"}>Launcher hit a render error</h1>
          <p className={`mt-3 break-words font-mono ${small ? "text-xs" : "text-sm"}`}>
            {error.name}: {error.message}
          </p>
          {error.stack && (
            <details className="mt-3">
              <summary className="cursor-pointer text-sm text-red-300">Stack</summary>
              <ScrollingText label="Stack" text={error.stack} />
            </details>
          )}
          {componentStack && (
            <details className="mt-3">
              <summary className="cursor-pointer text-sm text-red-300">Component tree</summary>
              <ScrollingText label="Component tree" text={componentStack} />
            </details>
          )}
          <div className="mt-5 flex gap-3">
            <button
              type="button"
              className="btn-secondary"
              onClick={() => this.setState({ error: null, componentStack: null })}
            >
              Try again
            </button>
            {/* A widget's panel sits on the home page, whose own controls still work. */}
            {small ? null : (
              <button type="button" className="btn-primary" onClick={() => window.location.reload()}>
                Reload launcher
              </button>
            )}
          </div>
        </div>
      </div>
    );
  }
}
