// The one rule for a password the user makes up (the master password at
// setup or change, a backup password): at least four UTF-16 units, typed
// the same way twice.

/** The shortest password accepted. */
export const MIN_PASSWORD_LENGTH = 4;

export const TOO_SHORT_TEXT = `密码至少${MIN_PASSWORD_LENGTH}位`;
export const MISMATCH_TEXT = "两次密码不一致";

/** What is wrong with a new password and its confirmation, and at which field; null when nothing is. */
export function newPasswordProblem(
  password: string,
  confirmation: string,
): { field: "password" | "confirmation"; text: string } | null {
  if (password.length < MIN_PASSWORD_LENGTH) return { field: "password", text: TOO_SHORT_TEXT };
  if (password !== confirmation) return { field: "confirmation", text: MISMATCH_TEXT };
  return null;
}
