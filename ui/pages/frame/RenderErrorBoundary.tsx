import { Component, type ErrorInfo, type ReactNode } from "react";

interface State {
  error: Error | null;
  componentStack: string | null;
}

/** Replaces the whole interface with a readable panel when rendering throws. */
export class RenderErrorBoundary extends Component<{ children: ReactNode }, State> {
  state: State = { error: null, componentStack: null };

  static getDerivedStateFromError(error: unknown): Partial<State> {
    return { error: error instanceof Error ? error : new Error(String(error)) };
  }

  componentDidCatch(error: unknown, info: ErrorInfo) {
    this.setState({ componentStack: info.componentStack ?? null });
    console.error("[ErrorBoundary] caught", error, info.componentStack);
  }

  render() {
    const { error, componentStack } = this.state;
    if (!error) return this.props.children;
    return (
      <div className="flex min-h-full items-center justify-center p-6">
        <div
          role="alert"
          className="w-full max-w-3xl rounded-2xl border border-red-900 bg-red-950/70 p-6 text-red-100 shadow-2xl"
        >
          <h1 className="text-xl font-semibold">Launcher hit a render error</h1>
          <p className="mt-3 font-mono text-sm">
            {error.name}: {error.message}
          </p>
          {error.stack && (
            <details className="mt-3">
              <summary className="cursor-pointer text-sm text-red-300">Stack</summary>
              <pre className="mt-2 max-h-64 overflow-auto whitespace-pre-wrap text-xs">{error.stack}</pre>
            </details>
          )}
          {componentStack && (
            <details className="mt-3">
              <summary className="cursor-pointer text-sm text-red-300">Component tree</summary>
              <pre className="mt-2 max-h-64 overflow-auto whitespace-pre-wrap text-xs">{componentStack}</pre>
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
            <button type="button" className="btn-primary" onClick={() => window.location.reload()}>
              Reload launcher
            </button>
          </div>
        </div>
      </div>
    );
  }
}
