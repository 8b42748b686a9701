import { useEffect, useState } from "react";

interface Props {
  src: string | undefined;
  /** Shown once in place of src when src fails to load. */
  fallback?: string;
  alt: string;
  title?: string;
  className?: string;
  testId?: string;
}

/**
 * A picture that switches to its fallback once when it fails to load (a race portrait to the race
 * badge, a class icon to the class badge); a fallback that fails too stays broken.
 */
export function FallbackImage({ src, fallback, alt, title, className, testId }: Props) {
  const [current, setCurrent] = useState(src ?? fallback);
  useEffect(() => setCurrent(src ?? fallback), [src, fallback]);
  if (!current) return null;
  const onError = () => {
    if (fallback && current !== fallback) setCurrent(fallback);
  };
  return <img src={current} alt={alt} title={title} className={className} onError={onError} data-testid={testId} />;
}
