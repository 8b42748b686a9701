// Byte counts and remaining times as the progress displays write them.

const KB = 1024;
const MB = 1024 * 1024;
const GB = 1024 * 1024 * 1024;

export function formatBytes(n: number): string {
  if (n < KB) return `${n} B`;
  if (n < MB) return `${(n / KB).toFixed(1)} KB`;
  if (n < GB) return `${(n / MB).toFixed(1)} MB`;
  return `${(n / GB).toFixed(2)} GB`;
}

export function formatEta(remainingBytes: number, bytesPerSec: number): string {
  if (!(bytesPerSec > 0)) return "—";
  const s = Math.max(0, Math.floor(remainingBytes / bytesPerSec + 0.5));
  if (s < 60) return `${s}s`;
  const m = Math.floor(s / 60);
  const r = s % 60;
  if (m < 60) return `${m}m ${r}s`;
  return `${Math.floor(m / 60)}h ${m % 60}m`;
}

/** Share of done in total as a percentage capped at 100; 0 without a total. */
export function percentOf(done: number, total: number): number {
  return total > 0 ? Math.min(100, (done / total) * 100) : 0;
}
