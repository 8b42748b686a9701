import { useState, type ImgHTMLAttributes, type ReactNode } from "react";

type Props = Omit<ImgHTMLAttributes<HTMLImageElement>, "src" | "onError"> & {
  src: string | null | undefined;
  /** Shown without an address, and for good once the picture has failed to load. */
  fallback: ReactNode;
  testId?: string;
};

/** A picture that never shows the webview's broken-picture glyph: it gives way to its stand-in. */
export function PictureOr({ src, fallback, testId, ...img }: Props) {
  const [failed, setFailed] = useState<string | null>(null);
  if (!src || failed === src) return <>{fallback}</>;
  return <img {...img} src={src} data-testid={testId} onError={() => setFailed(src)} />;
}
