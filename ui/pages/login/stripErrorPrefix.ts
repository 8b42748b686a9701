/** The error as text without a leading "Error:" and the white space after it. */
export function stripErrorPrefix(error: unknown): string {
  const text = error instanceof Error ? `Error: ${error.message}` : String(error);
  return text.replace(/^Error:\s*/, "");
}
