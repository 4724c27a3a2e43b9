// The text of a failed command as the banner shows it: the back end rejects with its error
// text; anything else (a page fault) is shown by its message.
export function errorText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  return String(error);
}
